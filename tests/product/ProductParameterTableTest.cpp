/*
 * Checks the parameter manager that createParamManager builds. It compares each parameter's key,
 * label, unit, type, range, flags, step count and default text against a row list kept here. It
 * then checks text parsing, the twenty preset slots and their values, preset selection with
 * clamping, and which parameters own built-in tick lists. Every test builds a fresh manager, so no
 * state passes between tests. The row and preset lists are indexed in table order, the same order
 * as getParameter's index and the Table enumerators.
 */
#include "product/ProductParameterTable.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{
    namespace Table = ProductParameterTable;

    // One expected parameter. Field order matches the brace initialisers in expectedRows, so
    // reordering fields shifts every column of the table without a compile error.
    struct Row
    {
        const char* key;
        const char* label;
        const char* unit;
        const char* typeName;
        // Compared with EXPECT_DOUBLE_EQ, so values such as 1.1 and 0.02 only need to match within
        // a few ulps.
        double minimum, maximum;
        // Checked as both the starting value and the default value. For example, dryMixParam
        // starts at its minimum -60 and reads "off".
        double factoryDefault;
        // Matched exactly against getFlags, so any extra or missing bit fails the row.
        int flags;
        // Zero for every continuous parameter. The tick test relies on exactly these zero-step
        // rows owning built-in tick lists.
        int numSteps;
        const char* defaultText; // the value's text without unit
    };

    // The product's table, written out independently of the code that builds it.
    const std::array<Row, Table::parameterCount>& expectedRows()
    {
        // The function-local static builds the table once for all tests. The array size is
        // parameterCount, so a 22nd row fails to compile, while a missing row would be
        // value-initialised with null strings.
        static const std::array<Row, Table::parameterCount> rows { {
            { "thresholdParam", "Threshold", "dB", "Parameter", -50, 0, 0, 0x820, 0, "0.0" },
            { "peakCrestParam", "Peak Crest", "dB", "Parameter", -6, 16, 3, 0, 0, "3.0" },
            { "softKneeParam", "Soft Knee", "dB", "Parameter", 0, 16, 1, 0, 0, "1.0" },
            { "ratioParam", "Ratio", ":1", "RatioParameter", 1.1, 7, 2, 0, 0, "2.0" },
            { "attackParam", "Attack", "ms", "PowerTimeParameter", 0.02, 250, 6, 0, 0, "6.0" },
            { "releasePeakParam", "Release Peak", "ms", "LogTimeParameter", 10, 2000, 80, 0, 0, "80" },
            { "releaseRMSParam", "Release RMS", "ms", "LogTimeParameter", 20, 2000, 220, 0, 0, "220" },
            { "makeUpParam", "Makeup", "dB", "MakeupParameter", -60, 18, 0, 0x800, 0, "0.0" },
            { "dryMixParam", "Dry Mix", "dB", "DecibelParameter", -60, 0, -60, 0x800, 0, "off" },
            { "dryWetParam", "Dry Wet", "%", "Parameter", 0, 100, 0, 0x820, 0, "0.0" },
            { "dryMixModeParam", "Dry Mix Mode", "", "DiscreteParameter", 0, 1, 0, 0, 2, "Dry Mix" },
            { "outGainParam", "Out Gain", "dB", "DecibelParameter", -20, 20, 0, 0x800, 0, "0.0" },
            { "keyHPFrequencyParam", "SC HP Freq", "Hz", "FrequencyParameter", 25, 500, 100, 0, 0, "100" },
            { "keyHPSlopeParam", "SC HP Slope", "", "DiscreteParameter", 0, 3, 1, 0, 4, "3dB/oct" },
            { "keyStereoDiffParam", "SC Stereo Diff", "%", "Parameter", 0, 100, 80, 0, 0, "80" },
            { "deltaParam", "Delta", "", "BooleanParameter", 0, 1, 0, 0x10, 2, "Off" },
            { "bypassParam", "Bypass", "", "BooleanParameter", 0, 1, 0, 0x1010, 2, "Off" },
            { "qualityParam", "Quality", "", "DiscreteParameter", 0, 1, 1, 0x100, 2, "Precise" },
            { "modeParam", "Mode", "", "DiscreteParameter", 0, 5, 1, 0, 6, "Stereo" },
            { "grDispScaleParam", "GR Disp Scale", "", "DiscreteParameter", 0, 6, 0, 0x10, 7, "0" },
            { "grDispModeParam", "GR Disp Mode", "", "DiscreteParameter", 0, 1, 0, 0x10, 2, "Gain Reduction" },
        } };
        return rows;
    }

    // The values the factory presets' texts give (labels and choices resolved),
    // in table order; column 6 of slot 7 holds the text "2.0" as written.
    struct PresetRow
    {
        // Slot name, as the manager reports it in preset.name.
        const char* name;
        // Resolved numbers in table order. The quality and mode columns are 1 in every row.
        std::array<double, Table::parameterCount> values;
    };

    // Ten rows, one per factory slot in slot order. Each row is compared against the live slot,
    // its stored values and initialPresets.
    const std::array<PresetRow, Table::factoryPresetCount>& expectedPresets()
    {
        //                       thr   crest knee ratio attack relP relR  mkup dryM dryW mode out  hpf  slope diff dl bp q  m  grS grM
        static const std::array<PresetRow, Table::factoryPresetCount> rows { {
            { "Default", { 0, 3, 1, 2, 6, 80, 220, 0, -60, 0, 0, 0, 100, 1, 80, 0, 0, 1, 1, 0, 0 } },
            { "Mastering - Tight", { -25, 4, 2.5, 2, 7, 60, 200, 0, -60, 0, 0, 2, 200, 1, 40, 0, 0, 1, 1, 0, 0 } },
            { "Mastering - Smooth", { -25, 6, 4, 2, 7, 60, 400, 0, -60, 0, 0, 2, 100, 2, 0, 0, 0, 1, 1, 0, 0 } },
            { "Mastering - Warm", { -25, 4, 6, 2, 7, 60, 400, 0, -60, 0, 0, 2, 200, 1, 0, 0, 0, 1, 1, 0, 0 } },
            { "Mastering - Punchy (VLK)", { -20, 0, 1.5, 2, 7, 70, 165, 1.5, -60, 0, 0, 2, 80, 2, 60, 0, 0, 1, 1, 1, 0 } },
            { "Drum Bus - Deep Control", { -25, 1, 3, 4, 1, 40, 200, 0, -60, 0, 0, 4, 80, 2, 100, 0, 0, 1, 1, 0, 0 } },
            { "Drum Bus - Smasher", { -25, -6, 1, 4, 0.5, 50, 200, 0, -60, 0, 0, 6, 25, 3, 0, 0, 0, 1, 1, 0, 0 } },
            { "Drum Bus - Ger:Bra 2014", { -20, -2, 1, 7, 0.02, 30, 2, 0, -60, 0, 0, 6, 50, 3, 0, 0, 0, 1, 1, 0, 0 } },
            { "Vocal Bus - Tight", { -25, 4, 2, 2.5, 1, 20, 180, 0, -60, 0, 0, 3, 250, 1, 100, 0, 0, 1, 1, 0, 0 } },
            { "Vocal Bus - Warm", { -25, 16, 6, 2, 0.02, 20, 250, 0, -60, 0, 0, 4, 200, 2, 80, 0, 0, 1, 1, 0, 0 } },
        } };
        return rows;
    }

    // The table's initial column: what the user slots hold before the product
    // file adds user presets.
    constexpr std::array<double, Table::parameterCount> initialValues {
        0, 3, 1, 2, 10, 80, 220, 0, -60, 100, 0, 0, 90, 1, 60, 0, 0, 1, 1, 0, 0
    };
}

