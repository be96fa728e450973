/*
 * Wraps a JUCE typeface so that metrics, layout and outlines come unchanged from the wrapped one,
 * while getEdgeTableForGlyph rasterises small upright glyphs from outlines that FreeType's light
 * hinting has fitted to pixel rows. Face owns the FreeType library, the face and a copy of the
 * font bytes the face reads from. getHintedOutline sets the size, loads the glyph and feeds its
 * contours through PathBuilder's callbacks into a juce::Path. faceLock keeps one thread at a time
 * on the face, and Face::lastHeight lets the size be set only when the height changes.
 */
#include "lookandfeel/HintedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

struct HintedTypeface::Face
{
    // Releases the face before the library that created it; the null checks cover an open that
    // failed partway.
    ~Face()
    {
        if (face != nullptr) FT_Done_Face (face);
        if (library != nullptr) FT_Done_FreeType (library);
    }

    // The bytes are copied before the face is created so FreeType points at storage that lives as
    // long as the Face. Only scalable faces with a positive ascender minus descender are accepted,
    // because getHintedOutline divides by that span. Whatever was created before a failed step is
    // freed by the destructor.
    bool open (const void* fontData, size_t size)
    {
        data.append (fontData, size);
        return FT_Init_FreeType (&library) == 0
               && FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data.getData()), (FT_Long) data.getSize(), 0, &face) == 0
               && FT_IS_SCALABLE (face)
               && face->ascender - face->descender > 0;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    juce::MemoryBlock data; // FreeType reads the font from here while the face lives
    // -1 means no size has been set yet, since any real font height differs from it.
    float lastHeight = -1.0f;
};

namespace
{
    // Collects an outline FreeType has fitted, in pixels, y downwards.
    struct PathBuilder
    {
        juce::Path path;
        float xScale = 1.0f;
        bool open = false;

        // FreeType gives 26.6 fixed-point coordinates with y upwards: dividing by 64 gives pixels,
        // y is negated to point downwards, and only x takes xScale. For example, x = 640 with
        // xScale 0.5 gives 5 px.
        juce::Point<float> at (const FT_Vector* v) const
        {
            return { xScale * (float) v->x / 64.0f, -(float) v->y / 64.0f };
        }

        static PathBuilder& of (void* user) { return *static_cast<PathBuilder*> (user); }

        // Closes the previous contour before starting the next one; open records whether a contour
        // has been started. Returning 0 tells FreeType to carry on.
        static int moveTo (const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            if (b.open)
                b.path.closeSubPath();
            b.path.startNewSubPath (b.at (to));
            b.open = true;
            return 0;
        }

        static int lineTo (const FT_Vector* to, void* user)
        {
            of (user).path.lineTo (of (user).at (to));
            return 0;
        }

        // FreeType's conic segments are quadratic Béziers, so they map directly to quadraticTo.
        static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            b.path.quadraticTo (b.at (control), b.at (to));
            return 0;
        }

        static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            b.path.cubicTo (b.at (c1), b.at (c2), b.at (to));
            return 0;
        }
    };
}

//==============================================================================
juce::Typeface::Ptr HintedTypeface::wrap (juce::Typeface::Ptr innerTypeface, const void* fontData, size_t size)
{
    // A null typeface is returned as it is.
    if (innerTypeface == nullptr)
        return innerTypeface;

    auto face = std::make_unique<Face>();
    // When FreeType cannot read the data, the caller gets the unhinted typeface, which still
    // works.
    if (! face->open (fontData, size))
        return innerTypeface;

    return new HintedTypeface (innerTypeface, std::move (face));
}

HintedTypeface::HintedTypeface (juce::Typeface::Ptr innerTypeface, std::unique_ptr<Face> f) :
    juce::Typeface (innerTypeface->getName(), innerTypeface->getStyle()),
    inner (innerTypeface), face (std::move (f))
{
}

HintedTypeface::~HintedTypeface() = default;

// Every measurement delegates, so text is laid out exactly as the wrapped typeface would lay it
// out.
float HintedTypeface::getAscent() const { return inner->getAscent(); }
float HintedTypeface::getDescent() const { return inner->getDescent(); }
float HintedTypeface::getHeightToPointsFactor() const { return inner->getHeightToPointsFactor(); }
float HintedTypeface::getStringWidth (const juce::String& text) { return inner->getStringWidth (text); }

void HintedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    inner->getGlyphPositions (text, glyphs, xOffsets);
}

bool HintedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return inner->getOutlineForGlyph (glyphNumber, path);
}

bool HintedTypeface::getHintedOutline (int glyphNumber, float fontHeight, float horizontalScale, juce::Path& path)
{
    // The lock covers setting the size, loading the glyph and decomposing it, because all three
    // use the face's single glyph slot.
    const juce::ScopedLock sl (faceLock);
    auto* ft = face->face;

    // The wrapped typeface's glyph numbers are the characters themselves.
    const auto index = FT_Get_Char_Index (ft, (FT_ULong) glyphNumber);
    // Index 0 means the font has no glyph for the character; the caller then falls back to the
    // wrapped typeface.
    if (index == 0)
        return false;

    // JUCE's font height spans ascender to descender; FreeType sizes the em.
    if (fontHeight != face->lastHeight)
    {
        // Example: with height 14, units_per_EM 1000, ascender 900 and descender -300, the em is
        // 14 × 1000 / 1200 ≈ 11.67 px, or 747 in 26.6. At 72 dpi a point is a pixel. lastHeight
        // changes only after a success, so a failed size is tried again next time.
        const auto emPixels = fontHeight * (float) ft->units_per_EM / (float) (ft->ascender - ft->descender);
        if (FT_Set_Char_Size (ft, 0, (FT_F26Dot6) juce::roundToInt (emPixels * 64.0f), 72, 72) != 0)
            return false;
        face->lastHeight = fontHeight;
    }

    // The light target hints only vertically, and NO_BITMAP rules out embedded bitmaps. Any glyph
    // that is not an outline is refused.
    if (FT_Load_Glyph (ft, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0
        || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    PathBuilder builder;
    builder.xScale = horizontalScale;

    FT_Outline_Funcs funcs {};
    funcs.move_to = &PathBuilder::moveTo;
    funcs.line_to = &PathBuilder::lineTo;
    funcs.conic_to = &PathBuilder::conicTo;
    funcs.cubic_to = &PathBuilder::cubicTo;

    // Decomposition calls the builder's callbacks once for each contour point. An error leaves
    // path untouched.
    if (FT_Outline_Decompose (&ft->glyph->outline, &funcs, &builder) != 0)
        return false;

    // moveTo closes only the contour before it, so the last one is closed here.
    if (builder.open)
        builder.path.closeSubPath();

    // TrueType outlines fill by the non-zero rule, as juce::Path does.
    path.swapWithPath (builder.path);
    return true;
}

// The transform is upright when it has no shear or rotation, a positive horizontal scale and a
// vertical scale equal to fontHeight. For example, a 14 px font stretched to 0.9 gives mat00 =
// 12.6 and mat11 = 14, so the outline takes horizontalScale 0.9.
juce::EdgeTable* HintedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    // Hinting fits rows of the screen: only for text drawn upright at its own
    // size, with at most a horizontal stretch and a move.
    const bool upright = transform.mat01 == 0.0f && transform.mat10 == 0.0f && transform.mat00 > 0.0f
                         && std::abs (transform.mat11 - fontHeight) < 0.001f;

    // Both limits are exclusive: a height of exactly 3 or 25 is drawn by the wrapped typeface.
    if (! upright || fontHeight <= minimumHintedHeight || fontHeight >= maximumHintedHeight)
        return inner->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    juce::Path path;
    if (! getHintedOutline (glyphNumber, fontHeight, transform.mat00 / fontHeight, path))
        return inner->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    // A glyph with no contours, such as a space, yields no edge table at all.
    if (path.isEmpty())
        return nullptr;

    // Only the move remains to apply, because the hinted outline already has the height and
    // horizontal stretch in pixels.
    path.applyTransform (juce::AffineTransform::translation (transform.mat02, transform.mat12));
    // The table spans the whole-pixel bounds of the path widened by one column on each side.
    return new juce::EdgeTable (path.getBounds().getSmallestIntegerContainer().expanded (1, 0), path, {});
}
