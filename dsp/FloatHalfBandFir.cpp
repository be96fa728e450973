/*
 * Single-precision half-band filter for 2x up- and down-sampling, built on two rings that are
 * written twice so any window read from the current position is contiguous. History one holds one
 * value per host-rate call and feeds the 176-tap even sum. History two holds both sub-samples on
 * the doubled grid, where the centre tap reads the value 176 slots back, from 88 calls earlier.
 * init allocates the buffers and must run before reset or any processing. Positions only step
 * backwards, so the newest value sits at the position and older ones follow it.
 */
#include "HalfBandFir.h"

namespace vlk::dsp
{

void FloatHalfBandFir::init (const double* table)
{
    // table[0] is the leading zero: h(i) sits at table[i + 1], so the even
    // taps h(2i) are the odd entries and the centre h(175) is table[176].
    coefficients.allocate (baseLength);
    // table[2i + 1] is h(2i): i = 0 takes h(0) and i = 175 takes h(350), so the odd taps other
    // than the centre are skipped.
    for (std::int32_t i = 0; i < baseLength; ++i)
        coefficients[static_cast<std::size_t> (i)] = static_cast<float> (table[2 * i + 1]);
    centre = static_cast<float> (table[halfBandCentre + 1]);

    historyOne.allocate (2 * baseLength);
    historyTwo.allocate (2 * doubledLength);
    reset();
}

void FloatHalfBandFir::reset() noexcept
{
    for (std::size_t i = 0; i < historyOne.size(); ++i)
        historyOne[i] = initialValue;
    for (std::size_t i = 0; i < historyTwo.size(); ++i)
        historyTwo[i] = initialValue;
    positionOne = 0;
    positionTwo = 0;
}

float FloatHalfBandFir::sumHistoryOne() const noexcept
{
    // Four accumulators of four lanes each; the order is fixed so results do
    // not depend on how the compiler vectorises.
    const float* c = coefficients.data();
    // Because of the second copy, the 176 values from positionOne never wrap, for any position
    // from 0 to 175.
    const float* h = historyOne.data() + positionOne;
    float acc[4][4] = {};
    static_assert (baseLength % 16 == 0, "the tap count must fill whole accumulator blocks");
    for (std::int32_t i = 0; i < baseLength; i += 16)
        for (int a = 0; a < 4; ++a)
            for (int lane = 0; lane < 4; ++lane)
                acc[a][lane] += c[i + 4 * a + lane] * h[i + 4 * a + lane];

    float lanes[4];
    for (int lane = 0; lane < 4; ++lane)
        lanes[lane] = (acc[0][lane] + acc[1][lane]) + (acc[2][lane] + acc[3][lane]);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

static inline std::int32_t stepBack (std::int32_t position, std::int32_t length) noexcept
{
    // Steps one slot back with wrap-around: 0 becomes length - 1, for example 351 in history two.
    return position <= 0 ? position - 1 + length : position - 1;
}

void FloatHalfBandFir::upsample (double x, double& earlier, double& later) noexcept
{
    const float t = static_cast<float> (2.0 * x);
    historyOne[static_cast<std::size_t> (positionOne)] = t;
    historyOne[static_cast<std::size_t> (positionOne + baseLength)] = t;
    historyTwo[static_cast<std::size_t> (positionTwo)] = t;
    historyTwo[static_cast<std::size_t> (positionTwo + doubledLength)] = t;

    // Read before the stuffed zero goes in: the slot 176 past this input still holds the input
    // written 88 calls ago.
    earlier = static_cast<double> (centre * historyTwo[static_cast<std::size_t> (positionTwo + baseLength)]);

    // The zero stuffed between two input samples on the doubled grid.
    positionTwo = stepBack (positionTwo, doubledLength);
    historyTwo[static_cast<std::size_t> (positionTwo)] = 0.0f;
    historyTwo[static_cast<std::size_t> (positionTwo + doubledLength)] = 0.0f;

    later = static_cast<double> (sumHistoryOne() + centre * historyTwo[static_cast<std::size_t> (positionTwo + baseLength)]);

    // Each call moves history one by one slot and history two by two, one slot per sub-sample.
    positionOne = stepBack (positionOne, baseLength);
    positionTwo = stepBack (positionTwo, doubledLength);
}

double FloatHalfBandFir::downsample (double earlier, double later) noexcept
{
    const auto a = static_cast<float> (earlier);
    const auto b = static_cast<float> (later);
    // Saved because the centre tap reads 176 slots past this call's earlier sub-sample after
    // positionTwo has moved on.
    const std::int32_t oldPositionTwo = positionTwo;

    historyTwo[static_cast<std::size_t> (positionTwo)] = a;
    historyTwo[static_cast<std::size_t> (positionTwo + doubledLength)] = a;

    // History one still holds the previous later sub-samples.
    const float sum = sumHistoryOne();

    positionOne = stepBack (positionOne, baseLength);
    historyOne[static_cast<std::size_t> (positionOne)] = b;
    historyOne[static_cast<std::size_t> (positionOne + baseLength)] = b;

    // Earlier and later fill consecutive slots, and then the position steps past both.
    positionTwo = stepBack (positionTwo, doubledLength);
    historyTwo[static_cast<std::size_t> (positionTwo)] = b;
    historyTwo[static_cast<std::size_t> (positionTwo + doubledLength)] = b;
    positionTwo = stepBack (positionTwo, doubledLength);

    return static_cast<double> (sum + centre * historyTwo[static_cast<std::size_t> (oldPositionTwo + baseLength)]);
}

void FloatHalfBandFir::setHistoryToMix (const FloatHalfBandFir& a, float ka, const FloatHalfBandFir& b, float kb) noexcept
{
    // Each history is read relative to its own position, so the value k
    // steps from the position means the same input in every down-sampler.
    const auto mix = [] (AlignedBuffer<float>& out, std::int32_t outPosition,
                         const AlignedBuffer<float>& inA, std::int32_t positionA, float gainA,
                         const AlignedBuffer<float>& inB, std::int32_t positionB, float gainB, std::int32_t length)
    {
        // Only first copies, below length, are read, while both copies of out are written. So when
        // a source is this filter, each slot is read before it is overwritten.
        for (std::int32_t k = 0; k < length; ++k)
        {
            const auto at = [length, k] (std::int32_t position)
            { return static_cast<std::size_t> ((position + k) % length); };
            const float value = gainA * inA[at (positionA)] + gainB * inB[at (positionB)];
            out[at (outPosition)] = value;
            out[at (outPosition) + static_cast<std::size_t> (length)] = value;
        }
    };

    mix (historyOne, positionOne, a.historyOne, a.positionOne, ka, b.historyOne, b.positionOne, kb, baseLength);
    mix (historyTwo, positionTwo, a.historyTwo, a.positionTwo, ka, b.historyTwo, b.positionTwo, kb, doubledLength);
}

} // namespace vlk::dsp
