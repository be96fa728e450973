#include "ChannelRouting.h"

#include "CompressorEngine.h"

#include <algorithm>

namespace vlk::dsp
{

void ChannelRouter::beginBlock (ChannelMode newMode) noexcept
{
    mode = static_cast<int> (newMode);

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
        const int n = std::min (maxChunk, numSamples - start);
        double* l = left + start;
        double* r = right != nullptr ? right + start : nullptr;

        for (int i = 0; i < n; ++i)
        {
            const double x = guardInput (l[i]);
            const double y = r != nullptr ? guardInput (r[i]) : 0.0;
            a[i] = applyRow (routing.encode[0], x, y);
            b[i] = applyRow (routing.encode[1], x, y);
        }

        if (routing.bothProcessed)
            engine.processStereoBlock (a, b, static_cast<unsigned> (n));
        else
            engine.processMonoBlock (a, b, static_cast<unsigned> (n));

        for (int i = 0; i < n; ++i)
        {
            l[i] = applyRow (routing.output[0], a[i], b[i]);
            if (r != nullptr)
                r[i] = applyRow (routing.output[1], a[i], b[i]);
        }
    }
}

void ChannelRouter::bypass (double* left, double* right, int numSamples) noexcept
{
    const auto& routing = channelRoutings[mode];
    const bool twiceRate = engine.usesTwiceRatePath();
    // Without a right channel the lines' second channel goes round unchanged.
    double carried = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double x = guardInput (left[i]);
        const double y = right != nullptr ? guardInput (right[i]) : carried;
        const double a = right != nullptr ? applyRow (routing.encode[0], x, y) : x;
        const double b = right != nullptr ? applyRow (routing.encode[1], x, y) : y;
        const auto d = twiceRate ? engine.passFrameTwiceRate (routing.bothProcessed, a, b)
                                 : engine.passFrameHostRate (routing.bothProcessed, a, b);
        carried = d.second;
        left[i] = applyRow (routing.output[0], d.first, d.second);
        if (right != nullptr)
            right[i] = applyRow (routing.output[1], d.first, d.second);
    }
}

void ChannelRouter::endBlock (double* left, double* right, int numSamples, bool processed) noexcept
{
    if (right != nullptr && engine.usesTwiceRatePath())
        engine.addSwitchCorrection (left, right, numSamples, processed);
}

} // namespace vlk::dsp