TEST (ProductParameterTable, ParametersMatchTheTableWithDefaultsFromTheDefaultPreset)
{
    const auto manager = Table::createParamManager();
    // Written as 21 rather than parameterCount, so the constant itself is checked too.
    ASSERT_EQ (manager->getCount(), 21);

    for (int i = 0; i < Table::parameterCount; ++i)
    {
        const auto& row = expectedRows()[(size_t) i];
        SCOPED_TRACE (row.key);
        const auto* p = manager->getParameter (i);
        ASSERT_FALSE (p->isInvalid());

        EXPECT_EQ (p->getName(), row.key);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->getUnit(), row.unit);
        EXPECT_EQ (p->getTypeName(), row.typeName);
        EXPECT_DOUBLE_EQ (p->getMinimum(), row.minimum);
        EXPECT_DOUBLE_EQ (p->getMaximum(), row.maximum);
        EXPECT_EQ (p->getFlags(), row.flags);
        EXPECT_EQ (p->getNumSteps(), row.numSteps);
        // A current value equal to the factory default shows that construction leaves every
        // parameter on the Default preset's value.
        EXPECT_DOUBLE_EQ (p->getValue(), row.factoryDefault);
        EXPECT_DOUBLE_EQ (p->getDefaultValue(), row.factoryDefault);
        // Text without the unit; getTextWithUnit is checked in the text test.
        EXPECT_EQ (p->getText(), row.defaultText);
    }

    // An out-of-range index yields an object that reports itself invalid rather than a null
    // pointer, so calling isInvalid on it is allowed.
    EXPECT_TRUE (manager->getParameter (21)->isInvalid());
}

