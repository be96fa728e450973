/*
 * Pins the mapping helpers to fixed numbers. It covers the compressor ratio mapped to a slope that
 * is rounded to float and clamped between 1:1 and 7:1, the detector time, the key slope steps, and
 * the smoother and blend settings taken from the detector rate.
 */
#include "dsp/EngineMapping.h"

#include <gtest/gtest.h>

using namespace vlk::dsp;

TEST (EngineMapping, RatioToSlope)
{
    struct Case
    {
        double ratio, slope;
    };
    const Case cases[] = {
        { 1.0, 0.0 },
        { 1.1, 1.0 / 1.1 - 1.0 },
        { 2.0, -0.5 },
        { 4.0, -(0.5 + 0.25 / 0.7142857142857143) },
        { 7.0, -1.0 },
        { 0.5, 0.0 },   // clamped to 1:1
        { 20.0, -1.0 }, // clamped to 7:1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        // The slope is rounded to single precision.
        EXPECT_NEAR (mapping::ratioSlope (c.ratio), c.slope, 1e-7);
        // A double survives a round trip through float unchanged only if it already holds a
        // single-precision value.
        EXPECT_EQ (mapping::ratioSlope (c.ratio), static_cast<double> (static_cast<float> (mapping::ratioSlope (c.ratio))));
    }
}

TEST (EngineMapping, TimeConstantsAndSlopeSteps)
{
    EXPECT_NEAR (mapping::detectorTimeMs (10.0), 8.6859, 1e-4);

    double factor = 42.0;
    EXPECT_TRUE (mapping::keySlopeFactor (0, factor));
    EXPECT_EQ (factor, 1.0);
    EXPECT_TRUE (mapping::keySlopeFactor (3, factor));
    EXPECT_EQ (factor, 3.9810709953308105);
    // Steps outside 0..3 return false and must leave factor untouched, so it is first reset to a
    // marker value that the last check looks for.
    factor = 42.0;
    EXPECT_FALSE (mapping::keySlopeFactor (4, factor));
    EXPECT_FALSE (mapping::keySlopeFactor (-1, factor));
    EXPECT_EQ (factor, 42.0);
}

TEST (EngineMapping, DetectorRateDerivedSettings)
{
    const auto c = mapping::powerSmootherCoefficients (352800.0);
    EXPECT_DOUBLE_EQ (c.b0, 1570.7963267948965 / (705600.0 + 1570.7963267948965));
    // Equal taps make the numerator b0(1 + z^-1), whose zero lies at half the rate.
    EXPECT_DOUBLE_EQ (c.b0, c.b1);
    // Unit DC gain.
    EXPECT_NEAR ((c.b0 + c.b1) / (1.0 - c.a1), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ (mapping::peakBlendScale (352800.0), 16.0);
    EXPECT_DOUBLE_EQ (mapping::rmsBlendScale (176400.0), 16.0);
}
