#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/*  A typeface that measures and lays out text exactly as the JUCE typeface it
    wraps, but draws small text from outlines that FreeType's light hinting has
    fitted to the pixel rows at the size drawn.

    JUCE on Linux draws unhinted outlines, only stretched vertically by its own
    rough scaling: at 14 px Open Sans's i dot lies less than a pixel above the
    stem, both blur into the row between them and the i reads as an l ("Galn
    Reductlon"). Light hinting moves outlines vertically only: baseline,
    x-height, dots and caps sit on pixel rows with clear rows between them,
    while shapes, widths and positions along the line stay as they were.
*/
class HintedTypeface : public juce::Typeface
{
public:
    /** Wraps inner, made from the same font data; inner itself when FreeType
        cannot read the data. The data is copied. */
    static juce::Typeface::Ptr wrap (juce::Typeface::Ptr inner, const void* fontData, size_t size);

    ~HintedTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String&) override;
    void getGlyphPositions (const juce::String&, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path&) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&, float fontHeight) override;

    /** The outline FreeType's hinting gives the glyph at that font height,
        in pixels with the baseline at y = 0; false when it has none. */
    bool getHintedOutline (int glyphNumber, float fontHeight, float horizontalScale, juce::Path&);

    /** Font heights drawn from hinted outlines; others as the wrapped typeface
        draws them (the range JUCE's own vertical nudging covers). */
    static constexpr float minimumHintedHeight = 3.0f, maximumHintedHeight = 25.0f;

private:
    struct Face;

    HintedTypeface (juce::Typeface::Ptr inner, std::unique_ptr<Face>);

    juce::Typeface::Ptr inner;
    std::unique_ptr<Face> face;
    juce::CriticalSection faceLock; // a FreeType face serves one thread at a time

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintedTypeface)
};
