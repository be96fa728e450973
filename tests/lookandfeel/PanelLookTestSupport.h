#pragma once

#include "lookandfeel/DrawingHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace panellook
{
    /** A software renderer that paints as usual and also records every image,
        glyph and path it is asked to draw, with the colour in effect at that
        moment (for an image, its alpha is the opacity the image is drawn at). */
    class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        struct ImageDraw
        {
            juce::Image image;
            juce::AffineTransform transform;
            float opacity;
        };
        struct GlyphDraw
        {
            juce::Colour colour;
            float fontHeight;
            juce::AffineTransform transform;
        };
        struct PathFill
        {
            juce::Path path;
            juce::AffineTransform transform;
            juce::Colour colour;
            bool isSolid;
        };

        explicit RecordingRenderer (const juce::Image& target) :
            juce::LowLevelGraphicsSoftwareRenderer (target) {}

        void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
        {
            images.push_back ({ image, t, stack->fillType.colour.getFloatAlpha() });
            juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
        }

        void drawGlyph (int glyph, const juce::AffineTransform& t) override
        {
            glyphs.push_back ({ stack->fillType.colour, stack->font.getHeight(), t });
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
        }

        void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
        {
            paths.push_back ({ path, t, stack->fillType.colour, stack->fillType.isColour() });
            juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
        }

        std::vector<ImageDraw> images;
        std::vector<GlyphDraw> glyphs;
        std::vector<PathFill> paths;
    };

    /** Paints through `paint` into a transparent ARGB image of the given size
        and returns what was drawn. */
    struct Recording
    {
        juce::Image image;
        std::vector<RecordingRenderer::ImageDraw> images;
        std::vector<RecordingRenderer::GlyphDraw> glyphs;
        std::vector<RecordingRenderer::PathFill> paths;
    };

    inline Recording record (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        Recording result;
        result.image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        RecordingRenderer renderer (result.image);
        {
            juce::Graphics g (renderer);
            paint (g);
        }
        result.images = renderer.images;
        result.glyphs = renderer.glyphs;
        result.paths = renderer.paths;
        return result;
    }

    /** One drawn piece of an image: which columns of the source went where. */
    struct Slice
    {
        int sourceX = -1; // -1: not a piece of the expected source
        int sourceWidth = 0;
        int sourceHeight = 0;
        juce::Rectangle<float> target;
    };

    /** Maps a recorded image draw back to its columns in `source` (an image
        from juce::ImageCache: pieces of it share its pixels). */
    inline Slice sliceOf (const RecordingRenderer::ImageDraw& draw, const juce::Image& source)
    {
        Slice slice;
        slice.sourceWidth = draw.image.getWidth();
        slice.sourceHeight = draw.image.getHeight();
        slice.target = juce::Rectangle<float> (0.0f, 0.0f, (float) slice.sourceWidth, (float) slice.sourceHeight)
                           .transformedBy (draw.transform);

        const juce::Image::BitmapData drawn (draw.image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData whole (source, juce::Image::BitmapData::readOnly);
        const auto offset = drawn.data - whole.data;

        if (offset >= 0 && offset < (std::ptrdiff_t) whole.lineStride && offset % whole.pixelStride == 0)
            slice.sourceX = (int) (offset / whole.pixelStride);

        return slice;
    }

    inline juce::Image cachedImage (EmbeddedImage image)
    {
        return juce::ImageCache::getFromMemory (image.data, image.size);
    }

    /** Brightness (the smallest of the three channels, un-premultiplied) of a pixel. */
    inline int whiteness (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    }
}
