/*
 * Checks the REAPER bridge against fake hosts. A plugin connects through the VST3 host object or
 * through the VST2 host callback, and the connection fills an API table of function pointers once.
 * The connected object then drives the transport and reads take or track names and the audio
 * state. The play head wrapper is checked forwarding a host play head's position and routing
 * transport calls to a ReaperExtensions object set on it. A second fixture drives the VST2
 * manufacturer-specific handler against three parameters. The fake functions record into the
 * shared world, which ReaperFixture resets before each test.
 */
#include "ReaperTestSupport.h"

#include "core/parameters/BooleanParameter.h"
#include "core/parameters/DiscreteParameter.h"
#include "core/parameters/ParamList.h"

#include <atomic>
#include <climits>
#include <thread>

using namespace ReaperTest;

namespace
{
    // An empty subclass, so these tests run under their own suite name with ReaperFixture's world
    // reset and table.
    class ReaperExtensionsTest : public ReaperFixture
    {
    };

    // A host play head that answers a fixed time.
    class FixedPlayHead : public juce::AudioPlayHead
    {
    public:
        explicit FixedPlayHead (double seconds) :
            time (seconds) {}

        // Sets only the time, so the tests read nothing but getTimeInSeconds from the answer.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSeconds (time);
            return info;
        }

        double time;
    };
}

TEST_F (ReaperExtensionsTest, HostInterfaceIdentifierHasTheVst3ByteOrder)
{
    // 79655E36-77EE4267-A573FEF7-4912C27C; VST3 identifiers off Windows keep
    // each 32-bit word most significant byte first.
    const unsigned char expected[16] = { 0x79, 0x65, 0x5E, 0x36, 0x77, 0xEE, 0x42, 0x67,
                                         0xA5, 0x73, 0xFE, 0xF7, 0x49, 0x12, 0xC2, 0x7C };
    // Compares all 16 bytes, so any word stored in the other byte order fails.
    EXPECT_EQ (std::memcmp (juce::reaperHostApplicationIid, expected, 16), 0);
}

TEST_F (ReaperExtensionsTest, Vst3ConnectsOnlyToAHostWithReapersInterfaceAndApi)
{
    struct Case
    {
        const char* name;
        bool offersReaper;
        Api api;
        bool connects;
    };

    // The last case shows that the transport functions are optional for connecting while
    // GetCursorPosition is required.
    const std::vector<Case> cases {
        { "REAPER", true, fullApi(), true },
        { "another host", false, fullApi(), false },
        { "REAPER without GetCursorPosition", true, without (fullApi(), { "GetCursorPosition" }), false },
        { "REAPER without transport", true, without (fullApi(), { "OnPlayButton", "CSurf_GoStart" }), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh table for each case: a table filled by an earlier case would let this host's
        // lookups be skipped.
        juce::ReaperExtensions::ApiTable freshTable;
        FakeVst3Host host (c.api, c.offersReaper);

        {
            auto connected = juce::ReaperExtensions::connectVst3 (&host, freshTable);
            EXPECT_EQ (connected != nullptr, c.connects);
            EXPECT_EQ (host.references, c.connects ? 2 : 1); // the holder keeps one reference
        }

        // Every reference taken was given back.
        EXPECT_EQ (host.references, 1);
        // The table loads whenever the interface was found, even when a missing function refuses
        // the connection, as in the case without GetCursorPosition.
        EXPECT_EQ (freshTable.isLoaded(), c.offersReaper);
    }

    // A null host is refused, and the fixture's table stays unloaded.
    EXPECT_EQ (juce::ReaperExtensions::connectVst3 (nullptr, table), nullptr);
    EXPECT_FALSE (table.isLoaded());
}

TEST_F (ReaperExtensionsTest, TableIsFilledOnceByTheFirstConnection)
{
    FakeVst3Host first (fullApi());
    FakeVst3Host second (without (fullApi(), { "OnPlayButton" }));

    auto a = connect (first);
    const int lookups = first.lookups;
    // The first connection fills the table, with at least one lookup for each function the
    // framework uses.
    EXPECT_GE (lookups, 10);

    auto b = connect (second);
    ASSERT_NE (b, nullptr);
    // The second host is never asked, because it reuses the filled table; that is why OnPlayButton
    // is present although this host lacks it.
    EXPECT_EQ (second.lookups, 0);
    EXPECT_NE (b->getApi().OnPlayButton, nullptr);

    // Connections from many threads at once fill it once, and complete.
    juce::ReaperExtensions::ApiTable shared;
    FakeVst3Host host (fullApi());
    host.references = 1000;
    std::vector<std::thread> threads;
    std::atomic<int> connected { 0 };

    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&]
                              {
            // Counts only connections whose table already carries SetEditCurPos, so a thread
            // handed a half-filled table would lower the count.
            if (auto r = juce::ReaperExtensions::connectVst3 (&host, shared))
                if (r->getApi().SetEditCurPos != nullptr)
                    ++connected; });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (connected.load(), 8);
    // The shared host saw exactly as many lookups as one full fill of the first host, so only one
    // thread filled the table.
    EXPECT_EQ (host.lookups, lookups);
}

