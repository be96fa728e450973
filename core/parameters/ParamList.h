#pragma once

#include "core/parameters/Parameter.h"
#include "core/parameters/SettingsFile.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

// A fixed-length list that owns its parameters and stores their texts in a
// small XML file in the maker's data folder: root "Velkorin", one child per
// saved parameter named by its key, holding the parameter's text.
class ParamList
{
public:
    explicit ParamList (int count);
    virtual ~ParamList();

    // Takes ownership of p and deletes the parameter it replaces. An index
    // outside 0..count-1 is ignored (p is then not taken over).
    virtual void setParameter (int index, Parameter* p);

    // The parameter at index, or the sentinel Parameter::invalid for an index
    // outside the list or an empty slot; never null.
    Parameter* getParameter (int index) const noexcept;
    int getCount() const noexcept { return count; }

    // True when some parameter may hold a PendingDsp bit raised since the last
    // take, which clears the flag; scan the parameters only after it. Nearly
    // every audio block finds nothing changed, and one load answers that where
    // asking every parameter costs as much as a short block's filtering. A
    // consumer that leaves bits pending raises the flag again.
    bool takeDspChangeSignal() noexcept
    {
        if (! dspChangeSignal.load (std::memory_order_relaxed))
            return false;
        // Acquire pairs with the release in Parameter::setChanged: the scan
        // then sees every bit raised before the flag.
        return dspChangeSignal.exchange (false, std::memory_order_acq_rel);
    }
    void raiseDspChangeSignal() noexcept { dspChangeSignal.store (true, std::memory_order_release); }

    // The key and text of every saved parameter, as they are now.
    using Texts = std::vector<std::pair<juce::String, juce::String>>;
    Texts takeTexts() const;

    // The keys of the saved parameters set since the list was last loaded or
    // saved, even to the value they had, forgetting them: the next save gives
    // those its moment. A parameter joining the list is not set.
    juce::StringArray takeSetKeys();

    // Updates a document root with the current texts: an existing child whose
    // tag matches the key (ignoring case) has its text replaced, a missing one
    // is appended; other children and attributes stay as they are.
    void writeValuesToXml (juce::XmlElement& root) const;
    static void writeTextsToXml (juce::XmlElement& root, const Texts& texts);

    // Writes the list into the named file of the data folder (creating the
    // folder), keeping what an existing "Velkorin" document holds besides the
    // entries; the file is read again and replaced under a lock shared with
    // other processes, waited for as long as it takes. A file that cannot be
    // read as such a document is kept aside under a dated name first, and the
    // user told. True when the file was written.
    bool saveToFile (const juce::String& fileName);

    // Makes a save that another process kept when it ended (its record:
    // "texts", one child per key holding the text) again in file.
    static bool replayKeptTexts (const juce::File& file, const juce::XmlElement& record, juce::String& reason);

    // The same for a thread that must not wait for another process (the
    // host's UI thread): the current texts are saved now, or, while another
    // process holds the file, in the background. A save that fails is told
    // through the settings-file notices, starting with failure.
    SettingsFile::Outcome saveInBackgroundIfBusy (const juce::String& fileName, const juce::String& failure);

    // Reads the list from the named file, or writes the current values when the
    // file does not exist and no other process holds its lock. A file that
    // does not parse or has another root changes nothing.
    void loadFromFile (const juce::String& fileName);

protected:
    std::vector<std::unique_ptr<Parameter>> params;
    int32_t count = 0;

private:
    // With the file's lock held: the read-modify-write of saveToFile.
    // Entries named in onlyWhereMissing are written only where the file lacks
    // them. leaveAloneWhenHeld: a file that holds every entry as it would be
    // written stays as it is.
    static bool writeTextsToFile (const juce::File& file, const Texts& texts, juce::String& reason,
                                  const juce::StringArray& onlyWhereMissing = {}, bool leaveAloneWhenHeld = false);

    // The texts the list last read from its file or saved, per key: an
    // entry nobody set since and still so is no change of a save, whatever
    // another program has written there meanwhile.
    Texts heldTexts;

    // Raised at the start: parameters may carry bits from before they joined.
    std::atomic<bool> dspChangeSignal { true };

    JUCE_DECLARE_NON_COPYABLE (ParamList)
};
