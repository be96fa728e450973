/*
 * Checks PresetState, the per-preset record of name, live values, stored values, inclusion flags
 * and extra attributes. A new record sizes each vector to its count with zeros and false. A copy
 * takes every field, while assignment takes the data but keeps the target's count and partial
 * flag. The getters read 0 outside the record.
 */
#include "core/state/PresetState.h"

#include <gtest/gtest.h>

TEST (PresetStateTest, NewRecordIsEmptyForItsCount)
{
    const PresetState state (3);

    EXPECT_EQ (state.count, 3);
    EXPECT_TRUE (state.name.isEmpty());
    EXPECT_TRUE (state.extraAttributes.empty());
    EXPECT_EQ (state.values, std::vector<double> (3, 0.0));
    EXPECT_EQ (state.storedValues, std::vector<double> (3, 0.0));
    EXPECT_EQ (state.included, std::vector<bool> (3, false));
    EXPECT_FALSE (state.modified || state.used || state.partial);
}

TEST (PresetStateTest, CopyTakesEverythingAssignmentKeepsCountAndPartial)
{
    PresetState source (2);
    source.name = "Bass";
    source.values = { 1.0, 2.0 };
    source.storedValues = { 3.0, 4.0 };
    source.included = { true, false };
    source.extraAttributes["colour"] = "red";
    // Every flag is set so the checks below show which ones copying and assignment carry over.
    source.modified = source.used = source.partial = true;

    const PresetState copy (source);
    EXPECT_EQ (copy.count, 2);
    EXPECT_TRUE (copy.partial);
    EXPECT_EQ (copy.values, source.values);

    // The count of 5 differs from the source's 2, so the later checks show that assignment leaves
    // count at 5 even though the vectors now hold only 2 values.
    PresetState target (5);
    target = source;
    EXPECT_EQ (target.name, "Bass");
    EXPECT_EQ (target.values, source.values);
    EXPECT_EQ (target.storedValues, source.storedValues);
    EXPECT_EQ (target.included, source.included);
    EXPECT_EQ (target.extraAttributes, source.extraAttributes);
    EXPECT_TRUE (target.modified && target.used);
    EXPECT_EQ (target.count, 5);
    // The target was built with partial false and keeps it, although the source's partial is true.
    EXPECT_FALSE (target.partial);
}

TEST (PresetStateTest, ValuesBeyondTheRecordReadAsZero)
{
    PresetState state (2);
    state.values = { 1.0, 2.0, 3.0 }; // longer than the count, as after assigning a longer record
    state.storedValues = { 5.0 };

    EXPECT_EQ (state.getValue (1), 2.0);
    // The vector does hold 3.0 at index 2, so getValue limits the index by count and not only by
    // the vector's length.
    EXPECT_EQ (state.getValue (2), 0.0); // beyond the count
    EXPECT_EQ (state.getValue (-1), 0.0);
    EXPECT_EQ (state.getStoredValue (0), 5.0);
    // storedValues holds one entry, so index 1 lies past its end and reads 0 although count is 2.
    EXPECT_EQ (state.getStoredValue (1), 0.0); // beyond the vector
}
