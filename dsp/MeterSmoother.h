#pragma once

#include "MeterKernel.h"

#include <atomic>
#include <cstddef>

namespace vlk::dsp
{

// Two-speed one-pole smoother for a meter: the fast set (0.5 ms) follows moves
// in the meter's fast direction, the slow set (300 ms) moves back.
class MeterSmoother
{
public:
    enum class FastDirection
    {
        downwards,
        upwards
    };

    explicit MeterSmoother (FastDirection direction = FastDirection::downwards) noexcept :
        fastDirection (direction) {}

    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    };

    // Bilinear one-pole low-pass at normalised frequency f (cutoff / rate).
    static Coefficients onePole (double f) noexcept;

    void prepare (double sampleRate) noexcept;

    // Makes the meter look as if it had seen `value` forever.
    void preset (double value) noexcept
    {
        previousInput = value;
        previousOutput = value;
        output.store (value, std::memory_order_relaxed);
    }

    void process (double u) noexcept
    {
        const bool fast = fastDirection == FastDirection::downwards ? u < previousOutput : u > previousOutput;
        const Coefficients& c = fast ? fastSet : slowSet;
        store (u, c.b0 * u + c.b1 * previousInput + c.a1 * previousOutput);
    }

    // Four meters over a block at once, as lanes: meters[j] sees
    // values[i * stride + j] for i = 0 .. count - 1. The same results as
    // their process calls.
    static void processFour (MeterSmoother* const meters[4], const double* values, std::size_t stride,
                             std::size_t count) noexcept;
    // The same with the four meters' coefficients already in lanes
    // (setUpLanes): they change only when the meters are prepared, and
    // gathering them cost a short block more than the smoothing.
    static void setUpLanes (const MeterSmoother* const meters[4], kernels::MeterLanes& lanes) noexcept;
    static void processFour (MeterSmoother* const meters[4], kernels::MeterLanes& lanes, const double* values,
                             std::size_t stride, std::size_t count) noexcept;

    // Read from the message thread while the audio thread writes.
    double getOutput() const noexcept { return output.load (std::memory_order_relaxed); }

    const Coefficients& getFast() const noexcept { return fastSet; }
    const Coefficients& getSlow() const noexcept { return slowSet; }

    // Time constants of the two sets, in seconds, at t = 1.
    static constexpr double fastPeriod = 0.0031415926535897933;
    static constexpr double slowPeriod = 1.8849555921538759;

private:
    void store (double x1, double y1) noexcept
    {
        previousInput = x1;
        previousOutput = y1;
        output.store (y1, std::memory_order_relaxed);
    }

    FastDirection fastDirection;
    Coefficients fastSet;
    double previousInput = 0.0;
    double previousOutput = 0.0;
    Coefficients slowSet;
    std::atomic<double> output { 0.0 };
    double t = 1.0;
};

} // namespace vlk::dsp
