#pragma once

// Fixtures for the product processor tests: a temporary home for the settings
// files, a processor factory, parameter helpers, and a reference engine set up
// from parameter values by the mapping's closed forms (written out here, not
// taken from the code under test).

#include "core/state/ProductSettings.h"
#include "core/state/StateTestSupport.h"
#include "dsp/CompressorEngine.h"
#include "dsp/HalfBandPrototype.h"
#include "product/ProductParameterTable.h"
#include "product/VelkorinTemplateAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ProductTest
{
    namespace Table = ProductParameterTable;
    using Engine = vlk::dsp::CompressorEngine;

    // Every parameter by its value, initialised to the "Default" preset.
    struct Settings
    {
        double threshold = 0.0, peakCrest = 3.0, knee = 1.0, ratio = 2.0;
        double attack = 6.0, releasePeak = 80.0, releaseRms = 220.0;
        double makeUp = 0.0, dryMix = -60.0, dryWet = 0.0;
        int dryMixMode = 0;
        double outGain = 0.0, keyHPFrequency = 100.0;
        int keyHPSlope = 1;
        double keyStereoDiff = 80.0;
        bool delta = false, bypass = false;
        int quality = 1, mode = 1;
    };

    // A setting that compresses a signal around -10 dBFS audibly.
    inline Settings compressing()
    {
        Settings s;
        s.threshold = -30.0;
        s.ratio = 4.0;
        s.attack = 1.0;
        s.releasePeak = 40.0;
        s.releaseRms = 120.0;
        s.makeUp = 3.0;
        s.keyHPFrequency = 150.0;
        return s;
    }

    inline void setParameter (VelkorinTemplateAudioProcessor& processor, int index, double value)
    {
        processor.getParamManager().getParameter (index)->setValue (false, value);
    }

    inline void applySettings (VelkorinTemplateAudioProcessor& processor, const Settings& s)
    {
        const double values[] = { s.threshold, s.peakCrest, s.knee, s.ratio, s.attack, s.releasePeak, s.releaseRms,
                                  s.makeUp, s.dryMix, s.dryWet, (double) s.dryMixMode, s.outGain, s.keyHPFrequency,
                                  (double) s.keyHPSlope, s.keyStereoDiff, s.delta ? 1.0 : 0.0, s.bypass ? 1.0 : 0.0,
                                  (double) s.quality, (double) s.mode };

        for (int i = 0; i < (int) std::size (values); ++i)
            setParameter (processor, i, values[i]);
    }

    //==============================================================================
    // The mapping's closed forms.
    inline double expectedRatioSlope (double r)
    {
        // 1/r is linear in the slider position n on each half: n(1) = 0,
        // n(2) = 0.5, n(7) = 1; n is kept in single precision.
        const double n = r < 2.0 ? 1.0 - 1.0 / r : 0.5 + (0.5 - 1.0 / r) / (2.0 * (0.5 - 1.0 / 7.0));
        return -(double) (float) n;
    }

    inline double expectedSlopeFactor (int step)
    {
        const double factors[] = { 1.0, 1.4125299453735352, 1.9952600002288818, 3.9810709953308105 };
        return factors[step];
    }

    // The decibel law: exp (dB * ln(10) / 20).
    inline double decibelsToGain (double dB) { return std::exp (dB * 0.11512925464970229); }

    // Slider positions are single precision, so settings taken from them are too.
    inline double position (double x) { return (double) (float) x; }

    // Sets an engine's settings as the product should, then prepares and resets it.
    inline void configureReference (Engine& engine, const Settings& s, double sampleRate)
    {
        const double timeDivisor = std::log (10.0) / 2.0;

        engine.setThreshold (s.threshold);
        engine.setKnee (s.knee);
        engine.setPeakCrest (s.peakCrest);
        engine.setRatioSlope (expectedRatioSlope (s.ratio));
        engine.setAttackTime (s.attack / timeDivisor);
        engine.setPeakReleaseTime (s.releasePeak / timeDivisor);
        engine.setRmsReleaseTime (s.releaseRms / timeDivisor);
        engine.setMakeupGain (decibelsToGain (s.makeUp));
        engine.setDryGain (s.dryMix <= -60.0 ? 0.0 : decibelsToGain (s.dryMix));
        engine.setDryFraction (position (1.0 - s.dryWet / 100.0));
        engine.setDryMixMode (s.dryMixMode);
        engine.setOutputGain (decibelsToGain (s.outGain));
        engine.setKeyFilterFrequency ((double) (float) s.keyHPFrequency);
        engine.setKeyFilterSlope (expectedSlopeFactor (s.keyHPSlope));
        engine.setStereoDiff (position (s.keyStereoDiff / 100.0));
        engine.setDelta (s.delta);
        engine.setBypass (s.bypass);
        engine.prepare (sampleRate, s.quality);
        engine.reset();
    }

    inline std::unique_ptr<Engine> makeReference (const Settings& s, double sampleRate)
    {
        auto engine = std::make_unique<Engine> (vlk::dsp::halfBandPrototype().data());
        configureReference (*engine, s, sampleRate);
        return engine;
    }

    // Drives the reference through one frame as the mode table says; right is
    // ignored (and may be anything) for a single-channel bus (mode -1).
    inline void referenceFrame (Engine& engine, int mode, bool twiceRate, double& left, double& right, double& state)
    {
        double gain = 1.0;
        const auto mono = [&] (double& p, double& o)
        {
            if (twiceRate)
                engine.processMonoSampleOversampled (p, o, &gain);
            else
                engine.processMonoSample (p, o, &gain);
        };

        const double l = left, r = right;

        switch (mode)
        {
            case 0:
            {
                double p = l;
                mono (p, state);
                left = right = p;
                break;
            }
            case 1:
            {
                double a = l, b = r;
                if (twiceRate) engine.processStereoFrameOversampled (a, b);
                else engine.processStereoFrame (a, b);
                left = a;
                right = b;
                break;
            }
            case 2:
            {
                double m = (l + r) * 0.5, s = (l - r) * 0.5;
                mono (m, s);
                left = m + s;
                right = m - s;
                break;
            }
            case 3:
            {
                double m = (l + r) * 0.5, s = (l - r) * 0.5;
                mono (s, m);
                left = m + s;
                right = m - s;
                break;
            }
            case 4:
            {
                double p = l, o = r;
                mono (p, o);
                left = p;
                right = o;
                break;
            }
            case 5:
            {
                double p = r, o = l;
                mono (p, o);
                left = o;
                right = p;
                break;
            }
            default:
            {
                double p = l;
                mono (p, state);
                left = p;
                break;
            }
        }
    }

    //==============================================================================
    // A test signal that crosses the threshold: tone bursts on a noise floor,
    // different on the two channels.
    inline std::vector<double> makeSignal (int numSamples, double sampleRate, int channel, unsigned seed = 1)
    {
        std::vector<double> x ((size_t) numSamples);
        juce::Random random ((juce::int64) (seed * 7919 + (unsigned) channel));
        const double f = channel == 0 ? 440.0 : 660.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const bool loud = (i / 1500) % 2 == 1;
            const double level = loud ? 0.6 : 0.02;
            x[(size_t) i] = level * std::sin (2.0 * juce::MathConstants<double>::pi * f * t)
                            + 0.01 * (random.nextDouble() * 2.0 - 1.0);
        }

        return x;
    }

    //==============================================================================
    // The state tests' temporary home for the settings files and fresh
    // settings cache, with the product processor.
    class ProcessorFixture : public StateTest::ProductFileFixture
    {
    protected:
        static std::unique_ptr<VelkorinTemplateAudioProcessor> makeProcessor()
        {
            return std::make_unique<VelkorinTemplateAudioProcessor>();
        }

        static bool setLayout (juce::AudioProcessor& processor, const juce::AudioChannelSet& set)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            return processor.setBusesLayout (layout);
        }

        // One block as a plug-in client calls it: under the callback lock.
        template <typename Sample>
        static void render (juce::AudioProcessor& processor, juce::AudioBuffer<Sample>& buffer, bool bypassed = false)
        {
            juce::MidiBuffer midi;
            const juce::ScopedLock lock (processor.getCallbackLock());

            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
        }
    };
}
