/*
 * Shared helpers for detector tests: the four entry combinations of oversampling factor and
 * channel count, a preparation mirroring the engine's, a runner that feeds one key sample through
 * the matching entry, and curve settings written the way the parameter mapping writes them. Tests
 * call prepareFor, then applyCurve and any time settings, then updateTimeConstants, and then
 * runEntry once per sample.
 */
#pragma once

#include "dsp/DetectorCore.h"

#include <cmath>
#include <string>

namespace vlk::dsp::test
{

    enum class DetectorEntry
    {
        ecoMono,
        ecoStereo,
        preciseMono,
        preciseStereo,
    };

    inline std::string entryName (DetectorEntry e)
    {
        switch (e)
        {
            case DetectorEntry::ecoMono: return "Eco mono";
            case DetectorEntry::ecoStereo: return "Eco stereo";
            case DetectorEntry::preciseMono: return "Precise mono";
            case DetectorEntry::preciseStereo: return "Precise stereo";
        }
        return {};
    }

    inline bool isPrecise (DetectorEntry e) { return e == DetectorEntry::preciseMono || e == DetectorEntry::preciseStereo; }

    inline constexpr DetectorEntry allEntries[] = { DetectorEntry::ecoMono, DetectorEntry::ecoStereo,
                                                    DetectorEntry::preciseMono, DetectorEntry::preciseStereo };

    // What the engine's prepare does for the detector: rate-dependent settings,
    // time constants, then the engine's reset.
    inline void prepareDetector (DetectorCore& d, double detectorRate)
    {
        d.detectorRate = detectorRate;
        const double wc = 1570.7963267948965; // 2 pi 250 Hz
        const double c = 2.0 * detectorRate;
        // One-pole low-pass at 250 Hz by the bilinear transform: (b0 + b1) / (1 - a1) is 1, so DC
        // passes at unity. At 176400 Hz, b0 ≈ 0.00443 and a1 ≈ 0.99113.
        d.powerSmoother.b0 = d.powerSmoother.b1 = wc / (c + wc);
        d.powerSmoother.a1 = (c - wc) / (c + wc);
        // The scales are 16 and 8 at 352800 Hz, and 32 and 16 at 176400 Hz.
        d.peakBlendScale = 16.0 * 352800.0 / detectorRate;
        d.rmsBlendScale = 8.0 * 352800.0 / detectorRate;
        d.updateTimeConstants();
        d.reset();
    }

    // The internal (key) rate at a 44.1 kHz host.
    inline constexpr double internalRate = 88200.0;

    // Eco runs at 176400 Hz and Precise at 352800 Hz.
    inline void prepareFor (DetectorCore& d, DetectorEntry e) { prepareDetector (d, internalRate * (isPrecise (e) ? 4.0 : 2.0)); }

    inline double runEntry (DetectorCore& d, DetectorEntry e, double left, double right)
    {
        // -1 remains if the entry writes nothing, which fails the tests' unity checks.
        double gain = -1.0;
        switch (e)
        {
            case DetectorEntry::ecoMono: d.processMonoX2 (&gain, left); break;
            case DetectorEntry::ecoStereo: d.processStereoX2 (&gain, left, right); break;
            case DetectorEntry::preciseMono: d.processMonoX4 (&gain, left); break;
            case DetectorEntry::preciseStereo: d.processStereoX4 (&gain, left, right); break;
        }
        return gain;
    }

    // Settings the way the parameter mapping writes them.
    struct CurveSettings
    {
        double thresholdDb = 0.0;
        double kneeDb = 0.0;
        double ratioSlope = 0.0;
        double peakCrestDb = 8.0;
    };

    inline void applyCurve (DetectorCore& d, const CurveSettings& s)
    {
        // The detector stores threshold minus knee rather than the threshold itself.
        d.thresholdMinusKneeDb = s.thresholdDb - s.kneeDb;
        d.kneeDb = s.kneeDb;
        d.ratioSlope = s.ratioSlope;
        d.peakCrestDb = s.peakCrestDb;
    }

    inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

} // namespace vlk::dsp::test
