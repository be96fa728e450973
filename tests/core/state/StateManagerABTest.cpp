/*
 * Tests the A/B compare slots. While the slots are linked, switching carries the current values
 * across and is recorded as an ABSwitch undo step. Copying in either direction unlinks the slots
 * and sets abEqual. After that, edits on one slot no longer reach the other until the next copy.
 */
#include "StateManagerTestSupport.h"

using namespace StateTest;

namespace
{
    class StateManagerABTest : public StateManagerFixture
    {
    };
}

TEST_F (StateManagerABTest, LinkedSlotsFollowTheCurrentValues)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    EXPECT_FALSE (pm.bIsActive);
    EXPECT_TRUE (pm.abLinked);

    sm->switchToB();
    EXPECT_TRUE (pm.bIsActive);
    edit (*sm, threshold, -12.0);
    const double edited = value (*sm, threshold);

    sm->switchToA();
    EXPECT_FALSE (pm.bIsActive);
    EXPECT_EQ (value (*sm, threshold), edited);
    // The newest undo entry is the switch itself, and wasB is set because this switch left B.
    EXPECT_EQ (sm->getUndoHistory().getNewest()->op, UndoOp::ABSwitch);
    EXPECT_TRUE (sm->getUndoHistory().getNewest()->wasB);
}

TEST_F (StateManagerABTest, CopyingUnlinks)
{
    auto sm = makeStateManager();
    const auto& pm = *sm->getParamManager();
    edit (*sm, threshold, -5.0);
    const double a = value (*sm, threshold);

    // A active: the current values stay.
    sm->copyAToB();
    EXPECT_FALSE (pm.abLinked);
    EXPECT_TRUE (sm->abEqual.load());
    EXPECT_EQ (value (*sm, threshold), a);

    sm->switchToB();
    EXPECT_EQ (value (*sm, threshold), a);
    edit (*sm, threshold, -12.0);
    const double b = value (*sm, threshold);
    EXPECT_FALSE (sm->abEqual.load());

    // Edits on B no longer reach A.
    sm->switchToA();
    EXPECT_EQ (value (*sm, threshold), a);
    sm->switchToB();
    EXPECT_EQ (value (*sm, threshold), b);

    // B active: copying A over it shows A's values at once.
    sm->copyAToB();
    EXPECT_EQ (value (*sm, threshold), a);
    EXPECT_TRUE (sm->abEqual.load());

    // And the other way round, with A active.
    edit (*sm, softKnee, 7.0);
    const double knee = value (*sm, softKnee);
    sm->switchToA();
    // A still shows a soft knee of 1.0: the 7.0 edit was made on B after the earlier copy had
    // unlinked the slots.
    EXPECT_EQ (value (*sm, softKnee), 1.0);
    sm->copyBToA();
    EXPECT_EQ (value (*sm, softKnee), knee);
    // The copy also writes the stored A slot, not only the live values.
    EXPECT_EQ (pm.stateA.values[softKnee], knee);
    EXPECT_TRUE (sm->abEqual.load());
}
