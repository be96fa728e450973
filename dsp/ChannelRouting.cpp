/*
 * Routes a stereo or mono block through the compressor engine. Each chunk is encoded by the mode's
 * two encode rows into signals a and b, processed by the engine as a stereo pair or as mono, and
 * decoded in place by the two output rows into left and right. beginBlock must run before process,
 * so that a mode change first converts the engine's stored audio. endBlock adds the engine's
 * switch correction afterwards.
 */
#include "ChannelRouting.h"

#include "CompressorEngine.h"

#include <algorithm>

namespace vlk::dsp
{

namespace
{
    // applyRow over a block, its case chosen once so each loop is plain
    // arithmetic the compiler can vectorise; the same operations per sample.
    void applyRowBlock (const double (&row)[2], const double* __restrict x, const double* __restrict y,
                        double* __restrict out, int n) noexcept
    {
        // Each row's output is row[0] x + row[1] y. When both entries are non-zero, only their
        // signs and row[0]'s magnitude are used, so {0.5, -0.5} gives (x - y) * 0.5.
        if (row[1] == 0.0)
        {
            if (row[0] == 0.0)
            {
                std::fill (out, out + n, 0.0);
                return;
            }
            const double s = row[0];
            for (int i = 0; i < n; ++i)
                out[i] = s * x[i];
            return;
        }
        if (row[0] == 0.0)
        {
            const double s = row[1];
            for (int i = 0; i < n; ++i)
                out[i] = s * y[i];
            return;
        }
        const double s = std::abs (row[0]);
        if (row[0] > 0.0 && row[1] > 0.0)
            for (int i = 0; i < n; ++i)
                out[i] = (x[i] + y[i]) * s;
        else if (row[0] > 0.0)
            for (int i = 0; i < n; ++i)
                out[i] = (x[i] - y[i]) * s;
        else if (row[1] > 0.0)
            for (int i = 0; i < n; ++i)
                out[i] = (y[i] - x[i]) * s;
        else
            for (int i = 0; i < n; ++i)
                out[i] = -(x[i] + y[i]) * s;
    }
} // namespace

void ChannelRouter::beginBlock (ChannelMode newMode) noexcept
{
    mode = static_cast<int> (newMode);

    // A negative storedMode means nothing is stored yet, so there is no conversion. Otherwise the
    // stored audio is converted from the old routing to the new one before storedMode changes.
    if (storedMode >= 0 && storedMode != mode)
        engine.convertStoredAudio (channelRoutings[storedMode], channelRoutings[mode]);

    storedMode = mode;
}

void ChannelRouter::process (double* left, double* right, int numSamples) noexcept
{
    const auto& routing = channelRoutings[mode];
    constexpr int maxChunk = static_cast<int> (CompressorEngine::maxBlock);
    double a[maxChunk], b[maxChunk];

    for (int start = 0; start < numSamples; start += maxChunk)
    {
        // The last chunk takes what is left; with a chunk limit of 32, 70 frames go as 32, 32 and
        // 6.
        const int n = std::min (maxChunk, numSamples - start);
        double* l = left + start;
        // A null right means mono input: the encoders see y = 0 and only left is written back.
        double* r = right != nullptr ? right + start : nullptr;

        // A few frames go one at a time: the block loops' set-up would cost more.
        constexpr int fewFrames = 4;
        if (n < fewFrames)
        {
            for (int i = 0; i < n; ++i)
            {
                const double x = guardInput (l[i]);
                const double y = r != nullptr ? guardInput (r[i]) : 0.0;
                a[i] = applyRow (routing.encode[0], x, y);
                b[i] = applyRow (routing.encode[1], x, y);
            }
        }
        else
        {
            double x[maxChunk], y[maxChunk];
            for (int i = 0; i < n; ++i)
                x[i] = guardInput (l[i]);
            if (r != nullptr)
                for (int i = 0; i < n; ++i)
                    y[i] = guardInput (r[i]);
            else
                std::fill (y, y + n, 0.0);
            applyRowBlock (routing.encode[0], x, y, a, n);
            applyRowBlock (routing.encode[1], x, y, b, n);
        }

        if (routing.bothProcessed)
            engine.processStereoBlock (a, b, static_cast<unsigned> (n));
        else
            engine.processMonoBlock (a, b, static_cast<unsigned> (n));

        // Short chunks decode frame by frame with applyRow, matching how they were encoded above.
        if (n < fewFrames)
        {
            for (int i = 0; i < n; ++i)
            {
                l[i] = applyRow (routing.output[0], a[i], b[i]);
                if (r != nullptr)
                    r[i] = applyRow (routing.output[1], a[i], b[i]);
            }
            continue;
        }
        applyRowBlock (routing.output[0], a, b, l, n);
        if (r != nullptr)
            applyRowBlock (routing.output[1], a, b, r, n);
    }
}

void ChannelRouter::endBlock (double* left, double* right, int numSamples, bool processed) noexcept
{
    // The correction applies only when there is a right channel and the engine runs its twice-rate
    // path.
    if (right != nullptr && engine.usesTwiceRatePath())
        engine.addSwitchCorrection (left, right, numSamples, processed);
}

} // namespace vlk::dsp
