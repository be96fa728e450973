/*
 * Exercises InstanceRegistry, which gives each live instance a display name that no other member
 * shares. Members are named with setInstanceName and then joined with add, as a processor's
 * constructor does, and add resolves clashes between names picked before joining. Tests cover
 * automatic names with the smallest free number, rename rules for taken names, the limit when all
 * numbers are used, and a cleanup run under the lock when the last member leaves. They also cover
 * walking members under a recursive lock and taking a name from the host; every test removes its
 * members before it ends.
 */
#include "ReaperTestSupport.h"

#include "core/processor/InstanceRegistry.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace ReaperTest;

namespace
{
    using Member = InstanceRegistry::Member;

    class InstanceRegistryTest : public ReaperFixture
    {
    protected:
        // What a processor's constructor does: name itself, then join.
        std::unique_ptr<Member> construct()
        {
            // An empty name with makeUnique set asks for an automatic name: the product name plus
            // the smallest free number.
            auto m = std::make_unique<Member>();
            registry.setInstanceName (*m, {}, true);
            registry.add (*m);
            return m;
        }

        juce::String nameOf (const Member& m) const { return registry.getInstanceName (m); }

        // A registry owned by the fixture, separate from the process-wide one, so numbering starts
        // at (1) in every test.
        InstanceRegistry registry { "VLK Brisemont" };
    };
}

TEST_F (InstanceRegistryTest, AutomaticNamesTakeTheSmallestFreeNumber)
{
    auto first = construct();
    auto second = construct();
    EXPECT_EQ (nameOf (*first), "VLK Brisemont (1)");
    EXPECT_EQ (nameOf (*second), "VLK Brisemont (2)");
    EXPECT_TRUE (registry.isInstanceNameDefault (*first));

    registry.remove (*first);
    first.reset();
    auto third = construct();
    // Removing the first member frees number 1, which the next automatic name reuses instead of
    // taking 3.
    EXPECT_EQ (nameOf (*third), "VLK Brisemont (1)");

    // Two names of 17 characters and one separator give 35.
    EXPECT_EQ (registry.getInstanceNames().joinIntoString ("|").length(), 35);
    EXPECT_EQ (registry.getNumMembers(), 2);
}

TEST_F (InstanceRegistryTest, NamesPickedBeforeJoiningStayUnique)
{
    // Two processors constructed at the same moment on two threads both name
    // themselves before either has joined.
    Member a, b;
    registry.setInstanceName (a, {}, true);
    registry.setInstanceName (b, {}, true);
    // Neither is a member yet, so both see number 1 as free and get the same name.
    EXPECT_EQ (nameOf (a), nameOf (b));

    registry.add (a);
    registry.add (b);
    // Joining checks the name again: b, added second, moves to the next free number and stays
    // automatic.
    EXPECT_NE (nameOf (a), nameOf (b));
    EXPECT_EQ (nameOf (b), "VLK Brisemont (2)");
    EXPECT_TRUE (registry.isInstanceNameDefault (b));

    // And under real contention.
    std::vector<std::unique_ptr<Member>> members (64);
    std::vector<std::thread> threads;

    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&, t]
                              {
            for (int i = 0; i < 8; ++i)
                members[(size_t) (t * 8 + i)] = construct(); });

    for (auto& t : threads)
        t.join();

    auto names = registry.getInstanceNames();
    // 64 threaded members plus a and b; removing duplicates still leaves 66, so every name is
    // distinct.
    EXPECT_EQ (names.size(), 66);
    names.removeDuplicates (false);
    EXPECT_EQ (names.size(), 66);

    for (auto& m : members)
        registry.remove (*m);

    registry.remove (a);
    registry.remove (b);
}

