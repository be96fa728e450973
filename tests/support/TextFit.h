#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <typeinfo>
#include <vector>

// What a person reads in a window, checked the way a picture shows it: each
// visible component is painted alone through a context that records the
// glyphs it draws and where their ink lands. A text fits when its glyphs are
// all drawn (not cut short with "..."), unsqueezed, inside the part of its box
// that the window shows, and over no other component's text.
namespace TextFit
{
    struct Glyph
    {
        int number;
        juce::Font font;
        juce::Rectangle<float> ink; // in the painted component's coordinates
    };

    // Paints into a software image as usual and keeps every glyph drawn.
    class GlyphRecorder : public juce::LowLevelGraphicsContext
    {
    public:
        explicit GlyphRecorder (juce::Image& target) :
            renderer (target) {}

        std::vector<Glyph> glyphs;

        bool isVectorDevice() const override { return false; }
        void setOrigin (juce::Point<int> o) override
        {
            transform = juce::AffineTransform::translation (o).followedBy (transform);
            renderer.setOrigin (o);
        }
        void addTransform (const juce::AffineTransform& t) override
        {
            transform = t.followedBy (transform);
            renderer.addTransform (t);
        }
        float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
        bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
        bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
        void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
        void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
        void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
        bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
        juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
        bool isClipEmpty() const override { return renderer.isClipEmpty(); }
        void saveState() override
        {
            saved.push_back (transform);
            renderer.saveState();
        }
        void restoreState() override
        {
            if (! saved.empty())
            {
                transform = saved.back();
                saved.pop_back();
            }
            renderer.restoreState();
        }
        void beginTransparencyLayer (float opacity) override { renderer.beginTransparencyLayer (opacity); }
        void endTransparencyLayer() override { renderer.endTransparencyLayer(); }
        void setFill (const juce::FillType& f) override { renderer.setFill (f); }
        void setOpacity (float o) override { renderer.setOpacity (o); }
        void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }
        void fillRect (const juce::Rectangle<int>& r, bool replace) override { renderer.fillRect (r, replace); }
        void fillRect (const juce::Rectangle<float>& r) override { renderer.fillRect (r); }
        void fillRectList (const juce::RectangleList<float>& r) override { renderer.fillRectList (r); }
        void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.fillPath (p, t); }
        void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { renderer.drawImage (i, t); }
        void drawLine (const juce::Line<float>& l) override { renderer.drawLine (l); }
        void setFont (const juce::Font& f) override { renderer.setFont (f); }
        const juce::Font& getFont() override { return renderer.getFont(); }

        void drawGlyph (int number, const juce::AffineTransform& t) override
        {
            const auto& font = renderer.getFont();
            juce::Path outline;
            font.getTypefacePtr()->getOutlineForGlyph (number, outline);

            // Scaled as the renderer scales a glyph; spaces leave no ink.
            if (! outline.isEmpty())
                glyphs.push_back ({ number, font,
                                    outline.getBoundsTransformed (juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                                                      .followedBy (t)
                                                                      .followedBy (transform)) });

            renderer.drawGlyph (number, t);
        }

    private:
        juce::LowLevelGraphicsSoftwareRenderer renderer;
        juce::AffineTransform transform;
        std::vector<juce::AffineTransform> saved;
    };

    // The glyphs a component's own paint draws (its children left out).
    inline std::vector<Glyph> glyphsOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        c.paint (g);
        return recorder.glyphs;
    }

    // The inked glyph numbers of a text set in a font, in reading order.
    inline std::vector<int> inkedGlyphs (const juce::Font& font, const juce::String& text)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getTypefacePtr()->getGlyphPositions (text, glyphs, offsets);

        std::vector<int> numbers;
        for (const auto number : glyphs)
        {
            juce::Path outline;
            font.getTypefacePtr()->getOutlineForGlyph (number, outline);
            if (! outline.isEmpty())
                numbers.push_back (number);
        }
        return numbers;
    }

    // Whether a text shows whole among the glyphs drawn: in one of the
    // typefaces used, every one of its glyphs in order, none left out.
    inline bool drawnWhole (const std::vector<Glyph>& glyphs, const juce::String& text)
    {
        std::map<juce::Typeface*, std::vector<int>> drawn;
        std::map<juce::Typeface*, juce::Font> fonts;
        for (const auto& g : glyphs)
        {
            drawn[g.font.getTypefacePtr().get()].push_back (g.number);
            fonts.emplace (g.font.getTypefacePtr().get(), g.font);
        }

        // Line by line: a line break is no glyph of its own.
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            bool found = line.trim().isEmpty();
            for (const auto& [typeface, numbers] : drawn)
            {
                const auto wanted = inkedGlyphs (fonts.at (typeface), line);
                found = found || (! wanted.empty() && std::search (numbers.begin(), numbers.end(), wanted.begin(), wanted.end()) != numbers.end());
            }
            if (! found)
                return false;
        }
        return true;
    }

    // The text a component exists to show, where JUCE knows it.
    inline juce::String textOf (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            return label->isBeingEdited() ? juce::String() : label->getText();
        // Other buttons (title-bar buttons, symbols) draw no text of theirs.
        if (dynamic_cast<juce::TextButton*> (&c) != nullptr || dynamic_cast<juce::ToggleButton*> (&c) != nullptr
            || dynamic_cast<juce::HyperlinkButton*> (&c) != nullptr)
            return dynamic_cast<juce::Button&> (c).getButtonText();
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (&c))
            return window->getName(); // its title bar
        return {};
    }

    // How a fault names the component: its text, else its name, and where it is.
    inline juce::String nameOf (juce::Component& c)
    {
        auto text = textOf (c);
        if (text.isEmpty())
            text = c.getName();
        if (text.isEmpty())
        {
            int status = 0;
            auto* type = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
            text = status == 0 ? juce::String (type) : juce::String (typeid (c).name());
            std::free (type);
            return text + " (" + c.getBounds().toString() + ")";
        }
        return "\"" + text + "\" (" + c.getBounds().toString() + ")";
    }

    struct Painted
    {
        juce::Component* component;
        std::vector<Glyph> glyphs; // in root coordinates
    };

    inline void collect (juce::Component& root, juce::Component& c, juce::Rectangle<int> visible,
                         std::vector<Painted>& painted, std::vector<juce::String>& faults)
    {
        const auto origin = root.getLocalPoint (&c, juce::Point<int>()).toFloat();
        auto glyphs = glyphsOf (c);

        const auto text = textOf (c);
        if (text.trim().isNotEmpty() && ! drawnWhole (glyphs, text))
            faults.push_back (nameOf (c) + ": not drawn whole (cut short)");

        float narrowest = 1.0f;
        juce::Rectangle<float> outside;
        for (auto& g : glyphs)
        {
            g.ink = g.ink.translated (origin.x, origin.y);
            narrowest = juce::jmin (narrowest, g.font.getHorizontalScale());
            // Half a pixel of antialiasing may lie past the box.
            if (! visible.toFloat().expanded (0.5f).contains (g.ink))
                outside = outside.isEmpty() ? g.ink : outside.getUnion (g.ink);
        }

        if (narrowest < 0.999f)
            faults.push_back (nameOf (c) + ": squeezed to " + juce::String (narrowest, 2) + " of its width");
        if (! outside.isEmpty())
            faults.push_back (nameOf (c) + ": ink at " + outside.toString() + " outside its visible box " + visible.toString());

        if (! glyphs.empty())
            painted.push_back ({ &c, std::move (glyphs) });

        for (auto* child : c.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                collect (root, *child, visible.getIntersection (root.getLocalArea (child, child->getLocalBounds())), painted, faults);
    }

    // What does not fit in the window under root, one line per fault; empty
    // when every text shows whole, unsqueezed, inside its box and over no other.
    inline std::vector<juce::String> faults (juce::Component& root)
    {
        std::vector<Painted> painted;
        std::vector<juce::String> found;
        collect (root, root, root.getLocalBounds(), painted, found);

        // The first place where one component's text lies over another's.
        auto overlap = [] (const Painted& a, const Painted& b) -> juce::Rectangle<float>
        {
            for (const auto& ga : a.glyphs)
                for (const auto& gb : b.glyphs)
                    if (ga.ink.reduced (0.5f).intersects (gb.ink.reduced (0.5f)))
                        return ga.ink.getIntersection (gb.ink);
            return {};
        };

        for (size_t a = 0; a < painted.size(); ++a)
            for (size_t b = a + 1; b < painted.size(); ++b)
                if (const auto where = overlap (painted[a], painted[b]); ! where.isEmpty())
                    found.push_back (nameOf (*painted[a].component) + " runs into " + nameOf (*painted[b].component)
                                     + " at " + where.toString());

        return found;
    }

    inline juce::String joined (const std::vector<juce::String>& lines)
    {
        juce::StringArray all;
        for (const auto& l : lines)
            all.add (l);
        return all.joinIntoString ("\n");
    }

    // A picture that shows nothing: every pixel the colour of the first.
    inline bool isBlank (const juce::Image& image)
    {
        if (! image.isValid())
            return true;
        const auto first = image.getPixelAt (0, 0);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != first)
                    return false;
        return true;
    }
}
