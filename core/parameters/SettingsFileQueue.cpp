#include "core/parameters/SettingsFileQueue.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFileReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace SettingsFile
{
    bool accepts (Check& check, int key, const Form& form)
    {
        const auto& accepted = check.accepted[(size_t) key];

        return std::find (accepted.begin(), accepted.end(), form) != accepted.end() || madeByPrevious (check, key, form);
    }

    bool madeByPrevious (Check& check, int key, const Form& form)
    {
        // This process's own earlier save of the entry, made while this one
        // waited, is no other process's change.
        if (const auto& previous = check.previous[(size_t) key])
        {
            const std::lock_guard<std::mutex> scope (previous->lock);
            const int index = previous->keys.indexOf (check.keys[key]);

            if (previous->made && index >= 0 && previous->left[(size_t) index] == form)
                return true;
        }

        return false;
    }

    namespace
    {
        std::atomic<uint64_t> nextOrder { 1 };

        // orderedByMoments: the kept change was asked later by the moments;
        // otherwise only that it came in after this change was asked is known.
        juce::String describeKeys (const Entries& entries, const juce::StringArray& keys, bool orderedByMoments = true)
        {
            juce::StringArray words;

            for (const auto& key : keys)
                words.add (entries.describe (key));

            return words.joinIntoString (", ") + (keys.size() == 1 ? " was" : " were")
                   + (orderedByMoments ? " changed there by another program, asked for later than this change, so that later change was kept"
                                       : " changed there by another program after this change was asked for, so that newer version was kept");
        }

        // Why the keys of check left out were left out, in words.
        juce::String describeLeftOut (const Entries& entries, const Check& check)
        {
            juce::StringArray ordered, since;

            for (const auto& key : check.leftOut)
                (check.byBases || check.changedSince.contains (key) ? since : ordered).add (key);

            juce::StringArray parts;

            if (! ordered.isEmpty())
                parts.add (describeKeys (entries, ordered, true));

            if (! since.isEmpty())
                parts.add (describeKeys (entries, since, false));

            return parts.joinIntoString ("; ");
        }

        //==============================================================================
        // The moments of one file's entries while a group of its saves runs:
        // read from the moments file when the group begins, written back
        // before the file. An aid, never a gate: a moments file that cannot be
        // read gives no moments, one that cannot be written leaves every
        // entry of the save without one, and the saves go in all the same.
        struct Moments
        {
            struct Known
            {
                Moment moment;
                uint64_t hash = 0;
            };

            std::map<juce::String, Known> entries;
            bool changed = false;

            static uint64_t hashOf (const Form& form)
            {
                const auto text = form.has_value() ? "=" + *form : juce::String ("-");
                return SettingsFileReader::hashOf (text.toRawUTF8(), text.getNumBytesAsUTF8());
            }

            void load (const juce::File& file)
            {
                entries.clear();
                changed = false;

                const auto document = SettingsFileReader::readShared (getMomentsFile (file));

                if (document == nullptr)
                    return;

                for (const auto* entry : document->getChildWithTagNameIterator ("entry"))
                {
                    const auto moment = Moment::fromString (entry->getStringAttribute ("asked"));
                    const auto hash = entry->getStringAttribute ("hash");

                    if (moment.isKnown() && hash.isNotEmpty() && hash.length() <= 16 && hash.containsOnly ("0123456789abcdef"))
                        entries[entry->getStringAttribute ("key")] = { moment, (uint64_t) hash.getHexValue64() };
                }
            }

            // The moment of the change the entry holds as form; unknown when
            // another writer changed it since.
            Moment of (const juce::String& key, const Form& form) const
            {
                const auto known = entries.find (key);
                return known != entries.end() && known->second.hash == hashOf (form) ? known->second.moment : Moment();
            }

            void set (const juce::String& key, const Moment& moment, const Form& form)
            {
                entries[key] = { moment, hashOf (form) };
                changed = true;
            }

            void forget (const juce::String& key)
            {
                changed = entries.erase (key) > 0 || changed;
            }

            // Entries gone from document (the file as it will be) need no
            // moment: a save asked before one went finds it changed since.
            void dropGone (const Entries& kind, const juce::XmlElement* document)
            {
                for (auto it = entries.begin(); it != entries.end();)
                {
                    if (kind.formOf (document, it->first).has_value())
                    {
                        ++it;
                        continue;
                    }

                    it = entries.erase (it);
                    changed = true;
                }
            }

            // Not synced: lost in a crash, the entries only count as having
            // no moment. Why it failed, if it did, is kept for afterwards.
            void write (const juce::File& file)
            {
                failure.clear();

                if (! changed)
                    return;

                juce::XmlElement document ("moments");

                for (const auto& [key, known] : entries)
                {
                    auto* entry = document.createNewChildElement ("entry");
                    entry->setAttribute ("key", key);
                    entry->setAttribute ("asked", known.moment.toString());
                    entry->setAttribute ("hash", juce::String::toHexString ((juce::int64) known.hash));
                }

                if (! writeXmlFileAtomically (document, getMomentsFile (file), {}, &failure, Durability::none)
                    && failure.isEmpty())
                    failure = "it could not be written";
            }

            // After the group, when the file took changes the moments file
            // could not: the one left there goes when it can, so that none
            // of its moments is taken for a change made without one, and the
            // user is told once, the moments file named.
            void tellFailure (const juce::File& file) const
            {
                if (failure.isEmpty())
                    return;

                const auto target = getMomentsFile (file);
                struct stat info
                {
                };

                if (::lstat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                    ::unlink (target.getFullPathName().toRawUTF8());

                postNotice ("moments " + target.getFullPathName(),
                            "The order of changes saved in \"" + file.getFullPathName() + "\" could not be kept in \""
                                + target.getFullPathName() + "\": " + failure + ". The changes themselves were saved.");
            }

            juce::String failure;
        };

        juce::StringArray keysAskedAfter (const Check& check);

        // A save kept by an older version: made only over entries that are as
        // it expects.
        bool runByBases (Save& job, Moments& moments, const std::shared_ptr<const juce::XmlElement>& before,
                         juce::String& reason)
        {
            auto& check = *job.check;
            juce::StringArray skipped;

            for (int k = 0; k < check.keys.size(); ++k)
            {
                if (accepts (check, k, job.entries->formOf (before.get(), check.keys[k])))
                    continue;

                skipped.add (check.keys[k]);
                check.leftOut.add (check.keys[k]);
            }

            if (skipped.size() == check.keys.size())
            {
                reason = describeLeftOut (*job.entries, check);
                check.wholeLeftOut = true;
                return false;
            }

            bool made = false;

            if (skipped.isEmpty())
            {
                made = job.run (reason);
            }
            else
            {
                const auto rest = job.entries->without (*job.record, skipped);
                made = rest != nullptr && job.entries->make (job.file, *rest, reason);
            }

            if (made)
            {
                bool missing = false;
                const auto after = readForWriting (job.file, missing);
                const std::lock_guard<std::mutex> scope (check.lock);
                check.made = true;

                for (int k = 0; k < check.keys.size(); ++k)
                {
                    check.left[(size_t) k] = job.entries->formOf (after.get(), check.keys[k]);

                    // It has no moment: its entries now hold a change of unknown age.
                    if (! skipped.contains (check.keys[k]))
                        moments.forget (check.keys[k]);
                }
            }

            return made;
        }

        // A new entry: in its own place when that is free, else in the first
        // free one; never over another.
        bool runInFreePlace (Save& job, Moments& moments, const std::shared_ptr<const juce::XmlElement>& before,
                             juce::String& reason)
        {
            auto& check = *job.check;
            auto placed = job.entries->placeInFree (before.get(), *job.record, keysAskedAfter (check));

            if (placed == nullptr)
            {
                reason = "every place for it there is taken";
                return false;
            }

            const auto keys = job.entries->keysOf (*placed);
            const bool elsewhere = keys != check.keys;

            if (! (elsewhere ? job.entries->make (job.file, *placed, reason) : job.run (reason)))
                return false;

            bool missing = false;
            const auto after = readForWriting (job.file, missing);

            for (const auto& key : keys)
                moments.set (key, check.asked, job.entries->formOf (after.get(), key));

            if (elsewhere)
                check.placedAs = std::shared_ptr<const juce::XmlElement> (std::move (placed));

            return true;
        }

        enum class Turn
        {
            make,
            alreadyIn,  // this very save, made by a take-in cut short
            askedLater, // the entry holds a change asked after this one
            changedSince // it changed after this save was asked, with nothing to order the two by
        };

        // Whether the save check may change entry k, which the file holds as
        // form, the change there having the moment held (or none).
        Turn turnOf (Check& check, int k, const Form& form, const Moment& held, const Moment& ownNow)
        {
            if (held.isKnown() && held == check.asked)
                return Turn::alreadyIn;

            // Still as when the save was asked: whatever is there was written
            // before, so this change, asked later, comes after it, whatever
            // clock the writer had.
            if (check.hasBases && check.accepted[(size_t) k].front() == form
                && (held == check.baseMoments[(size_t) k] || ! held.isKnown()))
                return Turn::make;

            // This process's earlier save of the entry, made while this one waited.
            if (madeByPrevious (check, k, form))
                return Turn::make;

            // Changed since the save was asked: a change written meanwhile,
            // asked before or at the same time. Its moment orders the two,
            // unless it lies beyond this machine's clock (another's runs ahead).
            if (held.isKnown())
            {
                if (held < check.asked)
                    return Turn::make;

                return held < ownNow ? Turn::askedLater : Turn::changedSince;
            }

            // Without a moment: a change made since when it differs from
            // what the save was made over; a save kept without that is made.
            return check.hasBases ? Turn::changedSince : Turn::make;
        }

        // Makes job on what the saves before it in its group made, with the
        // file's lock held: each entry only where the change the file holds
        // there came before this one.
        bool runChecked (Save& job, Moments& moments, juce::String& reason)
        {
            auto& check = *job.check;

            if (! check.checked)
                return job.run (reason);

            bool missing = false;
            const auto before = readForWriting (job.file, missing);
            check.leftOut.clear();
            check.changedSince.clear();
            check.wholeLeftOut = false;
            check.wasIn = false;

            if (check.byBases)
                return runByBases (job, moments, before, reason);

            if (check.takesFreePlace)
                return runInFreePlace (job, moments, before, reason);

            juce::StringArray skipped;
            const auto ownNow = now();

            for (int k = 0; k < check.keys.size(); ++k)
            {
                const auto& key = check.keys[k];
                const auto form = job.entries->formOf (before.get(), key);
                const auto turn = turnOf (check, k, form, moments.of (key, form), ownNow);

                if (turn == Turn::make)
                    continue;

                skipped.add (key);

                if (turn != Turn::alreadyIn)
                    check.leftOut.add (key);

                if (turn == Turn::changedSince)
                    check.changedSince.add (key);
            }

            bool made = false;

            if (skipped.isEmpty())
            {
                made = job.run (reason);
            }
            else if (skipped.size() == check.keys.size())
            {
                if (check.leftOut.isEmpty())
                {
                    check.wasIn = true;
                    return true;
                }

                reason = describeLeftOut (*job.entries, check);
                check.wholeLeftOut = true;
                return false;
            }
            else
            {
                const auto rest = job.entries->without (*job.record, skipped);
                made = rest != nullptr && job.entries->make (job.file, *rest, reason);
            }

            if (made)
            {
                const auto after = readForWriting (job.file, missing);
                const std::lock_guard<std::mutex> scope (check.lock);

                for (int k = 0; k < check.keys.size(); ++k)
                {
                    check.left[(size_t) k] = job.entries->formOf (after.get(), check.keys[k]);

                    if (! skipped.contains (check.keys[k]))
                        moments.set (check.keys[k], check.asked, check.left[(size_t) k]);
                }

                check.made = true;
            }

            return made;
        }

        void finish (Save& job, bool saved, const juce::String& reason)
        {
            auto fate = saved ? Fate::made : Fate::failed;

            if (job.check != nullptr)
            {
                auto& check = *job.check;

                {
                    const std::lock_guard<std::mutex> scope (check.lock);
                    check.made = saved;
                }

                if (saved && check.wasIn)
                    fate = Fate::alreadyIn;

                if (saved && check.placedAs != nullptr && job.placedElsewhere)
                    job.placedElsewhere (*check.placedAs);

                if (! saved && check.wholeLeftOut)
                    fate = Fate::leftOut;
                else if (saved && ! check.leftOut.isEmpty() && job.failure.isNotEmpty())
                    postNotice ("left out " + juce::String ((juce::int64) check.order),
                                "Part of a change could not be saved in \"" + job.file.getFullPathName()
                                    + "\": " + describeLeftOut (*job.entries, check) + ".");
            }

            if (! saved)
                tellFailure (job, reason);

            if (job.done)
                job.done (saved);

            if (job.check != nullptr && job.check->settled)
                job.check->settled (fate);
        }

        // Runs jobs of one file in one hold of its lock.
        Run runGroup (std::vector<Save>& jobs, int waitMs, std::vector<bool>& ok, std::vector<juce::String>& reasons,
                      juce::String& reason)
        {
            Moments moments;
            const auto& file = jobs.front().file;
            const auto kind = std::find_if (jobs.begin(), jobs.end(), [] (const Save& job)
                                            { return job.entries != nullptr && job.check->checked; });
            const auto entries = kind != jobs.end() ? kind->entries : nullptr;

            const auto result = runTogether (
                file, jobs.size(), waitMs,
                [&jobs, &moments, &file] (size_t i, juce::String& why)
                {
                    // Each try of the group starts from the moments on disk.
                    if (i == 0)
                        moments.load (file);

                    return runChecked (jobs[i], moments, why);
                },
                ok, reasons, reason,
                [&moments, &file, &entries] (juce::String&)
                {
                    bool missing = false;
                    const auto document = readForWriting (file, missing);

                    if (entries != nullptr && (document != nullptr || missing))
                        moments.dropGone (*entries, document.get());

                    moments.write (file);
                    return true;
                });

            if (result == Run::saved && std::find (ok.begin(), ok.end(), true) != ok.end())
                moments.tellFailure (file);

            // A group whose write failed made nothing.
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                const std::lock_guard<std::mutex> scope (jobs[i].check->lock);
                jobs[i].check->made = result == Run::saved && ok[i];
            }

            return result;
        }

        // Saves that could not run at once, run on one thread of their own:
        // those of one file together, in the order they were asked for. Made
        // on first use, so it ends (after finishing what is queued) before the
        // statics it uses.
        class Writer
        {
        public:
            ~Writer()
            {
                finishQueued (exitWaitMs);

                {
                    const std::lock_guard<std::mutex> scope (lock);
                    stopping = true;
                }

                wake.notify_all();

                if (thread.joinable())
                    thread.join();
            }

            // Gives job its place in the order asked (and, for a save whose
            // entries are known, the earlier save of each entry this process
            // still has waiting).
            void enter (Save& job, bool linkEarlier = true)
            {
                if (job.check == nullptr)
                    job.check = std::make_shared<Check>();

                auto& check = *job.check;
                check.path = job.file.getFullPathName().toStdString();

                if (job.entries != nullptr && job.record != nullptr && ! check.checked)
                {
                    check.record = job.record;
                    check.takesFreePlace = job.takesFreePlace;
                    check.keys = job.entries->keysOf (*job.record);
                    check.accepted.assign ((size_t) check.keys.size(), {});
                    check.previous.assign ((size_t) check.keys.size(), nullptr);
                    check.left.assign ((size_t) check.keys.size(), Form());
                    check.checked = true;
                }
                else if (job.record != nullptr)
                {
                    check.record = job.record;
                }

                const std::lock_guard<std::mutex> scope (lock);
                check.order = nextOrder++;

                for (int k = 0; linkEarlier && k < check.keys.size(); ++k)
                {
                    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
                    {
                        if (it->second->path == check.path && it->second->keys.contains (check.keys[k]))
                        {
                            check.previous[(size_t) k] = it->second;
                            break;
                        }
                    }
                }

                entered[check.order] = job.check;
            }

            // True when job may run at once on the caller's thread: nothing is
            // queued and no other thread runs a save of its file. Otherwise it
            // is queued, behind every earlier save of its file.
            bool mayRunNow (Save& job, bool allowed)
            {
                const std::lock_guard<std::mutex> scope (lock);

                if (allowed && unfinished == 0 && briefRuns.count (job.check->path) == 0)
                {
                    briefRuns[job.check->path] = 1;
                    return true;
                }

                add (std::move (job));
                return false;
            }

            // After a run on the caller's thread; a job that found the lock
            // busy joins the queue in its place.
            void ranBriefly (const std::string& path, Save* busyJob)
            {
                {
                    const std::lock_guard<std::mutex> scope (lock);

                    if (--briefRuns[path] == 0)
                        briefRuns.erase (path);

                    if (busyJob != nullptr)
                        add (std::move (*busyJob));
                }

                wake.notify_all();
            }

            void leave (const Save& job)
            {
                const std::lock_guard<std::mutex> scope (lock);
                entered.erase (job.check->order);
            }

            void addTakenIn (std::vector<Save>& saves)
            {
                {
                    const std::lock_guard<std::mutex> scope (lock);

                    for (auto& save : saves)
                        add (std::move (save));
                }

                wake.notify_all();
            }

            juce::StringArray keysAfter (const Check& check)
            {
                const std::lock_guard<std::mutex> scope (lock);
                juce::StringArray keys;

                for (auto it = entered.upper_bound (check.order); it != entered.end(); ++it)
                    if (it->second->path == check.path)
                        keys.addArray (it->second->keys);

                return keys;
            }

            std::vector<std::shared_ptr<const juce::XmlElement>> recordsOf (const std::string& path)
            {
                const std::lock_guard<std::mutex> scope (lock);
                std::vector<std::shared_ptr<const juce::XmlElement>> records;

                for (const auto& [order, check] : entered)
                    if (check->path == path && check->record != nullptr)
                        records.push_back (check->record);

                return records;
            }

            bool isIdle (const std::string& path)
            {
                const std::lock_guard<std::mutex> scope (lock);
                return unfinished == 0 && briefRuns.count (path) == 0;
            }

            void waitUntilIdle()
            {
                std::unique_lock<std::mutex> scope (lock);
                idle.wait (scope, [this] { return unfinished == 0; });
            }

            void finishQueued (int boundMs)
            {
                {
                    const std::lock_guard<std::mutex> scope (lock);

                    if (unfinished == 0)
                        return;

                    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;

                    if (endings++ == 0 || (juce::int32) (end - endBy) < 0)
                        endBy = end;
                }

                waitUntilIdle();

                const std::lock_guard<std::mutex> scope (lock);
                --endings;
            }

        private:
            // How long one try waits for another process before the writer
            // looks at its queue again (new saves to take along, other files,
            // the end of the process).
            static constexpr int tryMs = 250;

            // In the order asked among the saves of one file (a group that
            // found its file busy goes back ahead of later ones of its own);
            // other files' saves keep their places.
            void add (Save&& job)
            {
                const auto& path = job.check->path;
                const auto order = job.check->order;
                auto place = std::find_if (jobs.begin(), jobs.end(), [&] (const Save& queued)
                                           { return queued.check->path == path && queued.check->order > order; });
                jobs.insert (place, std::move (job));
                ++unfinished;

                if (! thread.joinable())
                    thread = std::thread ([this] { run(); });

                wake.notify_one();
            }

            // The first queued job whose file no other thread is saving.
            std::deque<Save>::iterator nextReady()
            {
                return std::find_if (jobs.begin(), jobs.end(), [this] (const Save& job)
                                     { return briefRuns.count (job.check->path) == 0; });
            }

            std::vector<Save> takeFile (const std::string& path)
            {
                std::vector<Save> group;

                for (auto it = jobs.begin(); it != jobs.end();)
                {
                    if (it->check->path == path)
                    {
                        group.push_back (std::move (*it));
                        it = jobs.erase (it);
                    }
                    else
                    {
                        ++it;
                    }
                }

                return group;
            }

            void run()
            {
                for (;;)
                {
                    std::vector<Save> group;
                    int waitMs = tryMs;

                    {
                        std::unique_lock<std::mutex> scope (lock);
                        wake.wait (scope, [this] { return stopping || nextReady() != jobs.end(); });

                        if (nextReady() == jobs.end())
                            return;

                        group = takeFile (nextReady()->check->path);

                        if (endings > 0)
                            waitMs = juce::jlimit (0, tryMs, (int) (juce::int32) (endBy - juce::Time::getMillisecondCounter()));
                    }

                    std::vector<bool> ok;
                    std::vector<juce::String> reasons;
                    juce::String reason;
                    const auto result = runGroup (group, waitMs, ok, reasons, reason);

                    if (result == Run::busy)
                    {
                        std::unique_lock<std::mutex> scope (lock);

                        if (endings == 0 || ! timeIsUp())
                        {
                            for (auto& job : group)
                                add (std::move (job));

                            unfinished -= (int) group.size();
                            continue;
                        }

                        // Later saves of the file go with it, in order, into one kept file.
                        auto later = takeFile (group.front().check->path);
                        std::move (later.begin(), later.end(), std::back_inserter (group));
                        scope.unlock();
                        keepForLater (group);
                    }
                    else
                    {
                        for (size_t i = 0; i < group.size(); ++i)
                            finish (group[i], result == Run::saved && ok[i], result == Run::saved ? reasons[i] : reason);
                    }

                    for (const auto& job : group)
                        leave (job);

                    {
                        const std::lock_guard<std::mutex> scope (lock);
                        unfinished -= (int) group.size();
                    }

                    idle.notify_all();
                }
            }

            bool timeIsUp() const noexcept
            {
                return (juce::int32) (juce::Time::getMillisecondCounter() - endBy) >= 0;
            }

            std::mutex lock;
            std::condition_variable wake, idle;
            std::deque<Save> jobs;
            std::map<std::string, int> briefRuns;
            std::map<uint64_t, std::shared_ptr<Check>> entered; // asked and not yet finished
            int unfinished = 0; // queued or running on this thread
            int endings = 0;    // finishQueued calls under way
            juce::uint32 endBy = 0;
            bool stopping = false;
            std::thread thread;
        };

        Writer& writer()
        {
            // Statics are destroyed in the reverse order of their making, and
            // the writer finishes what is still queued when it goes: JUCE's
            // string pool, which every XML element uses, and the placement lock
            // must be made before it.
            juce::StringPool::getGlobalPool();
            getPlacementLock();
            static Writer w;
            return w;
        }

        juce::StringArray keysAskedAfter (const Check& check)
        {
            return writer().keysAfter (check);
        }

        // Its moment, its place in the order asked, and what each of its
        // entries holds now (read without the lock: a save under way
        // meanwhile is one asked at the same time).
        void noteAsked (Save& job)
        {
            if (job.check == nullptr)
                job.check = std::make_shared<Check>();

            job.check->asked = now();
            writer().enter (job);

            auto& check = *job.check;

            if (! check.checked || check.takesFreePlace || check.byBases)
                return;

            const auto document = SettingsFileReader::readShared (job.file);
            Moments moments;
            moments.load (job.file);
            check.baseMoments.clear();

            for (int k = 0; k < check.keys.size(); ++k)
            {
                const auto form = job.entries->formOf (document.get(), check.keys[k]);
                check.accepted[(size_t) k] = { form };
                check.baseMoments.push_back (moments.of (check.keys[k], form));
            }

            check.hasBases = true;
        }

        // Runs job on this thread, waiting at most briefWaitMs for another
        // process: whether it was saved (why not in reason), or nothing when
        // it went to the background writer.
        std::optional<bool> runBriefly (Save& job, juce::String& reason)
        {
            const auto path = job.check->path;

            if (! writer().mayRunNow (job, true))
                return std::nullopt;

            std::vector<Save> group;
            group.push_back (std::move (job));
            std::vector<bool> ok;
            std::vector<juce::String> reasons;
            const auto result = runGroup (group, briefWaitMs, ok, reasons, reason);

            if (result == Run::busy)
            {
                writer().ranBriefly (path, &group.front());
                return std::nullopt;
            }

            job = std::move (group.front());

            if (result == Run::saved)
                reason = reasons.front();

            writer().ranBriefly (path, nullptr);
            return result == Run::saved && ok.front();
        }
    }

    //==============================================================================
    Outcome save (Save job)
    {
        noteAsked (job);
        juce::String reason;
        const auto saved = runBriefly (job, reason);

        if (! saved.has_value())
            return Outcome::queued;

        finish (job, *saved, reason);
        writer().leave (job);
        return *saved ? Outcome::saved : Outcome::failed;
    }

    Outcome saveIfFree (const juce::File& file, const std::function<bool (juce::String& reason)>& run)
    {
        if (! writer().isIdle (file.getFullPathName().toStdString()))
            return Outcome::queued;

        const ScopedLock lock (file, 0);

        if (! lock.isHeld())
        {
            if (! lock.wasBusy() && lock.getReason().isNotEmpty())
                postNotice ("lock " + getLockFile (file).getFullPathName(),
                            "Settings and presets cannot be saved in \"" + file.getFullPathName() + "\": "
                                + lock.getReason() + ". Changes are kept only until this session ends; remove or "
                                                     "repair the lock file to save them again.");
            return lock.wasBusy() ? Outcome::queued : Outcome::failed;
        }

        juce::String reason;
        return run (reason) ? Outcome::saved : Outcome::failed;
    }

    bool saveWaiting (const juce::File& file, const std::function<bool (juce::String& reason)>& run,
                      std::shared_ptr<const juce::XmlElement> record, std::shared_ptr<const Entries> entries)
    {
        std::mutex doneLock;
        std::condition_variable doneSignal;
        std::optional<bool> result;

        Save job { file, {}, run, [&] (bool saved)
                   {
                       const std::lock_guard<std::mutex> scope (doneLock);
                       result = saved;
                       doneSignal.notify_all();
                   },
                   std::move (record), std::move (entries), nullptr, false, {} };

        noteAsked (job);
        juce::String reason;

        // Run here when nothing is queued; otherwise it goes in with the rest.
        if (const auto saved = runBriefly (job, reason))
        {
            // Tools are told by the result, not by a notice.
            if (job.check != nullptr && job.check->settled)
                job.check->settled (*saved ? Fate::made : Fate::failed);

            writer().leave (job);
            return *saved;
        }

        std::unique_lock<std::mutex> scope (doneLock);
        doneSignal.wait (scope, [&result] { return result.has_value(); });
        return *result;
    }

    void waitForQueuedSaves()
    {
        writer().waitUntilIdle();
    }

    void finishQueuedSaves()
    {
        writer().finishQueued (exitWaitMs);
    }

    std::vector<std::shared_ptr<const juce::XmlElement>> queuedRecords (const juce::File& file)
    {
        return writer().recordsOf (file.getFullPathName().toStdString());
    }

    void enqueueTakenIn (std::vector<Save>& saves)
    {
        // Another process's saves: none of this one's is their predecessor.
        for (auto& save : saves)
            writer().enter (save, false);

        writer().addTakenIn (saves);
    }
}
