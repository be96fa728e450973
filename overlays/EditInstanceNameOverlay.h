#pragma once

#include "overlays/NameFieldOverlay.h"

class VelkorinAudioProcessor;

/*  Renames this plug-in instance. Unlike the preset dialogs it applies the
    result itself, then tells the editor. The name is trimmed first and must
    not be empty nor another live instance's name (compared exactly); the test
    runs on every edit and again at confirmation, under the instance
    registry's lock, and a refused name disables "Rename Instance" and Return
    alike and says why under the field. The instance's own unchanged name is
    not refused, only not worth renaming to.
*/
class EditInstanceNameOverlay : public NameFieldOverlay
{
public:
    EditInstanceNameOverlay (const juce::String& titleToShow, VelkorinAudioProcessor* processorToRename);
    ~EditInstanceNameOverlay() override;

    // Sets the trimmed name when the rule accepts it, then sends the action
    // and the close request; otherwise shows the reason and stays open.
    void renameInstance();

    void evaluateName() override;

    VelkorinAudioProcessor* processor;

    static constexpr const char* emptyNameText = "Please enter an instance name.";
    static constexpr const char* takenNameText = "Another instance already has this name.";

protected:
    juce::String getSentence() const override { return "Rename this specific plugin instance."; }
    void confirmName() override { renameInstance(); }

private:
    enum class Verdict
    {
        accepted,
        unchanged,
        empty,
        taken
    };
    // Call with the registry's lock held when the verdict is acted on.
    Verdict judge (const juce::String& trimmed) const;
    void show (Verdict verdict);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditInstanceNameOverlay)
};
