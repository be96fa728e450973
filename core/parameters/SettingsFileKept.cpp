// Saves kept beside their file when a process ended before it could write
// them, and how the next instance takes them in.

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFileQueue.h"
#include "core/parameters/SettingsFileReader.h"
#include "core/parameters/UniqueNumber.h"
#include "core/text/AsciiCase.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile
{
    namespace
    {
        const char* const keptTag = "keptSaves";
        const char* const saveTag = "save";
        // One form an entry may have for the save to be made; no "form"
        // attribute: the entry is absent.
        const char* const baseTag = "base";
        // When the save was asked (a Moment); kept files of older versions
        // have bases instead.
        const char* const askedAttribute = "asked";
        // A new entry that takes the first free place (a new user preset).
        const char* const freeAttribute = "free";

        void addBase (juce::XmlElement& entry, const juce::String& key, const Form& form, const Moment& moment = {})
        {
            auto* base = entry.createNewChildElement (baseTag);
            base->setAttribute ("key", key);

            if (form.has_value())
                base->setAttribute ("form", *form);

            // With a moment-ordered save: the moment of the change it was made over.
            if (moment.isKnown())
                base->setAttribute (askedAttribute, moment.toString());
        }

        // What is known of one kept file being taken in. Its lock is held
        // until every save is settled, so no other process takes it in too.
        struct TakeIn
        {
            std::mutex lock;
            juce::File kept, file;
            int fd = -1;
            int remaining = 0, made = 0;
            std::vector<std::unique_ptr<juce::XmlElement>> entries; // the kept <save> elements
            std::vector<Fate> fates;

            ~TakeIn()
            {
                if (fd >= 0)
                    ::close (fd);
            }
        };

        // Once every save is settled: the kept file keeps only those that
        // failed and can still be made later, or goes.
        void settle (TakeIn& progress, size_t index, Fate fate)
        {
            const std::lock_guard<std::mutex> scope (progress.lock);
            progress.fates[index] = fate;
            progress.made += fate == Fate::made ? 1 : 0;

            if (--progress.remaining > 0)
                return;

            juce::XmlElement rest (keptTag);

            for (size_t i = 0; i < progress.entries.size(); ++i)
                if (progress.fates[i] == Fate::failed)
                    rest.addChildElement (new juce::XmlElement (*progress.entries[i]));

            // When the rest cannot be written (a full disk), the kept file
            // stays as it was: the saves made from it are skipped by their
            // moments next time, the failed ones are tried again.
            if (rest.getNumChildElements() == 0)
                ::unlink (progress.kept.getFullPathName().toRawUTF8());
            else if (rest.getNumChildElements() < (int) progress.entries.size())
                writeXmlFileAtomically (rest, progress.kept);

            ::close (progress.fd);
            progress.fd = -1;

            if (progress.made == 0)
                return;

            const auto count = progress.made;
            postNotice ("took in " + progress.kept.getFullPathName(),
                        juce::String (count) + (count == 1 ? " change" : " changes")
                            + " saved just before a program closed could not be written to \""
                            + progress.file.getFullPathName() + "\" then, because another program held it. "
                            + (count == 1 ? "It was" : "They were") + " kept beside it and "
                            + (count == 1 ? "has" : "have") + " been written into it now.");
        }

        // A kept file that cannot be read is moved aside (never read again)
        // and the user told once.
        void moveAside (const juce::File& kept, const juce::File& file, const juce::String& why)
        {
            const auto aside = kept.getParentDirectory().getNonexistentChildFile (kept.getFileName(), ".unreadable", false);
            juce::String reason;
            const bool moved = replaceByRename (kept, aside, reason);

            postNotice ("unreadable " + kept.getFullPathName(),
                        "Changes kept beside \"" + file.getFullPathName() + "\" when a program closed could not be read from \""
                            + kept.getFileName() + "\" (" + why + ")"
                            + (moved ? ", so it was moved aside as \"" + aside.getFileName() + "\"."
                                     : "; it could not be moved aside either (" + reason + ")."));
        }

        void tellRefused (const juce::File& file, const juce::String& failure, const juce::String& why, int index,
                          const juce::File& kept)
        {
            postNotice ("refused " + kept.getFullPathName() + " " + juce::String (index),
                        (failure.isNotEmpty() ? failure : juce::String ("A change kept when a program closed could not be saved"))
                            + " in \"" + file.getFullPathName() + "\": " + why + ", so it was not written.");
        }

        // The names of the kept files beside file, read with the folder's own
        // listing: a link, folder or pipe among them is seen as what it is.
        juce::StringArray keptNames (const juce::File& folder, const juce::String& prefix)
        {
            juce::StringArray names;

            if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
            {
                while (auto* entry = ::readdir (dir))
                {
                    const auto name = juce::String::fromUTF8 (entry->d_name);

                    if (name.startsWith (prefix) && name.length() > prefix.length() && ! name.endsWith (".unreadable"))
                        names.add (name);
                }

                ::closedir (dir);
            }

            names.sort (false);
            return names;
        }

        // Opens and locks a kept file for its take-in; -1 when another process
        // is taking it in or it is gone, with why set when it is unusable.
        int lockKept (const juce::File& kept, juce::String& why)
        {
            const auto path = kept.getFullPathName().toStdString();
            struct stat named
            {
            };

            if (::lstat (path.c_str(), &named) != 0)
                return -1;

            if (! S_ISREG (named.st_mode))
            {
                why = S_ISLNK (named.st_mode) ? "it is a link" : S_ISDIR (named.st_mode) ? "it is a folder" : "it is not a plain file";
                return -1;
            }

            const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat locked
            {
            };

            if (fd < 0)
            {
                why = juce::String::fromUTF8 (std::strerror (errno));
                return -1;
            }

            if (::flock (fd, LOCK_EX | LOCK_NB) != 0 || ::fstat (fd, &locked) != 0 || ::lstat (path.c_str(), &named) != 0
                || locked.st_dev != named.st_dev || locked.st_ino != named.st_ino)
            {
                ::close (fd);
                return -1;
            }

            return fd;
        }
    }

    //==============================================================================
    void keepForLater (std::vector<Save>& group)
    {
        juce::XmlElement kept (keptTag);

        for (const auto& job : group)
        {
            if (job.record == nullptr)
                continue;

            auto* entry = kept.createNewChildElement (saveTag);
            entry->setAttribute ("failure", job.failure);
            entry->addChildElement (new juce::XmlElement (*job.record));

            auto& check = *job.check;

            if (check.checked && ! check.byBases)
            {
                entry->setAttribute (askedAttribute, check.asked.toString());

                if (check.takesFreePlace)
                    entry->setAttribute (freeAttribute, true);

                // What it was made over, so that a change made since without
                // a moment still keeps it out. Older versions read the moment alone.
                for (int k = 0; check.hasBases && k < check.keys.size(); ++k)
                    addBase (*entry, check.keys[k], check.accepted[(size_t) k].front(), check.baseMoments[(size_t) k]);

                continue;
            }

            for (int k = 0; check.checked && k < check.keys.size(); ++k)
            {
                for (const auto& form : check.accepted[(size_t) k])
                    addBase (*entry, check.keys[k], form);

                // An earlier save of the entry this process made while this one
                // waited; one still waiting is the kept save before it.
                if (const auto& previous = check.previous[(size_t) k])
                {
                    const std::lock_guard<std::mutex> scope (previous->lock);
                    const int index = previous->keys.indexOf (check.keys[k]);

                    if (previous->made && index >= 0)
                        addBase (*entry, check.keys[k], previous->left[(size_t) index]);
                }
            }
        }

        juce::String why;
        const auto name = keptPrefix (group.front().file) + juce::String::toHexString ((juce::int64) nextUniqueNumber());
        const bool keptOnDisk = kept.getNumChildElements() > 0
                                && writeXmlFileAtomically (kept, folderOf (group.front().file).getChildFile (name), {}, &why);

        for (auto& job : group)
        {
            const bool keptThis = job.record != nullptr && keptOnDisk;

            if (! keptThis)
                tellFailure (job, "another program kept it locked until this program ended"
                                      + juce::String (job.record != nullptr ? ", and it could not be kept beside it (" + why + ")" : ""));

            if (job.done)
                job.done (false);

            if (job.check->settled)
                job.check->settled (keptThis ? Fate::keptAgain : Fate::failed);
        }
    }

    void takeInKeptSaves (const juce::File& file, std::shared_ptr<const Entries> entries)
    {
        static std::mutex takenLock;
        static std::set<std::string> taken;

        if (entries == nullptr)
            return;

        const auto folder = folderOf (file);

        for (const auto& name : keptNames (folder, keptPrefix (file)))
        {
            const auto kept = folder.getChildFile (name);

            {
                const std::lock_guard<std::mutex> scope (takenLock);

                if (taken.count (kept.getFullPathName().toStdString()) > 0)
                    continue;
            }

            juce::String why;
            const int fd = lockKept (kept, why);

            if (fd < 0)
            {
                if (why.isNotEmpty())
                    moveAside (kept, file, why);

                continue;
            }

            std::vector<char> text;
            const auto read = SettingsFileReader::readRegularFile (kept, SettingsFileReader::maxBytes, text);
            std::unique_ptr<juce::XmlElement> document;

            if (read == SettingsFileReader::ReadResult::read && ! text.empty())
                document = SettingsFileReader::read (kept);

            if (document == nullptr || ! AsciiCase::equalsIgnoreCase (document->getTagName(), keptTag))
            {
                moveAside (kept, file, read == SettingsFileReader::ReadResult::tooLarge ? "it is too large"
                                       : text.empty()                                     ? "it is empty"
                                                                                          : "it is not a file of kept changes");
                ::close (fd);
                continue;
            }

            {
                const std::lock_guard<std::mutex> scope (takenLock);
                taken.insert (kept.getFullPathName().toStdString());
            }

            auto progress = std::make_shared<TakeIn>();
            progress->kept = kept;
            progress->file = file;
            progress->fd = fd;

            std::vector<Save> saves;
            std::map<juce::String, std::shared_ptr<Check>> lastOfKey;
            int index = 0;

            for (const auto* entry : document->getChildWithTagNameIterator (saveTag))
            {
                ++index;
                const auto failure = entry->getStringAttribute ("failure");
                const auto* change = entry->getFirstChildElement();
                juce::String refusal;

                if (change == nullptr || change->hasTagName (baseTag))
                {
                    refusal = "nothing of it was kept";
                    change = nullptr;
                }

                auto check = std::make_shared<Check>();
                check->asked = Moment::fromString (entry->getStringAttribute (askedAttribute));
                check->byBases = ! check->asked.isKnown();
                check->takesFreePlace = entry->getBoolAttribute (freeAttribute) && ! check->byBases;

                if (change != nullptr)
                {
                    check->keys = entries->keysOf (*change);

                    if (check->keys.isEmpty())
                        refusal = "it is a change of a kind this version does not know";
                    else
                        entries->isValid (*change, refusal);
                }

                // A save with a moment has at most one base per key, with the
                // moment of what it was made over; one kept without them
                // (an older version) is ordered by its moment alone.
                check->hasBases = ! check->byBases && ! check->takesFreePlace;

                for (int k = 0; refusal.isEmpty() && k < check->keys.size(); ++k)
                {
                    std::vector<Form> forms;
                    Moment baseMoment;

                    for (const auto* base : entry->getChildWithTagNameIterator (baseTag))
                    {
                        if (base->getStringAttribute ("key") == check->keys[k])
                        {
                            forms.push_back (base->hasAttribute ("form") ? Form (base->getStringAttribute ("form")) : Form());
                            baseMoment = Moment::fromString (base->getStringAttribute (askedAttribute));
                        }
                    }

                    if (check->byBases && forms.empty())
                        refusal = "it was kept without what the file held when it was asked for, so it could undo a newer change";

                    if (forms.size() != 1)
                        check->hasBases = false;

                    check->accepted.push_back (std::move (forms));
                    check->baseMoments.push_back (baseMoment);
                }

                if (! check->hasBases && ! check->byBases)
                {
                    check->accepted.assign (check->accepted.size(), {});
                    check->baseMoments.clear();
                }

                if (refusal.isNotEmpty())
                {
                    tellRefused (file, failure, refusal, index, kept);
                    continue;
                }

                const auto position = progress->entries.size();
                progress->entries.push_back (std::make_unique<juce::XmlElement> (*entry));
                progress->fates.push_back (Fate::failed);

                std::shared_ptr<const juce::XmlElement> record (new juce::XmlElement (*change));
                check->record = record;
                check->checked = true;
                check->left.assign ((size_t) check->keys.size(), Form());

                for (const auto& key : check->keys)
                {
                    const auto previous = lastOfKey.find (key);
                    check->previous.push_back (previous != lastOfKey.end() ? previous->second : nullptr);
                    lastOfKey[key] = check;
                }

                check->accepted.resize ((size_t) check->keys.size());

                check->settled = [progress, position] (Fate fate) { settle (*progress, position, fate); };

                saves.push_back ({ file, failure,
                                   [entries, file, record] (juce::String& reason)
                                   { return entries->make (file, *record, reason); },
                                   {}, record, entries, check, check->takesFreePlace, {} });
            }

            progress->remaining = (int) saves.size();

            if (saves.empty())
            {
                // Nothing in it can be made: it is done with.
                ::unlink (kept.getFullPathName().toRawUTF8());
                continue;
            }

            enqueueTakenIn (saves);
        }
    }
}
