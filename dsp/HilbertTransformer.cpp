/*
 * Runs the 90-degree phase-difference network over a block. processChains builds a direct copy of
 * the input and a copy delayed by one sample. It then hands the eight allpass sections alternately
 * to the two arrays, so each array passes through the four sections of its own chain in turn.
 * previous carries the last input across calls to supply delayed[0]. The mono and stereo classes
 * share this path and differ only in element and section type.
 */
#include "HilbertTransformer.h"

namespace vlk::dsp
{

namespace
{
    // Each section runs through the whole block before the next one starts, so
    // its state stays in registers for the block.
    void runSection (HilbertSection& s, double* a, int count) noexcept
    {
        double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
        const double c = s.c;
        for (int n = 0; n < count; ++n)
        {
            const double x = a[n];
            // In the z^-2 allpass, x1 and y1 only carry the one-sample lag that turns them into x2
            // and y2.
            const double y = c * (x + y2) - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            a[n] = y;
        }
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = y1;
        s.y2 = y2;
    }

    void runSection (StereoHilbertSection& s, StereoSample* a, int count) noexcept
    {
        StereoSample x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
        const double c = s.c;
        for (int n = 0; n < count; ++n)
        {
            const StereoSample x = a[n];
            const StereoSample y { c * (x.left + y2.left) - x2.left, c * (x.right + y2.right) - x2.right };
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            a[n] = y;
        }
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = y1;
        s.y2 = y2;
    }

    template <typename Element, typename Sections>
    void processChains (Sections& sections, Element& previous, const Element* input, Element* direct, Element* delayed, int count) noexcept
    {
        // An empty or negative count leaves previous and all section state untouched.
        if (count <= 0)
            return;
        // delayed is filled before direct is copied and must not share storage with input: writing
        // delayed[1] = input[0] would overwrite input[1] before it is read.
        delayed[0] = previous;
        for (int i = 1; i < count; ++i)
            delayed[i] = input[i - 1];
        previous = input[count - 1];
        if (direct != input)
            for (int i = 0; i < count; ++i)
                direct[i] = input[i];

        for (std::size_t s = 0; s < sections.size(); ++s)
            runSection (sections[s], s % 2 == 0 ? direct : delayed, count);
    }
} // namespace

HilbertTransformer::HilbertTransformer() noexcept
{
    for (std::size_t s = 0; s < sections.size(); ++s)
        sections[s].c = hilbertCoefficients[s];
}

void HilbertTransformer::process (const double* input, double* direct, double* delayed, int count) noexcept
{
    processChains (sections, previous, input, direct, delayed, count);
}

void HilbertTransformer::reset() noexcept
{
    previous = 0.0;
    for (auto& s : sections)
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

StereoHilbertTransformer::StereoHilbertTransformer() noexcept
{
    for (std::size_t s = 0; s < sections.size(); ++s)
        sections[s].c = hilbertCoefficients[s];
}

void StereoHilbertTransformer::process (const StereoSample* input, StereoSample* direct, StereoSample* delayed, int count) noexcept
{
    processChains (sections, previous, input, direct, delayed, count);
}

void StereoHilbertTransformer::reset() noexcept
{
    previous = {};
    for (auto& s : sections)
        s.x1 = s.x2 = s.y1 = s.y2 = StereoSample {};
}

} // namespace vlk::dsp