TEST (ProductParameterTable, OnlyBypassCarriesTheBypassFlagAndNothingIsMetaOrUnsaved)
{
    const auto manager = Table::createParamManager();

    for (int i = 0; i < Table::parameterCount; ++i)
    {
        SCOPED_TRACE (i);
        const int flags = manager->getParameter (i)->getFlags();
        // The Bypass bit must be set at Table::bypass and clear at every other index.
        EXPECT_EQ ((flags & ParameterFlags::Bypass) != 0, i == Table::bypass);
        // None of these three bits may appear on any of the 21 parameters.
        EXPECT_EQ (flags & (ParameterFlags::Meta | ParameterFlags::NotSaved | ParameterFlags::NotAutomatable), 0);
    }
}

TEST (ProductParameterTable, EveryParameterLeavesWithItsDspChangePending)
{
    const auto manager = Table::createParamManager();

    // PendingDsp must be set on all 21 parameters straight after construction, before any value is
    // set.
    for (int i = 0; i < Table::parameterCount; ++i)
        EXPECT_TRUE (manager->getParameter (i)->isChanged (ParameterChanges::PendingDsp)) << i;
}

TEST (ProductParameterTable, TextsReadBackWithLabelsChoicesAndUnits)
{
    const auto manager = Table::createParamManager();

    struct Case
    {
        int index;
        const char* text;
        double value;
    };
    // Texts parse case-insensitively and may name range ends by their labels. Peak crest reads
    // "Peak" as its minimum -6 and "rms" as its maximum 16. Dry mix reads "off" as -60 and accepts
    // a comma decimal, so "-3,5" gives -3.5. Choice texts map to their step index, so "12dB/oct"
    // gives 3.
    const Case cases[] = {
        { Table::peakCrest, "Peak", -6.0 },
        { Table::peakCrest, "rms", 16.0 },
        { Table::dryMix, "off", -60.0 },
        { Table::dryMix, "-3,5", -3.5 },
        { Table::keyHPSlope, "6dB/oct", 2.0 },
        { Table::keyHPSlope, "6dB/Oct", 2.0 },
        { Table::keyHPSlope, "12dB/oct", 3.0 },
        { Table::dryMixMode, "Dry Wet", 1.0 },
        { Table::mode, "right", 5.0 },
        { Table::quality, "Eco", 0.0 },
        { Table::grDispMode, "Total Gain", 1.0 },
        { Table::delta, "On", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " " + c.text);
        double v = 0.0;
        // textToValue reports success through its return value and writes the number through the
        // reference.
        ASSERT_TRUE (manager->getParameter (c.index)->textToValue (c.text, v));
        EXPECT_DOUBLE_EQ (v, c.value);
    }

    // getTextWithUnit joins the text and the unit with one space.
    EXPECT_EQ (manager->getParameter (Table::threshold)->getTextWithUnit(), "0.0 dB");
    EXPECT_EQ (manager->getParameter (Table::keyHPFrequency)->getTextWithUnit(), "100 Hz");
}

TEST (ProductParameterTable, FactoryPresetsFillTheFirstTenSlotsInDocumentOrder)
{
    const auto manager = Table::createParamManager();
    // Twenty slots: ten factory presets followed by ten user slots, with slot 0 current after
    // construction.
    ASSERT_EQ (manager->getPresetCount(), 20);
    EXPECT_EQ (manager->factoryPresetCount, 10);
    EXPECT_EQ (manager->userPresetCount, 10);
    EXPECT_EQ (manager->currentPreset, 0);

    for (int slot = 0; slot < Table::factoryPresetCount; ++slot)
    {
        const auto& expected = expectedPresets()[(size_t) slot];
        const auto& preset = manager->presets[(size_t) slot];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (preset.name, expected.name);
        // A freshly loaded factory slot must not count as modified.
        EXPECT_FALSE (preset.modified);

        for (int i = 0; i < Table::parameterCount; ++i)
        {
            EXPECT_DOUBLE_EQ (preset.getValue (i), expected.values[(size_t) i]) << expectedRows()[(size_t) i].key;
            // The current, stored and initial copies of each slot must all hold the same resolved
            // value.
            EXPECT_DOUBLE_EQ (preset.getStoredValue (i), expected.values[(size_t) i]);
            EXPECT_DOUBLE_EQ (manager->initialPresets[(size_t) slot].getValue (i), expected.values[(size_t) i]);
        }
    }
}

