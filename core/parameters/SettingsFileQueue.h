#pragma once

#include "core/parameters/SettingsFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Inside the settings-file code only (SettingsFile.h is the door for everyone
// else): the queue of saves that could not run at once, its writer thread,
// and what it shares with SettingsFile.cpp and the kept saves.
namespace SettingsFile
{
    // What happened to a save in the end, for whoever took it in from a kept file.
    enum class Fate
    {
        made,
        alreadyIn, // an earlier take-in, cut short, made it already
        leftOut,  // a change of its entry asked after it is in the file
        failed,   // may still be made later (the file could not be read or written)
        keptAgain // the process ended first: it is in a new kept file
    };

    // An entry's form in a file; nothing when the file lacks it.
    using Form = std::optional<juce::String>;

    // Every save has one: its place in the order asked and, when its
    // entries are known, what they may be for it to be made.
    struct Check
    {
        std::string path;
        uint64_t order = 0;
        std::shared_ptr<const juce::XmlElement> record;
        juce::StringArray keys;

        // Its entries are known (a save without Entries is not checked).
        bool checked = false;

        // When it was asked; each entry is written only where the change the
        // file holds there was asked before.
        Moment asked;

        // A new entry that never replaces another (Save::takesFreePlace).
        bool takesFreePlace = false;

        // A save kept by an older version, with no moment: made only where
        // its entries are as the file held them when it was asked.
        bool byBases = false;

        // For byBases: per key, the forms the entry may have for the save to
        // be made (what the file held when the save was asked, and what its
        // process's earlier save of the entry left there).
        std::vector<std::vector<Form>> accepted;

        // For a save with a moment: per key, what the entry held when the
        // save was asked (its form, first of accepted, and the moment of that
        // change). An entry still so when the save runs changed since only
        // by writers it comes after, whatever their clocks say; one that
        // changed since without a moment to order it by keeps that change.
        // False for a save kept by a version that did not keep them.
        bool hasBases = false;
        std::vector<Moment> baseMoments;

        // Per key, this process's save of the same entry asked before this
        // one and still waiting then: what it left in the file is accepted too.
        std::vector<std::shared_ptr<Check>> previous;

        // Made by the thread that runs the file's saves; read by later ones.
        std::mutex lock;
        bool made = false;
        std::vector<Form> left;

        // Keys found changed by another process; told with the save's outcome.
        // wholeLeftOut: nothing of the save was made for that reason.
        // changedSince: those of them whose change has no moment that
        // orders it, only the knowledge that it came in after this save was asked.
        juce::StringArray leftOut, changedSince;
        bool wholeLeftOut = false;

        // Every entry was in the file already, made by an earlier take-in.
        bool wasIn = false;

        // With takesFreePlace: the record as made, when it went elsewhere.
        std::shared_ptr<const juce::XmlElement> placedAs;

        std::function<void (Fate)> settled;
    };

    // Whether the entry key (index of check->keys) may be changed over form:
    // one of its accepted forms, or what madeByPrevious tells.
    bool accepts (Check& check, int key, const Form& form);

    // Whether form is what this process's earlier save of the entry, made
    // while this one waited, left there.
    bool madeByPrevious (Check& check, int key, const Form& form);

    enum class Run
    {
        saved, // each save's own outcome is in its entry of ok
        failed,
        busy
    };

    // Runs count saves of file in one hold of its lock (in SettingsFile.cpp):
    // runOne (i, reason) makes save i on what the ones before it made, and
    // the result is written once. A group whose file another writer replaced
    // meanwhile starts over, with the lock taken again.
    // beforeWrite, when set, runs after the last save, before the result is
    // written (the lock held, still inside the group: readForWriting gives
    // what is about to be written); false fails the write, why in its reason.
    Run runTogether (const juce::File& file, size_t count, int waitMs,
                     const std::function<bool (size_t, juce::String&)>& runOne, std::vector<bool>& ok,
                     std::vector<juce::String>& reasons, juce::String& reason,
                     const std::function<bool (juce::String&)>& beforeWrite = {});

    // Tells the user that job failed, why (the end of a sentence).
    void tellFailure (const Save& job, const juce::String& reason);

    // The folder a file is written in (through a link, the folder of the
    // file it names), and the start of its kept files' names.
    juce::File folderOf (const juce::File& file);
    juce::String keptPrefix (const juce::File& file);

    // Queues saves taken in from a kept file, their checks made already.
    void enqueueTakenIn (std::vector<Save>& saves);

    // In SettingsFileKept.cpp: writes saves still waiting at the end of the
    // process beside their file, with what each may still be made over.
    void keepForLater (std::vector<Save>& group);
}
