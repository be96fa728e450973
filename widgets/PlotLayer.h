#pragma once

#include "widgets/PlotLayerBase.h"

#include <array>
#include <vector>

// A smooth curve through a few dozen sample points on the log-x axis: a
// monotone cubic Hermite spline evaluated once per pixel column, drawn as a
// simplified outline whose colour fades in and out at the ends. Only the
// vertical strips whose curve moved are repainted, so a refresh that brings
// the same curve again costs no painting.
class PlotLayer : public PlotLayerBase
{
public:
    PlotLayer();
    ~PlotLayer() override;

    void paint (juce::Graphics& g) override;
    void recalculate() override;
    void resetCurve (bool repaintNow) override;

    // xs must be positive and strictly increasing; a set with a non-number, a
    // magnitude of 1e5 or more, or x out of order is ignored and the previous
    // curve stays. Fewer than two points give a flat curve at 0.
    void setPoints (const double* xs, const double* ys, int count);

    // Columns [from, to) as a polyline one pixel above the curve, with the
    // points of straight stretches left out.
    void buildOutline (juce::Path& path, int from, int to) const;

    // The column range the outline piece draws, for a layer `width` pixels
    // wide. Neighbouring pieces share a column; the last column is not drawn.
    static juce::Range<int> outlinePieceRange (int piece, int width);

    static constexpr int maxPieces = 32;
    static constexpr int outlinePieceCount = 5;

    std::vector<double> pointX, pointY, tangent;
    const double* xSource = nullptr;
    const double* ySource = nullptr;
    int pointCount = 0;
    bool held = true;

    std::vector<float> curveY, drawnY;

    bool outlineEnabled = true;
    juce::Colour outlineColour { 0xffff0000 };
    float outlineThickness = 2.0f;
    int fadeInWidth = 0, fadeOutWidth = 0;

    bool redrawPending = false;
    int pieceCount = 8;
    std::array<juce::Rectangle<int>, maxPieces> pieceAreas;
    std::array<juce::Path, outlinePieceCount> outlinePieces;

    float bendTolerance = 0.0001f;
    float edgeValue = -200.0f;

private:
    static bool isAcceptable (const double* xs, const double* ys, int count);
    void computeTangents();
    double valueAt (double lx, int& segment) const;
    float toPixel (double value) const;

    std::vector<double> secants;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayer)
};
