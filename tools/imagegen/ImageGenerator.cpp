// Draws the product's images (see Artwork.cpp) and writes them as PNG files.
//
//   vlk_imagegen --write <folder>         redraw every image into <folder>
//   vlk_imagegen --check                  compare the embedded images with a fresh drawing
//   vlk_imagegen --contact-sheet <file>   one PNG showing every embedded image
//
// The images are kept in resources/images; the build embeds those files, so a
// build never depends on this program having run.

#include "tools/imagegen/Artwork.h"

#include "lookandfeel/SharedFonts.h"
#include "resources/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Returns an invalid image when no resource has this identifier or its bytes do not decode;
// checkAll reports either case as "not embedded or not a PNG", and the contact sheet shows it as
// MISSING.
juce::Image embeddedImage (const juce::String& identifier)
{
    int size = 0;
    const auto* data = EmbeddedResources::getNamedResource (identifier.toRawUTF8(), size);

    if (data == nullptr)
        return {};

    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

// The old file is deleted first because a juce::FileOutputStream on an existing file writes after
// its current contents. The function returns false if the stream fails to open, the PNG encoding
// fails, or the flush leaves an error status.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}

// Stops at the first failure and returns 1, so files written before it stay on disk. A drawing
// whose size differs from its recipe's width and height counts as a failure and is never written.
int writeAll (const juce::File& folder)
{
    for (const auto& recipe : artwork::allImages())
    {
        const auto image = recipe.draw();
        const auto file = folder.getChildFile (recipe.fileName());

        if (image.getWidth() != recipe.width || image.getHeight() != recipe.height || ! writePng (image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "wrote " << file.getFullPathName() << " (" << recipe.width << " x " << recipe.height << ")\n";
    }

    return 0;
}

// Fresh drawings and embedded files should agree pixel for pixel; a few
// pixels of slack absorb rounding differences between library versions
// without letting a changed drawing through.
int checkAll()
{
    int passed = 0, failed = 0;

    for (const auto& recipe : artwork::allImages())
    {
        const auto drawn = recipe.draw();
        const auto stored = embeddedImage (recipe.identifier);
        juce::String problem;

        if (! stored.isValid())
        {
            problem = "not embedded or not a PNG";
        }
        else if (stored.getWidth() != recipe.width || stored.getHeight() != recipe.height)
        {
            problem << "embedded at " << stored.getWidth() << " x " << stored.getHeight();
        }
        else
        {
            const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (stored, juce::Image::BitmapData::readOnly);
            int differing = 0;

            for (int y = 0; y < recipe.height; ++y)
            {
                for (int x = 0; x < recipe.width; ++x)
                {
                    const auto p = a.getPixelColour (x, y);
                    const auto q = b.getPixelColour (x, y);
                    const auto diff = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
                    // A pixel counts as differing when any one channel, red, green, blue or alpha,
                    // is more than 3 apart on the 0 to 255 scale.
                    differing += diff > 3 ? 1 : 0;
                }
            }

            // The image fails when more than one pixel in a thousand differs. For a 100 x 40 image
            // (4000 pixels), 4 differing pixels pass, and 5 fail because 5000 > 4000.
            if (differing * 1000 > recipe.width * recipe.height)
                problem << differing << " pixels differ from the generator: run the vlk_regenerate_images target";
        }

        if (problem.isEmpty())
            ++passed;
        else
            ++failed;

        std::cout << (problem.isEmpty() ? "ok    " : "FAIL  ") << recipe.identifier << (problem.isEmpty() ? "" : ": " + problem) << "\n";
    }

    std::cout << passed << " passed, " << failed << " failed\n";
    // The exit status is 0 only if every image passed, so a build step can stop on a mismatch.
    return failed == 0 ? 0 : 1;
}

// The clip keeps the 8 pixel squares inside the area. Restoring the saved state removes that clip
// again before the image and caption are drawn.
void fillChequerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.saveState();
    g.reduceClipRegion (area);
    g.fillCheckerBoard (area.toFloat(), 8.0f, 8.0f, juce::Colour (0xff3a3d42), juce::Colour (0xff2e3034));
    g.restoreState();
}

int writeContactSheet (const juce::File& file)
{
    constexpr int margin = 24, gap = 20, captionHeight = 18, sheetWidth = 2850;
    const auto recipes = artwork::allImages();

    // Flow layout: each image with its caption below, left to right, a new
    // line whenever the next image would not fit or a new group begins.
    struct Placed
    {
        juce::Image image;
        juce::String caption;
        juce::Point<int> at;
    };
    std::vector<Placed> placed;
    // The first row starts 40 pixels below the margin, leaving room for the title, whose baseline
    // sits at margin + 20.
    int x = margin, y = margin + 40, lineHeight = 0;
    juce::String previousGroup;

    for (const auto& recipe : recipes)
    {
        const auto image = embeddedImage (recipe.identifier);
        // The group is the identifier up to its first underscore, with trailing digits removed.
        // For example, "led125_png" becomes "led125" and then "led", so all scales of one image
        // share a group.
        const auto group = recipe.identifier.initialSectionNotContaining ("_").trimCharactersAtEnd ("0123456789");
        // Only the four named groups force a line break, and only where the group changes from the
        // previous image's group.
        const auto newGroup = group != previousGroup && juce::StringArray { "knobLarge", "background", "bigToggleOn", "stereoSensitivity" }.contains (group);
        previousGroup = group;

        // The x > margin test keeps a forced break from leaving an empty line when x is already at
        // the start of a line. An image wider than the usable width still goes at the start of its
        // own line.
        if (x + recipe.width > sheetWidth - margin || (newGroup && x > margin))
        {
            x = margin;
            y += lineHeight + captionHeight + gap;
            lineHeight = 0;
        }

        juce::String caption;
        caption << recipe.identifier << "  " << recipe.width << " x " << recipe.height << (image.isValid() ? "" : "  MISSING");
        placed.push_back ({ image, caption, { x, y } });

        const auto captionWidth = juce::roundToInt (SharedFonts::getRegularFont (13.0f).getStringWidthFloat (caption));
        // The next image starts after whichever is wider, the image or its caption, so long
        // captions never overlap their neighbours.
        x += juce::jmax (recipe.width, captionWidth) + gap;
        lineHeight = juce::jmax (lineHeight, recipe.height);
    }

    const auto sheetHeight = y + lineHeight + captionHeight + margin;
    juce::Image sheet (juce::Image::ARGB, sheetWidth, sheetHeight, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202226));

    g.setColour (juce::Colours::white);
    g.setFont (SharedFonts::getSemiBoldFont (22.0f));
    g.drawSingleLineText ("VLK Brisemont: embedded images at UI scales 1.0, 1.25 and 1.5 (actual pixels)", margin, margin + 20);

    for (const auto& p : placed)
    {
        // A missing image gets a 40 x 40 chequered placeholder, so its caption and MISSING mark
        // still show.
        const auto size = p.image.isValid() ? p.image.getBounds() : juce::Rectangle<int> (40, 40);
        fillChequerboard (g, size + p.at);

        if (p.image.isValid())
            g.drawImageAt (p.image, p.at.x, p.at.y);

        g.setColour (juce::Colour (0xffc8ccd2));
        g.setFont (SharedFonts::getRegularFont (13.0f));
        // The caption baseline sits 14 pixels below the image, inside the 18 pixel caption band
        // that the layout reserved.
        g.drawSingleLineText (p.caption, p.at.x, p.at.y + size.getHeight() + 14);
    }

    if (! writePng (sheet, file))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}

int usage()
{
    // Exit status 2 tells bad arguments apart from the status 1 that a failed write or check
    // returns.
    std::cerr << "usage: vlk_imagegen --write <folder> | --check | --contact-sheet <file>\n";
    return 2;
}
}

int main (int argc, char** argv)
{
    // Sets up JUCE's GUI subsystems, which the fonts and image drawing need in a command-line
    // program.
    juce::ScopedJuceInitialiser_GUI juce;

    // Skips argv[0], the program name. Each mode also needs an exact argument count, so extra
    // arguments fall through to usage.
    const juce::StringArray args (argv + 1, argc - 1);
    int result = 0;

    // A relative folder or file name is resolved against the current working directory.
    if (args.size() == 2 && args[0] == "--write")
        result = writeAll (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    else if (args.size() == 1 && args[0] == "--check")
        result = checkAll();
    else if (args.size() == 2 && args[0] == "--contact-sheet")
        result = writeContactSheet (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    else
        result = usage();

    // The shared fonts are released here, before the initialiser at the top of main is destroyed
    // when the function returns.
    SharedFonts::deleteInstance();
    return result;
}