TEST_F (InstanceRegistryTest, SetInstanceNameCases)
{
    // The member starts as "Start", a name the user gave.
    struct Case
    {
        const char* name;
        std::vector<const char*> others; // names of the other live members
        const char* requested;
        // True forces a numbered suffix even on a free name.
        bool makeUnique;
        const char* expected;
        bool isDefault;
    };

    // A taken name ending in a space and decimal digits is renumbered from the text before the
    // last space with the smallest free (n); any other taken name is refused and the member keeps
    // Start. For example, with Kick 2 and Kick (1) taken, Kick 2 becomes Kick (2).
    const std::vector<Case> cases {
        { "free name is taken as given", { "Bass" }, "Kick", false, "Kick", false },
        { "own name again", { "Bass" }, "Start", false, "Start", false },
        { "taken name ending in a number", { "Kick 2" }, "Kick 2", false, "Kick (1)", false },
        { "the smallest free number", { "Kick 2", "Kick (1)" }, "Kick 2", false, "Kick (2)", false },
        { "last space decides", { "Big Kick 2" }, "Big Kick 2", false, "Big Kick (1)", false },
        { "taken name without a number", { "Kick" }, "Kick", false, "Start", false },
        { "taken name with a number, no space", { "Kick2" }, "Kick2", false, "Start", false },
        { "taken automatic name", { "VLK Brisemont (2)" }, "VLK Brisemont (2)", false, "Start", false },
        { "a digit that is not 0-9", { "Kick Ù£" }, "Kick Ù£", false, "Start", false },
        { "names compare case-sensitively", { "kick" }, "Kick", false, "Kick", false },
        { "empty name nobody else has", { "Bass" }, "", false, "", false },
        { "unique from a name: always a suffix", {}, "Snare", true, "Snare (1)", false },
        { "unique from nothing is automatic", { "VLK Brisemont (1)" }, "", true, "VLK Brisemont (2)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InstanceRegistry local ("VLK Brisemont");
        std::vector<std::unique_ptr<Member>> others;

        for (auto* name : c.others)
        {
            others.push_back (std::make_unique<Member>());
            // Others are named with makeUnique false, so they keep the given text exactly.
            local.setInstanceName (*others.back(), juce::CharPointer_UTF8 (name), false);
            local.add (*others.back());
        }

        Member m;
        local.setInstanceName (m, "Start", false);
        local.add (m);
        // The rename happens while m is a member, and its own current name does not count as
        // taken.
        local.setInstanceName (m, juce::CharPointer_UTF8 (c.requested), c.makeUnique);

        EXPECT_EQ (local.getInstanceName (m), juce::String (juce::CharPointer_UTF8 (c.expected)));
        EXPECT_EQ (local.isInstanceNameDefault (m), c.isDefault);

        // Every member is removed before the local registry and the members go out of scope.
        local.remove (m);

        for (auto& o : others)
            local.remove (*o);
    }
}

TEST_F (InstanceRegistryTest, AllNumbersTakenChangesNothing)
{
    std::vector<std::unique_ptr<Member>> members;

    for (int n = 1; n <= 999; ++n)
    {
        members.push_back (std::make_unique<Member>());
        // Fills numbers 1 to 999 of the automatic pattern.
        registry.setInstanceName (*members.back(), "VLK Brisemont (" + juce::String (n) + ")", false);
        registry.add (*members.back());
    }

    members.push_back (std::make_unique<Member>());
    // A taken name whose base is the product name, so renumbering it would need the same exhausted
    // numbers.
    registry.setInstanceName (*members.back(), "VLK Brisemont 5", false);
    registry.add (*members.back());

    Member late;
    registry.setInstanceName (late, {}, true);
    // With every number from 1 to 999 in use, the automatic name comes out empty yet still counts
    // as default.
    EXPECT_EQ (nameOf (late), "");
    EXPECT_TRUE (registry.isInstanceNameDefault (late));

    registry.setInstanceName (late, "Snare", false);
    registry.setInstanceName (late, "VLK Brisemont 5", false); // taken, and its base has no number left
    // The refused rename keeps the previous name, Snare.
    EXPECT_EQ (nameOf (late), "Snare");

    for (auto& m : members)
        registry.remove (*m);
}

TEST_F (InstanceRegistryTest, LastOneOutRunsTheCleanupUnderTheLock)
{
    auto a = construct();
    auto b = construct();
    int cleanups = 0;
    bool locked = false;

    // Probes the lock from another thread: tryEnter fails while remove holds the lock, and a
    // successful probe releases it at once.
    const auto cleanup = [&]
    {
        ++cleanups;
        // Another thread cannot take the lock while the cleanup runs.
        std::thread other ([&]
                           { locked = ! registry.getLock().tryEnter(); if (! locked) registry.getLock().exit(); });
        other.join();
    };

    // a leaves while b remains, so no cleanup runs.
    registry.remove (*a, cleanup);
    EXPECT_EQ (cleanups, 0);
    registry.remove (*b, cleanup);
    EXPECT_EQ (cleanups, 1);
    EXPECT_TRUE (locked);

    // Removing a non-member changes nothing and does not run the cleanup again.
    registry.remove (*b, cleanup); // not a member any more
    EXPECT_EQ (cleanups, 1);
}

TEST_F (InstanceRegistryTest, WalkVisitsEveryMemberHoldingTheLock)
{
    auto a = construct();
    auto b = construct();
    auto c = construct();
    registry.setInstanceName (*b, "Bass", false);

    juce::StringArray seen;
    // The callback reads and renames each member while forEachMember holds the lock, which works
    // only because the same thread can enter the lock again.
    registry.forEachMember ([&] (Member& m)
                            {
        seen.add (registry.getInstanceName (m));   // the lock is recursive
        registry.setInstanceName (m, registry.getInstanceName (m) + " x", false); });

    seen.sort (false);
    // c got (3) because b held (2) when c was constructed; the names are read before the rename
    // appends x.
    EXPECT_EQ (seen.joinIntoString (","), "Bass,VLK Brisemont (1),VLK Brisemont (3)");
    EXPECT_TRUE (registry.isNameTaken ("Bass x"));
    // Passing b excludes b's own name, so only another member named Bass x would count.
    EXPECT_FALSE (registry.isNameTaken ("Bass x", b.get()));
    EXPECT_TRUE (registry.contains (*a));

    for (auto* m : { a.get(), b.get(), c.get() })
        registry.remove (*m);

    EXPECT_FALSE (registry.contains (*a));
}

TEST_F (InstanceRegistryTest, HostNamesTheInstanceOnceWhileItsNameIsAutomatic)
{
    // The fake host exposes the full API, so connect returns a usable handle; world holds the
    // track and take names it reports.
    FakeVst3Host host (fullApi());
    auto reaper = connect (host);
    ASSERT_NE (reaper, nullptr);

    auto other = construct();
    // Occupies (1) for the take name Vox, so the next instance must take (2).
    registry.setInstanceName (*other, "VLK Brisemont \"Vox\" (1)", false);

    auto m = construct();
    world.takeName = "Vox";
    registry.nameInstanceFromHost (*m, reaper.get());
    // The host name is quoted after the product name and numbered like an automatic name, and the
    // result no longer counts as default.
    EXPECT_EQ (nameOf (*m), "VLK Brisemont \"Vox\" (2)");
    EXPECT_FALSE (registry.isInstanceNameDefault (*m));

    // Taken once: a later rename of the take does not follow.
    world.takeName = "Lead";
    registry.nameInstanceFromHost (*m, reaper.get());
    EXPECT_EQ (nameOf (*m), "VLK Brisemont \"Vox\" (2)");

    // A track without a take, with a non-ASCII name.
    auto onTrack = construct();
    world.takeName.clear();
    world.trackName = "Dr\xc3\xbcms";
    // With no take name, the track name is used, and its UTF-8 text is kept intact.
    registry.nameInstanceFromHost (*onTrack, reaper.get());
    EXPECT_EQ (nameOf (*onTrack), juce::String (juce::CharPointer_UTF8 ("VLK Brisemont \"Dr\xc3\xbcms\" (1)")));

    // Renamed by the user, or without REAPER, or without a host name: unchanged.
    auto renamed = construct();
    registry.setInstanceName (*renamed, "Mine", false);
    registry.nameInstanceFromHost (*renamed, reaper.get());
    EXPECT_EQ (nameOf (*renamed), "Mine");

    auto plain = construct();
    const auto before = nameOf (*plain);
    // No host handle, then a host with neither name: both leave the automatic name in place.
    registry.nameInstanceFromHost (*plain, nullptr);
    world.trackName.clear();
    registry.nameInstanceFromHost (*plain, reaper.get());
    EXPECT_EQ (nameOf (*plain), before);
    EXPECT_TRUE (registry.isInstanceNameDefault (*plain));

    for (auto* x : { other.get(), m.get(), onTrack.get(), renamed.get(), plain.get() })
        registry.remove (*x);
}

TEST_F (InstanceRegistryTest, ProcessRegistryUsesTheProductName)
{
    // The process-wide registry is created with the product name.
    EXPECT_EQ (InstanceRegistry::getProcessRegistry().getProductName(), "VLK Brisemont");
}
