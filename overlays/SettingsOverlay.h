#pragma once

#include "platform/AsyncUrl.h"
#include "lookandfeel/LfTextEditor.h"
#include "lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "lookandfeel/LookAndFeelOverlaySymbol.h"
#include "overlays/DesktopFileChooser.h"
#include "overlays/MenuMarker.h"
#include "overlays/MouseToggleButton.h"
#include "overlays/SettingsOverlayOwner.h"
#include "overlays/WindowOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class StateManager;

/*  The settings dialog: a column of page buttons on the left and one page of
    controls on the right (mouse behaviour, scale and frame rate, processing,
    AAX flags, local data, updates, help links, about).

    Most controls only report: the dialog sends an action string and the editor
    reads the control's new state. The frame rate and the AAX flag are stored
    here, links are opened here and the local-data procedures run from here.

    Message thread only, except refreshUpdateStatus, which the update check may
    call from its worker thread while it holds the message-manager lock.
*/
class SettingsOverlay : public WindowOverlay,
                        public juce::Slider::Listener,
                        public juce::TextEditor::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Timer,
                        public AsyncUrl::Listener
{
public:
    enum Page
    {
        sliders,
        graphics,
        processing,
        aaxConfig,
        localData,
        updates,
        help,
        about,
        numPages
    };

    SettingsOverlay (const juce::String& title, int wrapperType, StateManager*, SettingsOverlayOwner*);
    ~SettingsOverlay() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void timerCallback() override {}

    void asyncUrlTextLoaded (AsyncUrl*, const juce::String&) override;
    void asyncUrlFailed (AsyncUrl*, const juce::String&) override;

    // Shows that page and remembers it for the next dialog of the process.
    void showPage (int page);

    // Writes what the last update check found (or errorText, when not empty)
    // into the Updates page and enables its buttons to match.
    void refreshUpdateStatus (const juce::String& errorText);

    // The Processing page's text for a latency and a host rate (0: not set yet).
    static juce::String makeProcessingText (int latencySamples, double sampleRate);

    // The update status for a stored version and check time; empty errorText
    // for none. Pure: nowMs is the wall clock in milliseconds since 1970.
    struct UpdateStatus
    {
        juce::String text;
        bool checkEnabled = true;
        bool downloadEnabled = true;
    };
    static UpdateStatus describeUpdateStatus (const juce::String& errorText, const juce::String& storedVersion,
                                              const juce::String& storedTimeMs, bool updateAvailable, juce::int64 nowMs);

    // The wall clock refreshUpdateStatus reads; tests replace it.
    static std::function<juce::int64()> clockMs;

    // The addresses the link buttons open.
    static juce::String linkFor (const juce::Button&, const SettingsOverlay&);
    static const char* const productPageUrl;
    static const char* const manualUrl;
    static const char* const bugReportUrl;
    static const char* const videoTutorialUrl;
    static const char* const facebookUrl;
    static const char* const twitterUrl;
    static juce::String supportMailUrl();

    static const std::array<juce::String, numPages> pageNames;
    static int lastShownPage;

    //==============================================================================
    // The looks come first so that they outlive every control that uses them.
    LfTextEditor textEditorLookAndFeel;
    LookAndFeelOverlayCheckbox checkboxLookAndFeel;
    LookAndFeelOverlaySymbol glyphButtonLookAndFeel;

    SettingsOverlayOwner* editor = nullptr;

    // Sliders
    juce::Label continuousDragLabel;
    juce::ToggleButton linearDragButton { "Linear" };
    juce::ToggleButton velocityDragButton { "Velocity" };
    juce::Label dragSensitivityLabel;
    juce::Slider dragSensitivitySlider;
    juce::Label mouseConfigurationLabel;
    MouseToggleButton mouseButtonsToggle;
    juce::ToggleButton invertMouseButtonsToggle;

    // Graphics
    juce::Label uiScaleLabel;
    juce::ToggleButton scale100Button { "100%" };
    juce::ToggleButton scale125Button { "125%" };
    juce::ToggleButton scale150Button { "150%" };
    juce::Label framerateLabel;
    juce::Slider framerateSlider;

    // Help
    juce::Label helpLabel;
    juce::TextButton manualButton, videoTutorialButton, reportBugButton, supportButton;

    // Updates
    juce::Label updatesLabel;
    juce::TextEditor updateStatusText;
    juce::TextButton checkForUpdatesButton, downloadButton;
    juce::Label automaticLookupsLabel;
    juce::ToggleButton dailyCheckToggle;

    // Local Data
    juce::Label localDataLabel;
    juce::TextEditor localDataText;
    juce::Label importLabel;
    juce::TextEditor importText;
    juce::Label exportLabel;
    juce::TextEditor exportText;
    juce::TextButton importButton, exportButton, deleteLocalDataButton, revealLocalDataButton;

    // AAX Config
    juce::Label aaxLabel;
    juce::TextEditor aaxIntroText, pluginIdText;
    juce::ToggleButton legacyPluginIdToggle;

    // Processing
    juce::Label processingLabel;
    juce::TextEditor processingText;
    juce::ToggleButton highestQualityToggle;

    // About
    juce::Label productNameLabel;
    juce::ShapeButton logoButton { juce::String(), juce::Colour (0xff000000), juce::Colour (0xff000000), juce::Colour (0xff000000) };
    juce::TextEditor aboutText;
    juce::TextButton websiteButton, twitterButton, facebookButton;

    int latencySamples = 0;
    double sampleRate = 0.0;
    int wrapperType = 0;
    StateManager* stateManager = nullptr;

    juce::Viewport pageViewport;
    std::array<juce::Component, numPages> pages;
    std::array<juce::ToggleButton, numPages> pageButtons;
    MenuMarker updateMarker;
    AsyncUrl asyncUrl;

private:
    void buildSlidersPage();
    void buildGraphicsPage();
    void buildProcessingPage();
    void buildAaxPage();
    void buildHelpPage();
    void buildUpdatesPage();
    void buildLocalDataPage();
    void buildAboutPage();

    void setUpHeading (juce::Label&, const juce::String& text);
    void setUpRadioToggle (juce::ToggleButton&, int groupId);
    void setUpTickBox (juce::ToggleButton&, const juce::String& text);
    void setUpTextButton (juce::TextButton&, const juce::String& text, bool glyph = false, const juce::String& tooltip = {});
    void setUpPageText (juce::TextEditor&, const juce::String& text, bool scrollBars = true);
    void setUpBarSlider (juce::Slider&, double minimum, double maximum, double resetValue, const juce::String& suffix);

    void layOutPages (int pageWidth, int pageHeight);
    void setPageTextFont (juce::TextEditor&);

    void openLink (const juce::String& url);
    void storeLegacyPluginIdFlag();
    void refreshUpdateMarker();

    // The local-data procedures of the Local Data page's four buttons.
    void importLocalData();
    void exportLocalData();
    void deleteLocalData();
    void revealLocalData();
    void exportLocalDataTo (const juce::File& target);
    void showLocalDataOutcome (const juce::String& title, const juce::String& message, bool tiedToDialog = true);
    std::unique_ptr<DesktopFileChooser> localDataChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};
