#include "HalfBandPrototype.h"

#include <algorithm>
#include <cmath>

namespace vlk::dsp
{
namespace
{
    // Modified Bessel function of the first kind, order 0, by its power series;
    // converges to full double precision for the arguments the window needs.
    double besselI0 (double x)
    {
        const double q = 0.25 * x * x;
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 500; ++k)
        {
            term *= q / (static_cast<double> (k) * static_cast<double> (k));
            sum += term;
            if (term < sum * 1e-20)
                break;
        }
        return sum;
    }

    std::array<double, halfBandTaps> design()
    {
        std::array<double, halfBandTaps> h {};
        const double denominator = besselI0 (halfBandKaiserBeta);
        constexpr double pi = 3.141592653589793238462643383279502884;

        for (int i = 0; i < halfBandTaps; ++i)
        {
            const int n = i - halfBandCentre;
            double sinc;
            if (n == 0)
                sinc = 1.0;
            else if (n % 2 == 0)
                sinc = 0.0; // exact zeros of the half-band sinc
            else
                sinc = (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / (pi * n * 0.5);

            const double r = 2.0 * i / (halfBandTaps - 1) - 1.0;
            const double window = besselI0 (halfBandKaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / denominator;
            h[static_cast<std::size_t> (i)] = 0.5 * sinc * window;
        }

        // Sum from the small outer taps inwards so the normalisation is as exact as doubles allow.
        double sum = 0.0;
        for (int k = halfBandCentre; k >= 1; --k)
            sum += h[static_cast<std::size_t> (halfBandCentre - k)] + h[static_cast<std::size_t> (halfBandCentre + k)];
        sum += h[halfBandCentre];

        for (auto& tap : h)
            tap /= sum;

        // Keep the taps exactly symmetric.
        for (int k = 1; k <= halfBandCentre; ++k)
            h[static_cast<std::size_t> (halfBandCentre + k)] = h[static_cast<std::size_t> (halfBandCentre - k)];
        return h;
    }
} // namespace

const std::array<double, halfBandTaps>& halfBandPrototype()
{
    static const std::array<double, halfBandTaps> taps = design();
    return taps;
}

const std::array<double, halfBandTaps + 1>& halfBandTable352()
{
    static const std::array<double, halfBandTaps + 1> table = []
    {
        std::array<double, halfBandTaps + 1> t {};
        const auto& h = halfBandPrototype();
        for (int i = 0; i < halfBandTaps; ++i)
            t[static_cast<std::size_t> (i + 1)] = h[static_cast<std::size_t> (i)];
        return t;
    }();
    return table;
}

} // namespace vlk::dsp
