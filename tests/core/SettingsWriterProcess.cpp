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
// "take-in-failing": the same while no file can grow past 64 bytes (a full
// disk). "set-and-exit <element> <attribute> <value>": a setting's save,
// ended at once like store-and-exit.
//
// "create <name> [<go file>]": makes a new user preset with the editor's
// create sequence (the free slot found, then the store), waiting for the go
// file in between when given; prints "slot <number>" when the slot is found,
// "asked" once the store is asked, then waits for the save and prints
// "ended <number>" (the number the instance shows it under, "none" if it is
// gone) and the notices. "create-and-exit <name>": the same, ended at once
// like store-and-exit.
// "create-then <name> <go file> rename|store|delete <new name>": the create
// sequence, waiting for the go file before the store, then at once the new
// preset renamed (the editor's overwrite with a new name), stored again
// under the new name, or deleted; prints "slot <number>", "asked", then
// waits for the saves and prints "ended <number>" (where the instance shows
// the preset, under its last name) and the notices. With "exit" after the
// new name it ends at once instead, like store-and-exit.
// "editor-twice <go file>": the product's processor, its editor opened and
// closed, then, once the go file is there, opened again, as a host that
// keeps the instance does; prints "opened <width>x<height>" for each, then
// waits for the saves and prints the notices.
// "editor-presets <stop file>": the product's editor in a window of its own,
// as another host's instance shows it; prints "presets <names>" (the user
// presets its preset box lists as selectable, "|" between) at the start and
// each time that list changes, until the stop file is there.
// "set <element> <attribute> <value>": a setting saved as the editor does;
// prints "pid <its process id>", "asked", then waits for the save and prints the notices.
// "churn <element> <attribute> <process> <rounds> <preset name>": the
// setting set to "<process>.<round>" round after round, printing
// "set <value> <clock before, µs> <clock after, µs>" for each, with one new
// preset made halfway; then "ended <number>" and the notices.
// "global-set <entry> <value> [<go file>]": an entry of "global.conf" set and
// saved as the editor does, by an instance whose list was loaded from the
// file at its start; prints "pid <its process id>", then, with a go file,
// "loaded" and waits for it before the change, then "asked", then waits for
// the save and prints the notices.
//
// With VLK_TEST_FILE_LIMIT set to a number of bytes, no file this process
// writes can grow past it (the file size limit), in any mode.

