/*
 * Tests ChannelRouter, which forms the signals a CompressorEngine works on from left and right for
 * each ChannelMode, and turns the engine's output back into left and right. A Rig pairs one engine
 * with a router bound to it and drives them in host blocks, calling beginBlock, setHostBypass,
 * process and endBlock in that order for each block. The tests check that each routing's decode
 * undoes its encode, and that with nothing compressed the output is the delayed input. They also
 * check that each routing matches the engine driven frame by frame, and that switching routings
 * mid-stream keeps the output continuous.
 */
#include "dsp/ChannelRouting.h"
#include "dsp/CompressorEngine.h"
#include "dsp/HalfBandPrototype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace vlk::dsp;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // Indexed by ChannelMode's value, as the tests cast loop indices to ChannelMode. The first six
    // are the stereo routings and the last is the single-channel bus.
    const char* const modeNames[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right", "single channel" };

    // Multiples of 1/1024 below 0.5: (l + r) / 2 and (l - r) / 2 and their sum and
    // difference are exact, so every routing's output can be compared bit for bit.
    std::vector<double> dyadicSignal (std::size_t n, unsigned seed)
    {
        std::vector<double> x (n);
        unsigned state = seed;
        for (std::size_t i = 0; i < n; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // state >> 23 keeps the top 9 bits, a value from 0 to 511, so each sample is one of
            // -256/1024 up to 255/1024.
            x[i] = static_cast<double> (static_cast<int> (state >> 23) - 256) / 1024.0;
        }
        return x;
    }

    std::vector<double> tone (std::size_t n, double rate, double frequency, double amplitude)
    {
        std::vector<double> x (n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = amplitude * std::sin (2.0 * pi * frequency * static_cast<double> (i) / rate);
        return x;
    }

    // One host block's routing and host bypass.
    struct Block
    {
        ChannelMode mode;
        bool bypassed;
    };

    struct Rig
    {
        // engine is declared before router, so it already exists when the router is bound to it.
        // The engine is prepared before the engine and the router are reset.
        Rig (double rate, int quality) :
            engine (std::make_unique<CompressorEngine> (halfBandPrototype().data())), router (*engine)
        {
            engine->prepare (rate, quality);
            engine->reset();
            router.reset();
        }

        void compress()
        {
            // Settings under which the tones used here are compressed, which the third test
            // confirms through its 0.05 check.
            engine->setThreshold (-30.0);
            engine->setKnee (1.0);
            engine->setRatioSlope (-0.75);
            engine->setAttackTime (1.0);
        }

        void passEverything()
        {
            engine->setThreshold (10.0); // far above the signal
            engine->setRatioSlope (-0.5);
        }

        // Runs left/right (right empty: a single-channel bus) through the router
        // in host blocks; blockOf (b) gives each block's routing.
        template <typename BlockOf>
        void render (std::vector<double>& left, std::vector<double>& right, std::size_t blockSize, BlockOf blockOf)
        {
            for (std::size_t start = 0, b = 0; start < left.size(); start += blockSize, ++b)
            {
                // The last block is cut to what is left.
                const int n = static_cast<int> (std::min (blockSize, left.size() - start));
                const Block block = blockOf (b);
                double* l = left.data() + start;
                // An empty right vector stands for a single-channel bus, which the router receives
                // as a null right pointer.
                double* r = right.empty() ? nullptr : right.data() + start;
                router.beginBlock (block.mode);
                engine->setHostBypass (block.bypassed);
                router.process (l, r, n);
                // endBlock is told whether this block was processed, the inverse of its bypass
                // flag.
                router.endBlock (l, r, n, ! block.bypassed);
            }
        }

        std::unique_ptr<CompressorEngine> engine;
        ChannelRouter router;
    };

    // What a routing outputs for (left, right) when nothing is compressed.
    std::pair<double, double> passedOutput (ChannelMode mode, double left, double right)
    {
        // Mono works on left only and outputs it on both channels; every other routing passes left
        // and right through when nothing is compressed.
        return mode == ChannelMode::mono ? std::make_pair (left, left) : std::make_pair (left, right);
    }
} // namespace

TEST (ChannelRouting, EveryStereoRoutingDecodesWhatItEncodes)
{
    // decode * encode is the identity, or the switch conversion would move
    // audio into another routing's form changed.
    for (int m = 0; m < 6; ++m)
    {
        SCOPED_TRACE (modeNames[m]);
        const auto& routing = channelRoutings[m];
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (routing.decode[r][0] * routing.encode[0][c] + routing.decode[r][1] * routing.encode[1][c],
                           r == c ? 1.0 : 0.0)
                    << r << c;
    }
}

TEST (ChannelRouting, EveryRoutingOutputsTheInputDelayedByTheLatency)
{
    // Bypassed (here while compressing hard), or processed with nothing to
    // compress: the output is the guarded input delayed by exactly the
    // latency, bit for bit, as each routing forms it.
    for (const double rate : { 44100.0, 96000.0 })
        for (int quality : { 0, 1 })
            for (int m = 0; m < channelModeCount; ++m)
                for (const bool bypassed : { false, true })
                {
                    const auto mode = static_cast<ChannelMode> (m);
                    SCOPED_TRACE (std::string (modeNames[m]) + ", " + std::to_string (rate) + ", quality "
                                  + std::to_string (quality) + (bypassed ? ", bypassed" : ", processed"));
                    // Each case gets a new Rig, so no state carries over between modes, rates or
                    // qualities.
                    Rig rig (rate, quality);
                    // Bypassed runs use hard compression settings, so a bypass that still
                    // compressed would show; processed runs keep the threshold far above the
                    // signal.
                    if (bypassed)
                        rig.compress();
                    else
                        rig.passEverything();

                    const bool single = mode == ChannelMode::singleChannel;
                    auto inL = dyadicSignal (900, 3u), inR = dyadicSignal (900, 5u);
                    // Out of range: these enter as silence.
                    inL[100] = std::numeric_limits<double>::infinity();
                    inR[200] = std::numeric_limits<double>::quiet_NaN();
                    inL[300] = -inputLimit;
                    if (single)
                        inR.clear();

                    auto l = inL, r = inR;
                    rig.render (l, r, 100, [&] (std::size_t)
                                { return Block { mode, bypassed }; });

                    // Before the latency the output must be exactly zero; after it, frame n must
                    // equal the guarded input at n - latency.
                    const auto latency = CompressorEngine::latencyForRate (rate);
                    for (std::size_t n = 0; n < l.size(); ++n)
                    {
                        const double x = n >= latency ? guardInput (inL[n - latency]) : 0.0;
                        const double y = n >= latency && ! single ? guardInput (inR[n - latency]) : 0.0;
                        const auto expected = passedOutput (mode, x, y);
                        ASSERT_EQ (l[n], expected.first) << n;
                        if (! single)
                        {
                            ASSERT_EQ (r[n], expected.second) << n;
                        }
                    }
                }
}

TEST (ChannelRouting, EachRoutingCompressesWhatItsTableSays)
{
    // The engine driven frame by frame with each routing's signals written
    // out by hand: the channel compressed, the one carried along, and how
    // the output is formed from them.
    struct Case
    {
        ChannelMode mode;
        bool stereo; // both channels compressed together
        // These are null for stereo, which the test drives through processStereoFrame instead.
        double (*processed) (double, double);
        double (*carried) (double, double);
        std::pair<double, double> (*output) (double processed, double carried);
    };
    // Sum compresses the mid and carries the side: l = 0.5 and r = 0.25 give mid 0.375 and side
    // 0.125, whose sum and difference give back 0.5 and 0.25. Diff swaps the roles, so its output
    // function receives the side first.
    const Case cases[] = {
        { ChannelMode::mono, false, [] (double l, double)
          { return l; },
          [] (double, double r)
          { return r; },
          [] (double p, double)
          { return std::make_pair (p, p); } },
        { ChannelMode::stereo, true, nullptr, nullptr, nullptr },
        { ChannelMode::sum, false, [] (double l, double r)
          { return (l + r) * 0.5; },
          [] (double l, double r)
          { return (l - r) * 0.5; },
          [] (double mid, double side)
          { return std::make_pair (mid + side, mid - side); } },
        { ChannelMode::diff, false, [] (double l, double r)
          { return (l - r) * 0.5; },
          [] (double l, double r)
          { return (l + r) * 0.5; },
          [] (double side, double mid)
          { return std::make_pair (mid + side, mid - side); } },
        { ChannelMode::left, false, [] (double l, double)
          { return l; },
          [] (double, double r)
          { return r; },
          [] (double p, double o)
          { return std::make_pair (p, o); } },
        { ChannelMode::right, false, [] (double, double r)
          { return r; },
          [] (double l, double)
          { return l; },
          [] (double p, double o)
          { return std::make_pair (o, p); } },
        { ChannelMode::singleChannel, false, [] (double l, double)
          { return l; },
          [] (double, double)
          { return 0.0; },
          [] (double p, double)
          { return std::make_pair (p, 0.0); } },
    };

    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (modeNames[static_cast<int> (c.mode)]) + ", " + std::to_string (rate));
            const bool single = c.mode == ChannelMode::singleChannel;
            const auto inL = tone (4000, rate, 440.0, 0.8), inR = tone (4000, rate, 660.0, 0.3);

            // Two identical rigs: routed goes through the router in blocks of 75, while direct is
            // fed by hand one frame at a time. Both carry the same latency, so the outputs are
            // compared frame for frame without shifting.
            Rig routed (rate, 1), direct (rate, 1);
            routed.compress();
            direct.compress();

            auto l = inL, r = single ? std::vector<double> {} : inR;
            routed.render (l, r, 75, [&] (std::size_t)
                           { return Block { c.mode, false }; });

            const auto latency = CompressorEngine::latencyForRate (rate);
            bool compressed = false;
            for (std::size_t n = 0; n < inL.size(); ++n)
            {
                double a, b;
                if (c.stereo)
                {
                    a = inL[n];
                    b = inR[n];
                    direct.engine->processStereoFrame (a, b);
                }
                else
                {
                    // gain receives the engine's gain for the frame; it is not checked here.
                    double gain = 0.0;
                    a = c.processed (inL[n], inR[n]);
                    b = c.carried (inL[n], inR[n]);
                    direct.engine->processMonoSample (a, b, &gain);
                    std::tie (a, b) = c.output (a, b);
                }
                ASSERT_EQ (l[n], a) << n;
                if (! single)
                {
                    ASSERT_EQ (r[n], b) << n;
                }
                // Without this check the test could pass with nothing compressed: after the
                // latency, some frame must differ from the uncompressed output by more than 0.05.
                if (n >= latency)
                {
                    const auto passed = passedOutput (c.mode, inL[n - latency], single ? 0.0 : inR[n - latency]);
                    compressed = compressed || std::abs (l[n] - passed.first) > 0.05
                                 || (! single && std::abs (r[n] - passed.second) > 0.05);
                }
            }
            EXPECT_TRUE (compressed);
        }
}

