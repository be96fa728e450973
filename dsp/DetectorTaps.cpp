/*
 * Stores the right half of each symmetric low-pass prototype, from the centre tap outwards, and
 * unfolds it into the full tap array the header describes. unfold mirrors each stored entry about
 * the centre and leaves tap 0 at zero. For 32 taps the centre is 16: half[0] becomes tap 16, and
 * half[15] becomes taps 31 and 1.
 */
#include "DetectorTaps.h"

#include <cstddef>

namespace vlk::dsp
{

namespace
{
    // Taps N/2, N/2 + 1, ..., N - 1; tap N/2 - k mirrors tap N/2 + k.
    constexpr double ecoHalf[ecoTapCount / 2] = {
        0.30668221317371885,
        0.25719282027029366,
        0.13927548880266005,
        0.020658331190345956,
        -0.0438718603983701,
        -0.04557067327801163,
        -0.014616821609237383,
        0.012566084619904293,
        0.019415141024645383,
        0.011251648688867693,
        0.000936036228928426,
        -0.004030133451881767,
        -0.003879468894874759,
        -0.001980194081185363,
        -0.000599429303200443,
        -8.8076395743453e-05,
    };

    // The same layout for the 64-tap filter: entry k is tap 32 + k and also tap 32 - k.
    constexpr double preciseHalf[preciseTapCount / 2] = {
        0.15378673342394086,
        0.147268584259007,
        0.128797740272358,
        0.10139272764006212,
        0.06936844424450234,
        0.03744983549198409,
        0.009852287525899254,
        -0.01045924521972761,
        -0.022178089920048338,
        -0.025670313015404837,
        -0.022637176484602353,
        -0.015548061695192747,
        -0.007006614272247322,
        0.000794079831054467,
        0.00641782893555216,
        0.009291352144559409,
        0.009595307459977291,
        0.008013984329345128,
        0.005436824895593379,
        0.002695727930951682,
        0.000392555733468324,
        -0.00116592813195303,
        -0.001941065489353673,
        -0.002078480697452932,
        -0.001807290979789014,
        -0.001354353925260606,
        -0.000890998634924323,
        -0.000514712403545788,
        -0.000257493444266457,
        -0.000107974557242576,
        -3.5356346773861e-05,
        -7.492188499516e-06,
    };

    template <std::size_t N>
    std::array<double, N> unfold (const double (&half)[N / 2])
    {
        std::array<double, N> taps {};
        constexpr std::size_t centre = N / 2;
        taps[centre] = half[0];
        // Starting at 1 keeps the centre tap from being written twice, and stopping before centre
        // keeps centre - k at 1 or above.
        for (std::size_t k = 1; k < centre; ++k)
        {
            taps[centre + k] = half[k];
            taps[centre - k] = half[k];
        }
        // The loop reaches only as far down as tap 1, so tap 0 stays at zero and the filter's
        // delay stays at N/2.
        taps[0] = 0.0;
        return taps;
    }
} // namespace

std::array<double, ecoTapCount> makeEcoTaps() { return unfold<ecoTapCount> (ecoHalf); }
std::array<double, preciseTapCount> makePreciseTaps() { return unfold<preciseTapCount> (preciseHalf); }

} // namespace vlk::dsp
