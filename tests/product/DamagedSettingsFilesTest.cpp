/*
 * Damages a settings file in eight ways and checks that a new processor still constructs: deeply
 * nested or unclosed XML, 50 MB of filler, a FIFO, a link to /dev/zero, a truncated file and an
 * empty one. damage() puts each kind in place of the file. constructGuarded() builds the processor
 * on another thread, so a hang fails the run instead of stalling it. The test first stores a user
 * preset. For each kind it then damages the global file and checks the preset is still read. It
 * then damages the product file and checks that construction falls back to preset 0 and leaves the
 * file's size alone.
 */
#include "ProductTestSupport.h"

#include "core/parameters/DataFolder.h"

#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace ProductTest;

namespace
{
    class DamagedSettingsFiles : public ProcessorFixture
    {
    };

    // Builds depth nested empty <a> elements; depth 2 gives "<a><a></a></a>". Each level adds
    // seven characters, so reserving eight per level lets the string grow without reallocating.
    juce::String nested (int depth)
    {
        // std::string: appending to a juce::String finds its end each time.
        std::string text;
        text.reserve ((size_t) depth * 8);
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return juce::String (text);
    }

    // The order of the values is what SCOPED_TRACE ((int) kind) prints: 0 for deep30k up to 7 for
    // empty.
    enum class Damage
    {
        deep30k,
        deep1m,
        unclosed,
        garbage50mb,
        fifo,
        linkToZero,
        truncated,
        empty
    };

    // Puts the damage in place of the file; returns false when it cannot be made here.
    bool damage (const juce::File& file, Damage kind)
    {
        // The old file goes first, since mkfifo and symlink fail on an existing path.
        file.deleteFile();
        const auto path = file.getFullPathName().toRawUTF8();

        switch (kind)
        {
            case Damage::deep30k: return file.replaceWithText ("<Velkorin>" + nested (30000) + "</Velkorin>");
            case Damage::deep1m: return file.replaceWithText ("<Velkorin>" + nested (1000000) + "</Velkorin>");
            case Damage::unclosed: return file.replaceWithText ("<Velkorin>" + juce::String::repeatedString ("<a>", 100000));
            case Damage::truncated: return file.replaceWithText ("<Velkorin><presets><preset _No_=\"1000\" _Na");
            case Damage::empty: return file.replaceWithText ("");
            case Damage::fifo: return ::mkfifo (path, 0600) == 0;
            case Damage::linkToZero: return ::symlink ("/dev/zero", path) == 0;
            // Fifty chunks of 1 MiB of '#', about 50 MB; writing stops and false is returned if
            // the stream did not open.
            case Damage::garbage50mb:
            {
                juce::FileOutputStream out (file);
                juce::MemoryBlock chunk (1 << 20, false);
                chunk.fillWith ('#');
                for (int i = 0; i < 50 && out.openedOk(); ++i)
                    out.write (chunk.getData(), chunk.getSize());
                return out.openedOk();
            }
        }
        // Reached only for a value outside the enum.
        return false;
    }

    // A hang would stall the whole run; fail the case instead.
    std::unique_ptr<VelkorinTemplateAudioProcessor> constructGuarded()
    {
        // On timeout the process ends with std::_Exit, because returning would destroy the
        // std::async future, whose destructor waits for the hung construction.
        auto pending = std::async (std::launch::async, []
                                   { return std::make_unique<VelkorinTemplateAudioProcessor>(); });
        if (pending.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
        {
            ADD_FAILURE() << "construction hung";
            std::_Exit (1);
        }
        return pending.get();
    }
}

TEST_F (DamagedSettingsFiles, ConstructionSurvivesEveryDamageAndKeepsPresetsInAReadableFile)
{
    const Damage kinds[] = { Damage::deep30k, Damage::deep1m, Damage::unclosed, Damage::garbage50mb,
                             Damage::fifo, Damage::linkToZero, Damage::truncated, Damage::empty };

    // A first instance writes the settings; then a user preset goes into the product file.
    const juce::File productFile (getDataFolderFile ("VLK Brisemont.conf"));
    const juce::File globalFile (getDataFolderFile ("global.conf"));
    {
        const auto first = makeProcessor();
        // Slot factoryPresetCount is the first one past the factory presets. The stored preset
        // must reach the product file, whose text is then kept and restored after each kind.
        ASSERT_TRUE (first->getStateManager().storePreset (first->getParamManager().factoryPresetCount, "Kept Preset"));
    }
    const auto goodProduct = productFile.loadFileAsString();
    ASSERT_TRUE (goodProduct.contains ("Kept Preset"));

    for (const auto kind : kinds)
    {
        SCOPED_TRACE ((int) kind);

        // The maker-wide file damaged: the product file's presets survive.
        ProductSettings::destroySettingsCache();
        ASSERT_TRUE (damage (globalFile, kind));
        {
            const auto processor = constructGuarded();
            EXPECT_EQ (processor->getStateManager().getPresetName (processor->getParamManager().factoryPresetCount), "Kept Preset");
        }
        EXPECT_TRUE (productFile.loadFileAsString().contains ("Kept Preset"));
        globalFile.deleteFile();

        // The product file damaged: construction works on defaults and leaves the file as it was.
        ProductSettings::destroySettingsCache();
        ASSERT_TRUE (damage (productFile, kind));
        // A FIFO or a link to /dev/zero has no fixed size to compare, so only a regular file gets
        // the size check.
        const bool regular = ! productFile.isSymbolicLink() && kind != Damage::fifo;
        const auto damagedSize = regular ? productFile.getSize() : 0;
        {
            const auto processor = constructGuarded();
            // Falling back to defaults selects preset 0.
            EXPECT_EQ (processor->getParamManager().currentPreset, 0);
        }
        if (regular)
        {
            EXPECT_EQ (productFile.getSize(), damagedSize) << "an unreadable product file is never overwritten";
        }

        // Restoring the saved text makes each kind start from the same product file holding the
        // kept preset.
        productFile.deleteFile();
        ASSERT_TRUE (productFile.replaceWithText (goodProduct));
    }
}