TEST (ChannelRouting, SwitchesConvertTheAudioInFlight)
{
    // Without compression every routing outputs the delayed input (the same
    // tone on both channels, so "Mono" too): across a switch between any two
    // routings, processed or bypassed, the output carries on as the delayed
    // input. Audio left in the old routing's form would be decoded wrongly
    // for a whole latency.
    for (const double rate : { 44100.0, 96000.0 })
        for (int quality : { 0, 1 })
            for (int from = 0; from < 6; ++from)
                for (int to = 0; to < 6; ++to)
                    for (const bool bypassed : { false, true })
                    {
                        if (from == to)
                            continue;
                        SCOPED_TRACE (std::string (modeNames[from]) + " to " + modeNames[to] + ", " + std::to_string (rate)
                                      + ", quality " + std::to_string (quality) + (bypassed ? ", bypassed" : ""));
                        Rig rig (rate, quality);
                        rig.passEverything();

                        // The same tone on both channels, so every routing, Mono included, passes
                        // it unchanged.
                        const auto in = tone (3000, rate, 1000.0, 0.3);
                        auto l = in, r = in;
                        // Switches every 4 blocks of 64, and at every switch the bypass toggles too.
                        rig.render (l, r, 64, [&] (std::size_t b)
                                    {
                            // Blocks 0-3 use from, 4-7 use to, 8-11 use from again and so on,
                            // about 11 switches over 3000 frames; when bypassed is set, only the
                            // to stretches are bypassed.
                            const bool second = (b / 4) % 2 == 1;
                            return Block { static_cast<ChannelMode> (second ? to : from), bypassed && second }; });

                        const auto latency = CompressorEngine::latencyForRate (rate);
                        double worst = 0.0;
                        // Starts at the latency, since the first frames hold silence. Unlike the
                        // pass-through test, the output is compared within 1e-6 rather than bit
                        // for bit.
                        for (std::size_t n = latency; n < in.size(); ++n)
                            worst = std::max ({ worst, std::abs (l[n] - in[n - latency]), std::abs (r[n] - in[n - latency]) });
                        EXPECT_LT (worst, 1.0e-6);
                    }
}