#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/GlobalParamList.h"
#include "core/parameters/SettingsFile.h"
#include "core/state/ParamManager.h"
#include "core/state/ProductFile.h"
#include "core/state/ProductSettings.h"
#include "core/state/StateManager.h"
#include "editor/VelkorinEditor.h"
#include "product/ProductParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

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

    const char* const productFileName = "VLK Brisemont.conf";

    void printNotices()
    {
        for (const auto& notice : SettingsFile::takeNotices())
            std::printf ("%s\n", notice.toRawUTF8());

        std::fflush (stdout);
    }

    void say (const juce::String& line)
    {
        std::printf ("%s\n", line.toRawUTF8());
        std::fflush (stdout);
    }

    juce::int64 clockMicros()
    {
        return (juce::int64) std::chrono::duration_cast<std::chrono::microseconds> (
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // A state manager as the product's: one parameter, the factory
    // "Default", ten user slots.
    std::unique_ptr<StateManager> makeStateManager()
    {
        auto* manager = new ParamManager (1, 1, 10);
        manager->setParameter (0, new Parameter ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0, 0));
        manager->setupPresets (nullptr);
        ProductFile::createFolder();
        return std::make_unique<StateManager> (manager, productFileName);
    }

    // The number the instance shows the preset named so under.
    juce::String numberOf (StateManager& sm, const juce::String& name)
    {
        const juce::ScopedLock scope (sm.getMutex());
        const auto& pm = *sm.getParamManager();

        for (int slot = pm.factoryPresetCount; slot < pm.getPresetCount(); ++slot)
            if (pm.presets[(size_t) slot].used && pm.presets[(size_t) slot].name == name)
                return juce::String (pm.getPresetNumber (slot));

        return "none";
    }

    // The editor's create sequence; false when no slot was free.
    bool create (StateManager& sm, const juce::String& name, const juce::File& go)
    {
        int slot = -1;

        {
            const juce::ScopedLock fileScope (StateManager::fileLock);
            slot = sm.getParamManager()->findFreeUserPresetSlot (productFileName);
        }

        say ("slot " + (slot >= 0 ? juce::String (sm.getParamManager()->getPresetNumber (slot)) : juce::String ("none")));

        if (slot < 0)
            return false;

        while (go != juce::File() && ! go.exists())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        sm.storePreset (slot, name);
        return true;
    }

    int createPreset (const juce::String& name, const juce::File& go)
    {
        auto sm = makeStateManager();

        if (create (*sm, name, go))
            say ("asked");

        SettingsFile::waitForQueuedSaves();
        say ("ended " + numberOf (*sm, name));
        printNotices();
        return 0;
    }

    int createThen (const juce::String& name, const juce::File& go, const juce::String& then, const juce::String& newName,
                    bool exitAtOnce)
    {
        auto sm = makeStateManager();
        int slot = -1;

        {
            const juce::ScopedLock fileScope (StateManager::fileLock);
            slot = sm->getParamManager()->findFreeUserPresetSlot (productFileName);
        }

        say ("slot " + (slot >= 0 ? juce::String (sm->getParamManager()->getPresetNumber (slot)) : juce::String ("none")));

        if (slot < 0)
            return 1;

        while (! go.exists())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        sm->storePreset (slot, name);

        if (then == "rename")
        {
            sm->renamePreset (slot, newName);
            sm->savePresetToFile (slot);
        }
        else if (then == "store")
        {
            sm->storePreset (slot, newName);
        }
        else if (then == "delete")
        {
            sm->deleteUserPreset (slot);
        }

        say ("asked");

        if (exitAtOnce)
            return 0; // the queue is finished by the program's end

        SettingsFile::waitForQueuedSaves();
        say ("ended " + numberOf (*sm, then == "delete" ? name : newName));
        printNotices();
        return 0;
    }

    int editorTwice (const juce::File& go)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        ProductFile::createFolder();
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

        const auto open = [&processor]
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
            say ("opened " + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()));
        };

        open();

        while (! go.exists())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        open();
        SettingsFile::waitForQueuedSaves();
        printNotices();
        return 0;
    }

    int editorPresets (const juce::File& stop)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        ProductFile::createFolder();
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        auto* framework = dynamic_cast<VelkorinEditor*> (editor.get());
        auto* velkorin = dynamic_cast<VelkorinAudioProcessor*> (processor.get());
        if (framework == nullptr || velkorin == nullptr)
            return 1;

        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (600, 300);
        editor->setVisible (true);

        const int factory = velkorin->getParamManager().factoryPresetCount;
        juce::String shown ("?");

        while (! stop.exists())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

            juce::StringArray listed;
            auto& box = framework->presetBox;
            for (int i = 0; i < box.getNumItems(); ++i)
                if (box.getItemId (i) > factory && box.isItemEnabled (box.getItemId (i)))
                    listed.add (box.getItemText (i));

            if (listed.joinIntoString ("|") != shown)
            {
                shown = listed.joinIntoString ("|");
                say ("presets " + shown);
            }
        }
        return 0;
    }

    int createAndExit (const juce::String& name)
    {
        auto sm = makeStateManager();
        say (create (*sm, name, {}) ? "asked" : "full");
        return 0; // the queue is finished by the program's end
    }

    int setAndWait (const juce::String& element, const juce::String& attribute, const juce::String& value)
    {
        say ("pid " + juce::String ((int) ::getpid()));
        auto sm = makeStateManager();

        // Read first, as the editor does: the cache holds the file's value.
        juce::String held;
        sm->getSetting (element, attribute, {}, held);
        sm->setSetting (element, attribute, value);
        say ("asked");
        SettingsFile::waitForQueuedSaves();
        printNotices();
        return 0;
    }

    // The product's values given as index=value (each in its own unit), saved as
    // the user's Default, as the editor's "Save as Default" does.
    int saveProductDefault (const juce::StringArray& assignments)
    {
        ProductFile::createFolder();
        StateManager sm (ProductParameterTable::createParamManager().release(), productFileName);

        for (const auto& assignment : assignments)
        {
            auto* parameter = sm.getParamManager()->getParameter (assignment.upToFirstOccurrenceOf ("=", false, false).getIntValue());

            if (parameter == nullptr)
                return 2;

            parameter->setValue (true, assignment.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());
        }

        say (sm.saveAsDefaultState() ? "saved" : "could not save");
        SettingsFile::waitForQueuedSaves();
        printNotices();
        return 0;
    }

    int setAndExit (const juce::String& element, const juce::String& attribute, const juce::String& value)
    {
        auto manager = std::make_unique<ParamManager> (1, 0, 1);
        manager->setParameter (0, new Parameter ("thresholdParam", "Threshold", "dB", 1, "", -50.0, 0.0, 0.0, 0));
        ProductFile::createFolder();
        ProductSettings settings (productFileName, *manager);
        const bool asked = settings.setSetting (element, attribute, value);
        say (asked ? "asked" : "failed");
        return 0; // the queue is finished by the program's end
    }

    int churn (const juce::String& element, const juce::String& attribute, int process, int rounds, const juce::String& name)
    {
        auto sm = makeStateManager();
        bool created = false;

        for (int round = 0; round < rounds; ++round)
        {
            const auto value = juce::String (process) + "." + juce::String (round);
            const auto before = clockMicros();
            sm->setSetting (element, attribute, value);
            const auto after = clockMicros();
            say ("set " + value + " " + juce::String (before) + " " + juce::String (after));

            if (round == rounds / 2)
                created = create (*sm, name, {});
        }

        SettingsFile::waitForQueuedSaves();
        say ("ended " + (created ? numberOf (*sm, name) : juce::String ("refused")));
        printNotices();
        return 0;
    }

    int globalSetAndWait (const juce::String& entry, double value, const juce::File& go)
    {
        say ("pid " + juce::String ((int) ::getpid()));
        GlobalParamList global;
        global.initialise();

        if (go != juce::File())
        {
            say ("loaded");

            while (! go.exists())
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        for (int i = 0; i < global.getCount(); ++i)
        {
            auto* p = global.getParameter (i);

            if (p->getName() == entry)
                p->setNormalisedValue (true, ParameterChanges::AllValueBits, p->valueToNormalised (value));
        }

        global.save();
        say ("asked");
        SettingsFile::waitForQueuedSaves();
        printNotices();
        return 0;
    }

    int takeIn()
    {
        ParamManager manager (1, 0, 10); // the product's ten user slots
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
    if (const auto* limit = std::getenv ("VLK_TEST_FILE_LIMIT"))
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const auto bytes = (rlim_t) std::atoll (limit);
        struct rlimit fileLimit
        {
            bytes, bytes
        };
        ::setrlimit (RLIMIT_FSIZE, &fileLimit);
    }

    if (argc == 3 && juce::String (argv[1]) == "store-and-exit")
        return storeAndExit (argv[2]);

    if (argc == 2 && juce::String (argv[1]) == "take-in")
        return takeIn();

    if (argc == 2 && juce::String (argv[1]) == "take-in-failing")
    {
        // Every write past 64 bytes fails, as on a full disk.
        std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit limit
        {
            64, 64
        };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        return takeIn();
    }

    const juce::String mode (argc > 1 ? argv[1] : "");

    if ((argc == 3 || argc == 4) && mode == "create")
        return createPreset (argv[2], argc == 4 ? juce::File (argv[3]) : juce::File());

    if ((argc == 6 || (argc == 7 && juce::String (argv[6]) == "exit")) && mode == "create-then")
        return createThen (argv[2], juce::File (argv[3]), argv[4], argv[5], argc == 7);

    if (argc == 3 && mode == "editor-twice")
        return editorTwice (juce::File (argv[2]));

    if (argc == 3 && mode == "editor-presets")
        return editorPresets (juce::File (argv[2]));

    if (argc == 3 && mode == "create-and-exit")
        return createAndExit (argv[2]);

    if (argc == 5 && mode == "set")
        return setAndWait (argv[2], argv[3], argv[4]);

    if (argc >= 3 && mode == "save-product-default")
    {
        juce::StringArray assignments;

        for (int i = 2; i < argc; ++i)
            assignments.add (argv[i]);

        return saveProductDefault (assignments);
    }

    if (argc == 5 && mode == "set-and-exit")
        return setAndExit (argv[2], argv[3], argv[4]);

    if ((argc == 4 || argc == 5) && mode == "global-set")
        return globalSetAndWait (argv[2], juce::String (argv[3]).getDoubleValue(), argc == 5 ? juce::File (argv[4]) : juce::File());

    if (argc == 7 && mode == "churn")
        return churn (argv[2], argv[3], std::atoi (argv[4]), std::atoi (argv[5]), argv[6]);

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
