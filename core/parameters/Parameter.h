#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Bits of a parameter's flags word.
struct ParameterFlags
{
    enum : int
    {
        NoRounding = 0x1,
        NotAutomatable = 0x4,
        ResendOnRateChange = 0x8,
        NoUndo = 0x10,
        Inverted = 0x20,
        NotInPresets = 0x100,
        Meta = 0x200,
        NotSaved = 0x400,
        ResetWithBypass = 0x800,
        Bypass = 0x1000
    };
};

// Bits of a parameter's change word. Each consumer test-and-clears only its
// own Pending bit; value setters raise all sixteen low bits.
struct ParameterChanges
{
    enum : int
    {
        PendingDsp = 0x1,
        PendingEditor = 0x2,
        PendingHost = 0x4,
        // The owning list's next save: set since the list was last loaded or
        // saved, even to the value it had (see ParamList::takeSetKeys).
        PendingSave = 0x8,
        AllValueBits = 0xffff,
        // A host write tells everybody but the host itself.
        HostValueBits = 0xfffb,
        RangeChanged = 0x10000,
        VisibleRangeChanged = 0x20000,
        DefaultChanged = 0x40000
    };
};

// One point of a slider-travel warp: slider position x maps to law position y.
struct SkewPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// The model of one plug-in parameter: identity, range, value law, text forms,
// tick list and the change word through which the DSP dispatch, the editor and
// the host adapter learn that the value moved.
//
// Threads: values, ranges and texts belong to the thread that owns the list
// (or to whoever holds the state manager's mutex); only the change word is
// shared lock-free with the audio thread and host threads.
class Parameter
{
public:
    // keyText is the key, optionally followed by "|" and an alternative key.
    // An empty label takes the whole keyText. labelsText is split at "|"
    // (double quotes protect a bar): one token is the minimum label, two are the
    // minimum and maximum labels, three are minimum, centre and maximum labels.
    Parameter (const juce::String& keyText, const juce::String& label, const juce::String& unit,
               int decimals, const juce::String& labelsText,
               double minimum, double maximum, double defaultValue, int flags);

    virtual ~Parameter();

    // Returned by lookups with an index outside a list. It never changes: every
    // setter ignores it, so a bad index from a host or a state cannot write data
    // that all lookups share.
    static Parameter invalid;

    //==============================================================================
    virtual juce::String getTypeName() const;
    virtual juce::String getName() const;
    virtual bool hasAltName() const;
    virtual juce::String getAltName() const;
    virtual juce::String getLabel() const;
    virtual juce::String getUnit() const;
    virtual int getFlags() const;

    virtual float getNormalisedValue() const;
    virtual void setNormalisedValue (bool force, int mask, float position);
    virtual float getNormalisedInterval (bool visibleRange) const;

    virtual double roundValue (double x) const;
    virtual double roundValueTo (int numDecimals, double x) const;
    virtual int getNumSteps() const;

    virtual void setRange (int numDecimals, bool keepValue, double newMinimum, double newMaximum, double newDefault);
    virtual void setVisibleRange (int numDecimals, double low, double high, double newResetValue);
    virtual void setMinMax (double newMinimum, double newMaximum);

    virtual void setValue (bool force, double newValue);
    virtual double getProcessingValue() const;
    virtual int getIntValue() const;
    virtual bool getBoolValue() const;
    virtual double getValue() const;

    virtual bool isAtMinimum() const;
    virtual bool isAtMaximum() const;
    virtual bool isMinimum (double x) const;
    virtual bool isMaximum (double x) const;
    virtual double getMinimum() const;
    virtual double getMaximum() const;
    virtual double getDefaultValue() const;
    virtual void setDefaultValueNormalised (float position);
    virtual void setDefaultValue (double d);
    virtual int getMinimumInt() const;
    virtual int getMaximumInt() const;
    virtual int getDefaultValueInt() const;

    virtual juce::String getText() const;
    virtual juce::String getTextWithUnit() const;
    virtual bool setFromText (const juce::String& text);

