// A separate process that saves into the shared settings files round after
// round, as another Standalone or a sandboxing host's plug-in process would.
// Started many times at once by the product-file process tests.
//
// Arguments: process number, rounds. Each round writes, under names no other
// process uses: a setting "race"/"p<process>r<round>" and a user preset in
// slot process * rounds + round of the product file, and an entry
// "g<process>r<round>" of "global.conf".
//
// "store-and-exit <name>": stores a user preset of that name as the editor
// does (queued when another process holds the file) and ends at once, as a
// host closed right after the user saved. "take-in": starts as a new
// instance does and waits for what it took in; prints the notices.

#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/SettingsFile.h"
#include "core/state/ParamManager.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    int storeAndExit (const juce::String& name)
    {
        const auto file = ProductFile::getFile ("VLK Brisemont.conf");
        auto entry = std::make_shared<juce::XmlElement> (ProductFile::presetTag);
        entry->setAttribute (ProductFile::numberAttribute, 1000);
        entry->setAttribute (ProductFile::nameAttribute, name);

        if (! ProductFile::createFolder())
            return 1;

        const auto outcome = SettingsFile::save (ProductFile::makePresetEntrySave (file, entry, "The preset could not be saved"));
        std::printf ("%s\n", outcome == SettingsFile::Outcome::queued ? "queued" : "not queued");
        std::fflush (stdout);
        return 0; // the queue is finished by the program's end
    }

    int takeIn()
    {
        ParamManager manager (1, 0, 1);
        manager.setParameter (0, new Parameter ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0, 0));
        ProductSettings settings ("VLK Brisemont.conf", manager);
        SettingsFile::waitForQueuedSaves();

        for (const auto& notice : SettingsFile::takeNotices())
            std::printf ("%s\n", notice.toRawUTF8());

        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "store-and-exit")
        return storeAndExit (argv[2]);

    if (argc == 2 && juce::String (argv[1]) == "take-in")
        return takeIn();

    if (argc != 3)
        return 2;

    const int process = std::atoi (argv[1]);
    const int rounds = std::atoi (argv[2]);
    const juce::String fileName ("VLK Brisemont.conf");
    const juce::String tag = "p" + juce::String (process);

    ParamManager manager (1, 0, (process + 1) * rounds);
    manager.setParameter (0, new Parameter ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0, 0));
    manager.setupPresets (nullptr);
    ProductSettings settings (fileName, manager);
    int failures = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const juce::String name = tag + "r" + juce::String (round);

        if (! settings.setSetting ("race", name, "1"))
            ++failures;


        manager.currentPreset = process * rounds + round;
        manager.presets[(size_t) manager.currentPreset].name = name;
        manager.getParameter (0)->setValue (true, -(double) round);

        if (! manager.savePresetToFile (fileName))
        {
            std::fprintf (stderr, "preset %s not saved\n", name.toRawUTF8());
            ++failures;
        }

        ParamList global (1);
        global.setParameter (0, new DiscreteParameter ("g" + name.substring (1), {}, {}, 0, 9, round % 10, {}, 0));

        if (! global.saveToFile ("global.conf"))
        {
            std::fprintf (stderr, "global %s not saved\n", name.toRawUTF8());
            ++failures;
        }
    }

    // Settings saves that found the file busy finish in the background; each
    // one that failed there left a notice.
    SettingsFile::waitForQueuedSaves();
    for (const auto& notice : SettingsFile::takeNotices())
    {
        std::fprintf (stderr, "%s\n", notice.toRawUTF8());
        ++failures;
    }

    return failures == 0 ? 0 : 1;
}
