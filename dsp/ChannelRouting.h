#pragma once

#include <cmath>

namespace vlk::dsp
{

class CompressorEngine;

// The channel modes, in the order of the "Mode" parameter, and the loop of a
// single-channel bus.
enum class ChannelMode : int
{
    mono = 0,
    stereo,
    sum,
    diff,
    left,
    right,
    singleChannel
};

constexpr int channelModeCount = 7;

// How a routing keeps a stereo signal in the engine's two-channel lines:
// stored (a, b) = encode * (left, right), (left, right) = decode * (a, b),
// and the routing's output is output * (a, b) once a is processed. With
// bothProcessed the engine's stereo operations run and both channels carry
// a delta; otherwise the single-channel ones, with a delta on a only.
struct ChannelRouting
{
    double encode[2][2];
    double decode[2][2];
    bool bothProcessed;
    double output[2][2];
};

// Every routing, indexed by ChannelMode. "Mono" outputs the left channel on
// both sides; it carries the right one along unused, so that a switch away
// from it still finds the right channel's audio in flight.
inline constexpr ChannelRouting channelRoutings[channelModeCount] = {
    { { { 1.0, 0.0 }, { 0.0, 1.0 } }, { { 1.0, 0.0 }, { 0.0, 1.0 } }, false, { { 1.0, 0.0 }, { 1.0, 0.0 } } },
    { { { 1.0, 0.0 }, { 0.0, 1.0 } }, { { 1.0, 0.0 }, { 0.0, 1.0 } }, true, { { 1.0, 0.0 }, { 0.0, 1.0 } } },
    { { { 0.5, 0.5 }, { 0.5, -0.5 } }, { { 1.0, 1.0 }, { 1.0, -1.0 } }, false, { { 1.0, 1.0 }, { 1.0, -1.0 } } },
    { { { 0.5, -0.5 }, { 0.5, 0.5 } }, { { 1.0, 1.0 }, { -1.0, 1.0 } }, false, { { 1.0, 1.0 }, { -1.0, 1.0 } } },
    { { { 1.0, 0.0 }, { 0.0, 1.0 } }, { { 1.0, 0.0 }, { 0.0, 1.0 } }, false, { { 1.0, 0.0 }, { 0.0, 1.0 } } },
    { { { 0.0, 1.0 }, { 1.0, 0.0 } }, { { 0.0, 1.0 }, { 1.0, 0.0 } }, false, { { 0.0, 1.0 }, { 1.0, 0.0 } } },
    { { { 1.0, 0.0 }, { 0.0, 0.0 } }, { { 1.0, 0.0 }, { 1.0, 0.0 } }, false, { { 1.0, 0.0 }, { 1.0, 0.0 } } },
};

// Input samples at or above this magnitude, infinities and NaNs enter as 0.
constexpr double inputLimit = 100000.0;
inline double guardInput (double x) noexcept { return std::abs (x) < inputLimit ? x : 0.0; }

// One row of a routing matrix applied to (x, y). The nonzero coefficients of
// a row share one magnitude, so this is a sum or difference scaled once:
// mid and side are exactly (l + r) / 2 and (l - r) / 2, and a channel passed
// through keeps its bits, a negative zero included.
inline double applyRow (const double (&row)[2], double x, double y) noexcept
{
    if (row[1] == 0.0)
        return row[0] == 0.0 ? 0.0 : row[0] * x;
    if (row[0] == 0.0)
        return row[1] * y;
    const double sum = row[0] > 0.0 ? (row[1] > 0.0 ? x + y : x - y) : (row[1] > 0.0 ? y - x : -(x + y));
    return sum * std::abs (row[0]);
}

// Drives a CompressorEngine in one of the routings: gathers each frame into
// the routing's (a, b), runs the engine or its bypass, and forms the output.
// When the routing changes, the audio already in the engine's lines is
// converted, or a switch would decode it the wrong way for one latency.
// Runs on the thread that runs the engine; allocates nothing.
class ChannelRouter
{
public:
    explicit ChannelRouter (CompressorEngine& engineToDrive) noexcept :
        engine (engineToDrive) {}

    // After the engine's reset: silence is the same in every routing.
    void reset() noexcept { storedMode = -1; }

    // At the start of each block, with the routing the block runs in.
    void beginBlock (ChannelMode mode) noexcept;

    // Frames through the engine. right is null for a single-channel bus,
    // whose routing is ChannelMode::singleChannel.
    void process (double* left, double* right, int numSamples) noexcept;

    // After each block, with its output: the rest of a switch's correction.
    void endBlock (double* left, double* right, int numSamples, bool processed) noexcept;

private:
    CompressorEngine& engine;
    int mode = static_cast<int> (ChannelMode::stereo);
    // The routing the engine's stored audio is in; -1 after a reset.
    int storedMode = -1;
};

} // namespace vlk::dsp