    virtual double normalisedToValue (float position) const;
    virtual float valueToNormalised (double v) const;
    virtual juce::String normalisedToText (float position) const;
    virtual juce::String normalisedToTextWithUnit (float position) const;
    virtual juce::String valueToText (double x) const;
    virtual juce::String valueToTextWithUnit (double x) const;
    virtual bool textToValue (const juce::String& text, double& out) const;
    virtual bool textWithUnitToValue (const juce::String& text, double& out) const;
    virtual bool textToNormalised (const juce::String& text, float& out) const;
    virtual bool textWithUnitToNormalised (const juce::String& text, float& out) const;

    // The change word: one atomic OR per set, one atomic fetch-and per
    // test-and-clear, so no consumer's bit is lost to a concurrent writer.
    virtual bool isChanged (int mask) const;
    virtual bool testAndClearChanged (int mask);
    virtual void setChanged (int mask);

    // The owning list's signal-path flag: a PendingDsp raise sets it after the
    // parameter's own bit, so a dispatch that takes the flag before it scans
    // cannot miss a change (see ParamList::takeDspChangeSignal).
    void attachDspChangeSignal (std::atomic<bool>* signal) noexcept { dspChangeSignal = signal; }

    virtual void buildDefaultTicks();
    virtual bool hasLinearTicks() const;

    // Replaces the tick list with the one a tick text describes: values joined
    // by "," (the minimum goes in front and the maximum at the end when they
    // differ), or ":from:to:step" where the step may end in "S" (subdivisions)
    // or "L" (value steps whatever the law).
    void parseTicks (const juce::String& tickText);

    //==============================================================================
    // Read access to the fields that have no operation of their own.
    double getResetValue() const noexcept { return resetValue; }
    double getCentre() const noexcept { return centre; }
    double getVisibleMinimum() const noexcept { return visibleMinimum; }
    double getVisibleMaximum() const noexcept { return visibleMaximum; }
    int getDecimals() const noexcept { return decimals; }
    const juce::StringArray& getLabels() const noexcept { return labels; }
    const juce::String& getMinLabel() const noexcept { return minLabel; }
    const juce::String& getMaxLabel() const noexcept { return maxLabel; }
    const juce::String& getCentreLabel() const noexcept { return centreLabel; }
    const std::vector<double>& getTicks() const noexcept { return ticks; }
    const std::vector<SkewPoint>& getSkew() const noexcept { return skew; }
    // The value as last stored, before the visible-range clamp of getValue.
    double getStoredValue() const noexcept { return value; }
    bool isInvalid() const noexcept { return sentinel; }

    // Warps the slider travel through the given points (sorted by x and by y);
    // an empty table leaves every law unwarped. The value stays, its position
    // follows the new warp.
    void setSkew (std::vector<SkewPoint> points);

protected:
    // Slider position -> law position through the skew points, and back.
    float warpPosition (float p) const;
    float unwarpPosition (float p) const;

    // The end labels, matched ignoring case: true with the range end when text
    // is one of them.
    bool matchEndLabel (const juce::String& text, double& out) const;

    // The "pleasant step" shared by getNormalisedInterval and the default tick
    // list: n = 10^decimals * span halved while above limit, |span| / n rounded
    // to 1, 2, 5 or 10 times a power of ten. 0 when the range is empty,
    // reversed or not finite.
    static double niceStep (double span, int numDecimals, double limit);

    juce::String typeName;
    juce::String name;
    juce::String altName;
    juce::String label;
    juce::String unit;
    double minimum = 0.0;
    double maximum = 1.0;
    double centre = 0.5;
    double defaultValue = 0.0;
    double resetValue = 0.0;
    double visibleMinimum = 0.0;
    double visibleMaximum = 1.0;
    int32_t decimals = 0;
    juce::StringArray labels;
    juce::String minLabel;
    juce::String maxLabel;
    juce::String centreLabel;
    int32_t flags = 0;
    // Host, state and editor threads write these while the audio thread's
    // dispatch reads them: atomics, so no reader ever sees a torn value.
    std::atomic<float> position { 0.0f };
    std::atomic<uint32_t> changed { 0 };
    std::vector<double> ticks;
    std::vector<SkewPoint> skew;
    std::atomic<double> value { 0.0 };

private:
    struct SentinelTag
    {
    };
    explicit Parameter (SentinelTag);

    bool sentinel = false;
    std::atomic<bool>* dspChangeSignal = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Parameter)
};
