#include "ProductTestSupport.h"

#include <iostream>

using namespace ProductTest;

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // Steady 1 kHz sine through the processor (float blocks, stereo, 44.1 kHz):
    // the output level over the input level, in dB, after the gain has settled.
    double measuredGainDb (VelkorinTemplateAudioProcessor& processor, double levelDb)
    {
        const double rate = 44100.0;
        const int block = 512;
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double inSum = 0.0, outSum = 0.0;
        const int blocks = (int) (2.0 * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto v = (float) (amplitude * std::sin (2.0 * pi * 1000.0 * (double) (b * block + i) / rate));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            if (b >= blocks / 2)
                for (int i = 0; i < block; ++i)
                    inSum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            processor.processBlock (buffer, midi);
            if (b >= blocks / 2)
                for (int i = 0; i < block; ++i)
                    outSum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return 10.0 * std::log10 (outSum / inSum);
    }

    // The static curve: the level relative to threshold through the soft knee,
    // times the ratio's slope.
    double expectedGainDb (double levelDb, double thresholdDb, double kneeDb, double ratio)
    {
        const double x = levelDb - thresholdDb;
        double over = 0.0;
        if (x >= kneeDb)
            over = x;
        else if (x >= -kneeDb && kneeDb > 0.0)
            over = (x + kneeDb) * (x + kneeDb) / (4.0 * kneeDb);
        return over * expectedRatioSlope (ratio);
    }

    class StaticCurve : public ProcessorFixture
    {
    };
} // namespace

TEST_F (StaticCurve, RmsOnlyEndMatchesTheCurveInSteadyState)
{
    // At "Peak Crest" 16 dB only the RMS path runs; a steady sine's RMS
    // level is its peak level less 4.51 dB (10 log10 0.354).
    struct Setting
    {
        double threshold, knee, ratio;
    };
    const Setting settings[] = { { -20.0, 0.0, 4.0 }, { -30.0, 6.0, 2.0 }, { -10.0, 2.0, 7.0 }, { -40.0, 16.0, 1.5 } };
    const double rmsOffset = 10.0 * std::log10 (0.354);

    for (const auto& s : settings)
    {
        auto processor = makeProcessor();
        Settings p;
        p.threshold = s.threshold;
        p.knee = s.knee;
        p.ratio = s.ratio;
        p.peakCrest = 16.0;
        applySettings (*processor, p);
        processor->prepareToPlay (44100.0, 512);

        std::cout << "crest 16, threshold " << s.threshold << " dB, knee " << s.knee << " dB, ratio " << s.ratio << ":1 ->";
        for (double level = -60.0; level <= 0.0; level += 6.0)
        {
            SCOPED_TRACE (std::to_string (s.threshold) + " / " + std::to_string (level));
            const double measured = measuredGainDb (*processor, level);
            std::cout << " " << level << ":" << juce::String (measured, 2);
            EXPECT_NEAR (measured, expectedGainDb (level + rmsOffset, s.threshold, s.knee, s.ratio), 0.05);
        }
        std::cout << std::endl;
    }
}

TEST_F (StaticCurve, DefaultCrestFollowsTheLouderPath)
{
    // At the default "Peak Crest" of 3 dB the peak path sees the sine's crest
    // (peak level less 3 dB) and the RMS path its RMS level: the gain follows
    // whichever demands more reduction, within the two paths' curves.
    auto processor = makeProcessor();
    Settings p;
    p.threshold = -30.0;
    p.knee = 1.0;
    p.ratio = 4.0;
    applySettings (*processor, p);
    processor->prepareToPlay (44100.0, 512);

    std::cout << "crest 3, threshold -30 dB, knee 1 dB, ratio 4:1 ->";
    for (double level = -60.0; level <= 0.0; level += 6.0)
    {
        const double measured = measuredGainDb (*processor, level);
        std::cout << " " << level << ":" << juce::String (measured, 2);
        const double rmsPath = expectedGainDb (level + 10.0 * std::log10 (0.354), -30.0, 1.0, 4.0);
        const double peakPath = expectedGainDb (level - 3.0, -30.0, 1.0, 4.0);
        // The peak path's envelope releases between crests, so its average
        // reduction lies between no reduction and its crest value.
        EXPECT_LE (measured, std::min (rmsPath, 0.0) + 0.1) << level;
        EXPECT_GE (measured, std::min (rmsPath, peakPath) - 0.5) << level;
    }
    std::cout << std::endl;
}
