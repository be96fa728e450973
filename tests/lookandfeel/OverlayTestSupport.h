#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <vector>

// Pixel helpers for the overlay, context-menu and toolbar look tests.
namespace overlaylook
{
    inline juce::Image paintImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                                   juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);

        if (! background.isTransparent())
            g.fillAll (background);

        paint (g);
        return image;
    }

    /** Paints a component and its children, as its parent would. */
    inline juce::Image snapshot (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
    {
        return paintImage (
            component.getWidth(), component.getHeight(),
            [&] (juce::Graphics& g)
            { component.paintEntireComponent (g, false); },
            background);
    }

    /** A software renderer that also records every glyph it draws, with the
        colour and font in effect at that moment. */
    class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        struct Glyph
        {
            juce::Colour colour;
            float fontHeight;
            juce::String typefaceName;
            juce::Point<float> position; // where the glyph's origin lands
        };

        explicit GlyphRecorder (const juce::Image& target) :
            juce::LowLevelGraphicsSoftwareRenderer (target) {}

        void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
        {
            glyphs.push_back ({ stack->fillType.colour, stack->font.getHeight(), stack->font.getTypefaceName(),
                                juce::Point<float> (t.getTranslationX(), t.getTranslationY()) });
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
        }

        std::vector<Glyph> glyphs;
    };

    /** The glyphs a component draws when it paints. */
    inline std::vector<GlyphRecorder::Glyph> recordGlyphs (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                           true, juce::SoftwareImageType());
        GlyphRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            component.paintEntireComponent (g, false);
        }
        return recorder.glyphs;
    }

    /** Unpremultiplied colour of one pixel. */
    inline juce::Colour pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    inline int grey (juce::Colour c)
    {
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
    }

    inline bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                    return false;

        return true;
    }

    /** True when every channel of the two colours differs by at most `tolerance`. */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance
               && std::abs (a.getRed() - b.getRed()) <= tolerance
               && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** Statistics of the pixels inside `area` that satisfy `accept`. */
    struct Ink
    {
        int count = 0;
        double centreX = 0.0;
        double centreY = 0.0;
        juce::Rectangle<int> bounds;
    };

    inline Ink findInk (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& accept)
    {
        Ink ink;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                if (! accept (image.getPixelAt (x, y)))
                    continue;

                ++ink.count;
                ink.centreX += x + 0.5;
                ink.centreY += y + 0.5;
                ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : ink.bounds.getUnion ({ x, y, 1, 1 });
            }
        }

        if (ink.count > 0)
        {
            ink.centreX /= ink.count;
            ink.centreY /= ink.count;
        }

        return ink;
    }

    /** Whether this process can open real windows (menus, tooltips). The suite
        runs under Xvfb with a window manager; without a display the tests that
        need one are skipped. */
    inline bool hasDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0
               && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    /** The folder in the build tree where the gallery pictures go. */
    inline juce::File galleryFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getChildFile ("overlay-look-gallery");
        folder.createDirectory();
        return folder;
    }

    inline bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    constexpr float scales[] = { 1.0f, 1.25f, 1.5f };
}