TEST (ProductParameterTable, UserSlotsHoldTheInitialValuesUnderTheirNumberedNames)
{
    const auto manager = Table::createParamManager();

    for (int slot = Table::factoryPresetCount; slot < manager->getPresetCount(); ++slot)
    {
        const auto& preset = manager->presets[(size_t) slot];
        SCOPED_TRACE (slot);
        // Names count from one, so slot 10 is "USER001" and slot 19 is "USER010". Preset numbers
        // start at 1000 for slot 10.
        EXPECT_EQ (preset.name, juce::String::formatted ("USER%03d", slot - 9));
        EXPECT_EQ (manager->getPresetNumber (slot), 1000 + slot - 10);

        for (int i = 0; i < Table::parameterCount; ++i)
            EXPECT_DOUBLE_EQ (preset.getValue (i), initialValues[(size_t) i]) << i;
    }
}

TEST (ProductParameterTable, SelectingAPresetAppliesItsValuesClampedToTheRange)
{
    const auto manager = Table::createParamManager();

    manager->selectSlot (7); // "Drum Bus - Ger:Bra 2014": RMS release "2.0" is below the minimum
    // Slot 7 stores 2.0 for RMS release, and selection clamps it to the 20 ms minimum.
    EXPECT_DOUBLE_EQ (manager->getParameter (Table::releaseRms)->getValue(), 20.0);
    // 0.02 and 7 are the attack minimum and the ratio maximum, so exact range ends pass unchanged.
    EXPECT_DOUBLE_EQ (manager->getParameter (Table::attack)->getValue(), 0.02);
    EXPECT_DOUBLE_EQ (manager->getParameter (Table::ratio)->getValue(), 7.0);

    manager->selectSlot (6);
    // Slot 6 holds crest -6 and slot 9 holds 16, the two ends of the range.
    EXPECT_DOUBLE_EQ (manager->getParameter (Table::peakCrest)->getValue(), -6.0);
    manager->selectSlot (9);
    EXPECT_DOUBLE_EQ (manager->getParameter (Table::peakCrest)->getValue(), 16.0);

    // Quality is not part of presets: a changed quality survives a preset change.
    manager->getParameter (Table::quality)->setValue (false, 0.0);
    manager->selectSlot (1);
    // Slot 1's data holds quality 1, yet the 0 set just before survives the selection.
    EXPECT_EQ (manager->getParameter (Table::quality)->getIntValue(), 0);
}

TEST (ProductParameterTable, BuiltInTickListsBelongToTheParametersWithoutSteps)
{
    const auto manager = Table::createParamManager();
    // Held as a set so membership can be tested per index.
    std::set<int> ticked (std::begin (Table::tickedParameters), std::end (Table::tickedParameters));

    for (int i = 0; i < Table::parameterCount; ++i)
    {
        SCOPED_TRACE (i);
        const auto* p = manager->getParameter (i);
        // A built-in list exists exactly for the indices in tickedParameters, and those are
        // exactly the parameters with zero steps.
        EXPECT_EQ (Table::getBuiltInTicks (i) != nullptr, ticked.count (i) == 1);
        EXPECT_EQ (p->getNumSteps() == 0, ticked.count (i) == 1);
        // Until the processor installs the built-in lists, the default list stands.
        EXPECT_EQ (p->getTicks().empty(), p->getNumSteps() != 0);
    }

    // Both release parameters use lists with the same text, compared by content with STREQ.
    EXPECT_STREQ (Table::getBuiltInTicks (Table::releasePeak), Table::getBuiltInTicks (Table::releaseRms));
    // Indices outside 0 to 20 return nullptr.
    EXPECT_EQ (Table::getBuiltInTicks (-1), nullptr);
    EXPECT_EQ (Table::getBuiltInTicks (21), nullptr);
}
