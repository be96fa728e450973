#pragma once

#include "lookandfeel/LookAndFeelContextMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  The toolbar's preset box. A plain left click opens the stock list of
    presets; a right click or a ctrl-click opens the preset and state menu,
    whose chosen item id goes to the handler the owner installs, together with
    the box's parent at the time the menu opened (null once that parent is gone,
    in which case the handler is not called at all).
*/
class PresetComboBox : public juce::ComboBox
{
public:
    // (chosen item id or 0 when dismissed, the box's parent component)
    using MenuResultHandler = std::function<void (int, juce::Component*)>;

    PresetComboBox();
    ~PresetComboBox() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    virtual void setScale (float newScale);

    // The menu as it would open now.
    juce::PopupMenu buildPresetMenu();

    LookAndFeelContextMenu contextMenuLookAndFeel;

    // Rewritten by the editor's refresh on every tick; the box never writes them.
    bool resetEnabled = false;
    bool overwriteEnabled = false;
    bool deleteEnabled = false;
    bool presetCommandsShown = false;
    bool revertDefaultEnabled = false;

    float scale = 1.0f;
    int widthOverride = -1;

    MenuResultHandler menuResultHandler;

private:
    void showPresetMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};
