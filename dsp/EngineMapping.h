#pragma once

// Plain conversions from parameter values to engine and detector settings.
namespace vlk::dsp::mapping
{

// The detector keeps its time constants in units of ms / (ln 10 / 2).
constexpr double timeConstantDivisor = 1.151292546497023;

inline double detectorTimeMs (double parameterMs) noexcept { return parameterMs / timeConstantDivisor; }

// Ratio to the detector's slope: below 2:1 the classic 1/r - 1; from 2:1 to
// 7:1 the slope runs linearly in 1/r from -0.5 to -1, so the top limits.
inline double ratioSlope (double ratio) noexcept
{
    double r = ratio < 1.0 ? 1.0 : (ratio > 7.0 ? 7.0 : ratio);
    double n;
    if (r < 2.0)
        n = 1.0 - 1.0 / r;
    else
        n = 1.0 - ((1.0 / r - 0.5) / ((0.5 - 1.0 / 7.0) * 2.0) + 0.5);
    n = static_cast<double> (static_cast<float> (n));
    return (1.0 - n) - 1.0;
}

// "SC HP Slope" step to the key filters' slope factor; false for an unknown step.
inline bool keySlopeFactor (int step, double& factor) noexcept
{
    switch (step)
    {
        case 0: factor = 1.0; return true;
        case 1: factor = 1.4125299453735352; return true;
        case 2: factor = 1.9952600002288818; return true;
        case 3: factor = 3.9810709953308105; return true;
        default: return false;
    }
}

// RMS integrator of the detector: a one-pole low-pass at 250 Hz by the
// bilinear transform without pre-warping, at detector rate R.
struct OnePole
{
    double b0, b1, a1;
};

inline OnePole powerSmootherCoefficients (double detectorRate) noexcept
{
    const double c = 2.0 * detectorRate;
    const double wc = 1570.7963267948965; // 2 pi 250
    return { wc / (c + wc), wc / (c + wc), (c - wc) / (c + wc) };
}

inline double peakBlendScale (double detectorRate) noexcept { return 16.0 * 352800.0 / detectorRate; }
inline double rmsBlendScale (double detectorRate) noexcept { return 8.0 * 352800.0 / detectorRate; }

} // namespace vlk::dsp::mapping
