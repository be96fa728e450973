#pragma once

// A state manager over the small test parameter set, with three named factory
// presets, four user slots named like the product's, a temporary home and an
// injectable millisecond clock, plus a snapshot of everything a user sees.

#include "StateTestSupport.h"

#include "core/state/StateManager.h"

#include <memory>
#include <ostream>
#include <vector>

namespace StateTest
{
    // Slots of makeStateManager: factory 0..2, user 3..6 (numbers 1000..1003).
    enum Slot
    {
        defaultSlot = 0,
        punchSlot,
        glueSlot,
        user0,
        user1,
        user2,
        user3
    };

    inline const char* factoryDocument()
    {
        return R"(<presets>
            <preset _Name_="Default"><Velkorin thresholdParam="-1" peakCrestParam="3" softKneeParam="1"/></preset>
            <preset _Name_="Punch"><Velkorin thresholdParam="-20" peakCrestParam="5" softKneeParam="2"/></preset>
            <preset _Name_="Glue"><Velkorin thresholdParam="-10" peakCrestParam="-3" softKneeParam="6"/></preset>
        </presets>)";
    }

    class StateManagerFixture : public ProductFileFixture
    {
    protected:
        std::unique_ptr<StateManager> makeStateManager()
        {
            auto manager = makeManager (3, 4);

            for (int i = 0; i < 4; ++i)
                manager->presets[(size_t) (user0 + i)].name = "USER00" + juce::String (i + 1);

            manager->setupPresets (parse (factoryDocument()).get());
            return std::make_unique<StateManager> (manager.release(), fileName, [this]
                                                   { return nowMs; });
        }

        // A product file holding user presets: (number, name, threshold).
        struct StoredPreset
        {
            int number;
            const char* name;
            double threshold;
            bool deleted = false;
        };

        void writeUserPresets (const std::vector<StoredPreset>& presets) const
        {
            juce::String text ("<Velkorin><presets>");

            for (const auto& p : presets)
                text << "<preset _No_=\"" << p.number << "\" _Name_=\"" << p.name << "\" thresholdParam=\""
                     << p.threshold << "\"" << (p.deleted ? " _Deleted_=\"1\"" : "") << "/>";

            writeProductFile (text + "</presets></Velkorin>");
        }

        // Moves the clock on; every test starts far from 0 so that no entry
        // counts as recent by accident.
        void advance (uint32_t ms) { nowMs += ms; }

        static double value (StateManager& sm, int index)
        {
            return sm.getParamManager()->getParameter (index)->getValue();
        }

        static float position (StateManager& sm, int index)
        {
            return sm.getParamManager()->getParameter (index)->getNormalisedValue();
        }

        // The editor's write of a value.
        static void edit (StateManager& sm, int index, double v)
        {
            sm.setParameter (index, sm.getParamManager()->getParameter (index)->valueToNormalised (v));
        }

        // Separate undo steps: edits far enough apart never merge.
        void step (StateManager& sm, int index, double v)
        {
            advance (5000);
            edit (sm, index, v);
        }

        // User slot 1 edited and left, Glue current and edited, A and B
        // unlinked with B active.
        void editPresetsAndAB (StateManager& sm)
        {
            sm.selectPreset (user1);
            step (sm, threshold, -33.0);
            sm.renamePreset (user1, "Vocal");
            sm.selectPreset (glueSlot);
            step (sm, softKnee, 9.0);
            sm.copyAToB();
            sm.switchToB();
            step (sm, releaseRms, 500.0);
            step (sm, keyHPSlope, 3.0);
        }

        uint32_t nowMs = 1000000;
    };

    // Everything an undo step may have to put back: the live values, the
    // current preset and its name, the A/B flags and what each A/B slot
    // effectively holds (the live values for the active slot, and for both
    // while they are linked).
    struct Snapshot
    {
        std::vector<double> values;
        int currentPreset = 0;
        juce::String currentName;
        bool bIsActive = false;
        bool abLinked = false;
        std::vector<double> a, b;

        explicit Snapshot (StateManager& sm)
        {
            const auto& pm = *sm.getParamManager();

            for (int i = 0; i < pm.getCount(); ++i)
                values.push_back (pm.getParameter (i)->getValue());

            currentPreset = pm.currentPreset;
            currentName = pm.presets[(size_t) pm.currentPreset].name;
            bIsActive = pm.bIsActive;
            abLinked = pm.abLinked;
            a = (! bIsActive || abLinked) ? values : pm.stateA.values;
            b = (bIsActive || abLinked) ? values : pm.stateB.values;
        }

        bool operator== (const Snapshot& o) const
        {
            return values == o.values && currentPreset == o.currentPreset && currentName == o.currentName
                   && bIsActive == o.bIsActive && abLinked == o.abLinked && a == o.a && b == o.b;
        }
    };

    inline std::ostream& operator<< (std::ostream& os, const Snapshot& s)
    {
        os << "preset " << s.currentPreset << " \"" << s.currentName << "\" " << (s.bIsActive ? "B" : "A")
           << (s.abLinked ? " linked" : " unlinked") << " values";

        for (auto v : s.values)
            os << " " << v;

        os << " A";
        for (auto v : s.a)
            os << " " << v;

        os << " B";
        for (auto v : s.b)
            os << " " << v;

        return os;
    }
}