TEST_F (ReaperExtensionsTest, Vst2ConnectsThroughTheHostCallbackUnderReaperOnly)
{
    // FakeVst2Host is static, so its function map is set here before any connection.
    FakeVst2Host::api = fullApi();
    int effect = 0;
    auto* callback = reinterpret_cast<void*> (&FakeVst2Host::callback);

    // The flag says whether the host is REAPER; when it is false nothing is looked up and the
    // table stays unloaded.
    EXPECT_EQ (juce::ReaperExtensions::connectVst2 (callback, &effect, false, table), nullptr);
    EXPECT_FALSE (table.isLoaded());
    // A null callback is refused even under REAPER.
    EXPECT_EQ (juce::ReaperExtensions::connectVst2 (nullptr, &effect, true, table), nullptr);

    auto reaper = juce::ReaperExtensions::connectVst2 (callback, &effect, true, table);
    ASSERT_NE (reaper, nullptr);
    EXPECT_EQ (FakeVst2Host::effectSeen, nullptr); // functions are asked for without the effect

    // Per the fake callback, kind 1 gives the track and kind 2 the take.
    EXPECT_EQ (reaper->getParent (1), &trackObject);
    EXPECT_EQ (FakeVst2Host::effectSeen, &effect); // parents with it
    EXPECT_EQ (reaper->getParent (2), &takeObject);

    // The name comes through GetTakeName, which was fetched via the callback.
    world.takeName = "Vox";
    EXPECT_EQ (reaper->getTakeOrTrackName(), "Vox");
}

TEST_F (ReaperExtensionsTest, TransportNeedsEveryFunctionItUses)
{
    struct Case
    {
        const char* name;
        Api api;
        bool play, record, rewind, locate;
    };

    // Each case removes one function, and only the operation that needs it fails; for example,
    // without OnStopButton transportPlay is refused in both directions.
    const std::vector<Case> cases {
        { "all there", fullApi(), true, true, true, true },
        { "no stop button", without (fullApi(), { "OnStopButton" }), false, true, true, true },
        { "no surface record", without (fullApi(), { "CSurf_OnRecord" }), true, false, true, true },
        { "no go-start", without (fullApi(), { "CSurf_GoStart" }), true, true, false, true },
        { "no edit cursor", without (fullApi(), { "SetEditCurPos" }), true, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset each case, because the counters below must start at zero.
        world = World();
        juce::ReaperExtensions::ApiTable freshTable;
        FakeVst3Host host (c.api);
        auto reaper = juce::ReaperExtensions::connectVst3 (&host, freshTable);
        ASSERT_NE (reaper, nullptr);

        // Both directions report the same outcome, so a missing function also refuses the
        // direction that would not call it.
        EXPECT_EQ (reaper->transportPlay (true), c.play);
        EXPECT_EQ (reaper->transportPlay (false), c.play);
        EXPECT_EQ (reaper->transportRecord (true), c.record);
        EXPECT_EQ (reaper->transportRecord (false), c.record);
        EXPECT_EQ (reaper->transportRewind(), c.rewind);
        EXPECT_EQ (reaper->transportLocate (12.25), c.locate);

        // Exactly one call each: a refused operation makes no partial call, so without
        // OnStopButton world.play stays 0.
        EXPECT_EQ (world.play, c.play ? 1 : 0);
        EXPECT_EQ (world.stop, c.play ? 1 : 0);
        EXPECT_EQ (world.record, c.record ? 1 : 0);
        EXPECT_EQ (world.surfaceStop, c.record ? 1 : 0);
        EXPECT_EQ (world.goStart, c.rewind ? 1 : 0);

        if (c.locate)
        {
            // 12.25 reaches SetEditCurPos unchanged, with the view moved and playback seeking.
            EXPECT_EQ (world.locateTime, 12.25);
            EXPECT_TRUE (world.locateMoveView);
            EXPECT_TRUE (world.locateSeek);
        }
    }
}

TEST_F (ReaperExtensionsTest, TakeNameFirstThenTrackNameDecodedAsUtf8)
{
    struct Case
    {
        const char* name;
        std::string take, track;
        bool takeParent, trackAnswers;
        Api api;
        juce::String expected;
    };

    // The take name is used only when it is non-empty and both a take parent and GetTakeName
    // exist; otherwise the track's name is read. A track call that returns false gives an empty
    // name.
    const std::vector<Case> cases {
        { "take", "Vox", "Drums", true, true, fullApi(), "Vox" },
        { "empty take: the track", "", "Drums", true, true, fullApi(), "Drums" },
        { "no take: the track", "Vox", "Drums", false, true, fullApi(), "Drums" },
        { "no take function", "Vox", "Drums", true, true, without (fullApi(), { "GetTakeName" }), "Drums" },
        { "track says no", "", "Drums", true, false, fullApi(), "" },
        { "nothing at all", "", "", true, true, without (fullApi(), { "GetTakeName", "GetSetMediaTrackInfo_String" }), "" },
        { "UTF-8", "Caf\xc3\xa9 \xe2\x99\xaa", "", true, true, fullApi(), juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x99\xaa") },
        { "broken UTF-8", "a\xc3", "", true, true, fullApi(), juce::CharPointer_UTF8 ("a\xef\xbf\xbd") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        world = World();
        world.takeName = c.take;
        world.trackName = c.track;
        world.trackAnswers = c.trackAnswers;

        juce::ReaperExtensions::ApiTable freshTable;
        FakeVst3Host host (c.api);

        // With no take parent, the name must come from the track.
        if (! c.takeParent)
            host.take = nullptr;

        auto reaper = juce::ReaperExtensions::connectVst3 (&host, freshTable);
        ASSERT_NE (reaper, nullptr);
        EXPECT_EQ (reaper->getTakeOrTrackName(), c.expected);

        // Checked only when the track was asked; cases answered by the take never call it.
        if (world.askedTrack != nullptr)
        {
            EXPECT_EQ (world.askedTrack, &trackObject);
            EXPECT_EQ (world.askedAttribute, "P_NAME");
        }
    }

    // A track name that fills REAPER's whole buffer without a terminator is
    // read up to the buffer's end and no further.
    world = World();
    world.fillTrackBuffer = true;
    FakeVst3Host host (fullApi());
    host.take = nullptr;
    auto reaper = connect (host);
    // 2048 characters, the fake's fill size: the read stops at the buffer's end.
    EXPECT_EQ (reaper->getTakeOrTrackName(), juce::String::repeatedString ("a", 2048));
}

TEST_F (ReaperExtensionsTest, AudioRunningComesFromReaperWhenItCanTell)
{
    FakeVst3Host host (fullApi());
    auto reaper = connect (host);
    world.audioRunning = 0;
    // In these cases 0 from Audio_IsRunning maps to false and 1 to true.
    EXPECT_EQ (reaper->isAudioRunning(), std::optional<bool> (false));
    world.audioRunning = 1;
    EXPECT_EQ (reaper->isAudioRunning(), std::optional<bool> (true));

    juce::ReaperExtensions::ApiTable freshTable;
    FakeVst3Host other (without (fullApi(), { "Audio_IsRunning" }));
    // A fresh table, so the missing function is really looked up and found absent; the connection
    // still succeeds.
    auto without = juce::ReaperExtensions::connectVst3 (&other, freshTable);
    EXPECT_EQ (without->isAudioRunning(), std::nullopt);
}

//==============================================================================
TEST_F (ReaperExtensionsTest, PlayHeadForwardsTheHostPositionAndControlsReaper)
{
    VelkorinAudioPlayHead playHead;
    // Two hosts answering 3.5 and 7.0 seconds, so the test can tell which one is forwarded.
    FixedPlayHead host (3.5), other (7.0);

    // Without a host play head: nothing installed, no position.
    EXPECT_EQ (playHead.wrap (nullptr), nullptr);
    // With no host play head installed, getPosition is empty.
    EXPECT_FALSE (playHead.getPosition().hasValue());

    EXPECT_EQ (playHead.wrap (&host), &playHead);
    ASSERT_TRUE (playHead.getPosition().hasValue());
    EXPECT_EQ (*playHead.getPosition()->getTimeInSeconds(), 3.5);

    // A second host play head replaces the first; the wrapper stays.
    EXPECT_EQ (playHead.wrap (&other), &playHead);
    EXPECT_EQ (*playHead.getPosition()->getTimeInSeconds(), 7.0);

    // Handed back to itself, it keeps forwarding to the host.
    EXPECT_EQ (playHead.wrap (&playHead), &playHead);
    // Wrapping itself must not replace the host with the wrapper, which would make getPosition
    // call itself.
    EXPECT_EQ (playHead.getHostPlayHead(), &other);
    EXPECT_EQ (*playHead.getPosition()->getTimeInSeconds(), 7.0);

    // Without REAPER the transport does nothing.
    EXPECT_FALSE (playHead.canControlTransport());
    playHead.transportPlay (true);
    playHead.transportRecord (true);
    playHead.transportRewind();
    playHead.transportLocate (1.0);
    // No fake function ran: the counters stay at zero and locateTime keeps its -1 default.
    EXPECT_EQ (world.play + world.record + world.goStart, 0);
    EXPECT_EQ (world.locateTime, -1.0);

    FakeVst3Host reaperHost (fullApi());
    auto reaper = connect (reaperHost);
    // A raw pointer: the test keeps ownership of reaper and detaches it at the end.
    playHead.setReaperExtensions (reaper.get());
    EXPECT_TRUE (playHead.canControlTransport());

    playHead.transportPlay (true);
    playHead.transportPlay (false);
    playHead.transportRecord (true);
    playHead.transportRecord (false);
    playHead.transportRewind();
    playHead.transportLocate (2.5);
    EXPECT_EQ (world.play, 1);
    EXPECT_EQ (world.stop, 1);
    EXPECT_EQ (world.record, 1);
    EXPECT_EQ (world.surfaceStop, 1);
    EXPECT_EQ (world.goStart, 1);
    EXPECT_EQ (world.locateTime, 2.5);

    // Detaching returns the play head to the state without REAPER.
    playHead.setReaperExtensions (nullptr);
    EXPECT_FALSE (playHead.canControlTransport());
}

//==============================================================================
namespace
{
    // Drives handleVstManufacturerSpecific with three parameters: a continuous level, a three-step
    // mode and an on/off switch.
    class ReaperManufacturerSpecificTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Level runs from -60 to 0 dB, so -30 normalises to 0.5.
            parameters.setParameter (0, new Parameter ("levelParam", "Level", "dB", 1, "", -60.0, 0.0, 0.0, 0));
            // Three named steps; the "mid" case below shows the texts are matched ignoring case.
            parameters.setParameter (1, new DiscreteParameter ("modeParam", "Mode", "", 0, 2, 0, "Low|Mid|High", 0));
            parameters.setParameter (2, new BooleanParameter ("onParam", "On", "Off|On", 0));
        }

        // Passes 0.0f as the float argument on every call.
        juce::pointer_sized_int ask (juce::int32 index, juce::pointer_sized_int value, void* ptr)
        {
            return juce::ReaperExtensions::handleVstManufacturerSpecific (parameters, index, value, ptr, 0.0f);
        }

        ParamList parameters { 3 };
    };
}

TEST_F (ReaperManufacturerSpecificTest, SteppedQueryAnswersForSteppedParametersOnly)
{
    struct Case
    {
        juce::pointer_sized_int value;
        juce::pointer_sized_int expected;
    };
    // The value picks the parameter. Only 1 (mode) and 2 (switch) are stepped, so they answer
    // 0xBEEF; the level and the out-of-range indices answer 0.
    const std::vector<Case> cases {
        { 0, 0 }, { 1, 0xBEEF }, { 2, 0xBEEF }, { 3, 0 }, { -1, 0 }, { (juce::pointer_sized_int) 1 << 32 | 1, 0 }, // not index 1 after truncation
    };

    for (const auto& c : cases)
        EXPECT_EQ (ask (8, c.value, nullptr), c.expected) << "value " << (long long) c.value;

    // A different index asking about the same stepped parameter answers 0.
    EXPECT_EQ (ask (9, 1, nullptr), 0);
}

TEST_F (ReaperManufacturerSpecificTest, TextQueryWritesTheNormalisedValue)
{
    struct Case
    {
        juce::pointer_sized_int parameter;
        const char* text;
        const char* answer;
    };

    // The buffer's text is parsed by the parameter and replaced with its normalised value to six
    // decimals: -30 dB gives 0.5, and "mid", step 1 of 0..2, gives 0.5. Unparsable or empty text
    // leaves an empty string, while the call still answers 0xBEEF.
    const std::vector<Case> cases {
        { 0, "-30", "0.500000" },
        { 0, "0", "1.000000" },
        { 1, "mid", "0.500000" },
        { 1, "High", "1.000000" },
        { 2, "On", "1.000000" },
        { 0, "loud", "" },
        { 0, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Zeroed, because the handler writes its answer back into the same buffer.
        char buffer[256] = {};
        std::strcpy (buffer, c.text);
        EXPECT_EQ (ask (27, c.parameter, buffer), 0xBEEF);
        EXPECT_STREQ (buffer, c.answer);
    }

    // A null buffer still answers 0xBEEF.
    EXPECT_EQ (ask (27, 0, nullptr), 0xBEEF);

    // A text that fills the whole buffer without a terminator is read up to
    // the buffer's size and no further.
    std::unique_ptr<char[]> full (new char[juce::ReaperExtensions::parameterTextBufferSize]);
    std::memset (full.get(), '5', juce::ReaperExtensions::parameterTextBufferSize);
    EXPECT_EQ (ask (27, 0, full.get()), 0xBEEF);
    // A length below the size shows that a terminator was written inside the buffer.
    EXPECT_LT (std::strlen (full.get()), juce::ReaperExtensions::parameterTextBufferSize);
}
