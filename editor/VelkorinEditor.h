#pragma once

#include "core/processor/VelkorinAudioProcessor.h"
#include "platform/AsyncUrl.h"
#include "widgets/MenuCommandIds.h"
#include "widgets/PresetComboBox.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelProcessDefault.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "lookandfeel/LookAndFeelToolbarAB.h"
#include "lookandfeel/LookAndFeelToolbarBA.h"
#include "lookandfeel/LookAndFeelToolbarSymbol.h"
#include "overlays/DesktopWindows.h"
#include "overlays/InfoBanner.h"
#include "overlays/SettingsOverlayOwner.h"
#include "overlays/UserDataFolderCheck.h"
#include "overlays/VLKDialog.h"
#include "overlays/WindowOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class BetterSlider;
class DynamicHelpOverlay;

/*  The framework editor every product editor derives from: the toolbar strip
    (undo/redo, preset box and arrows, A/B, help, settings, edition), the
    start-up curtain, the clock thread that drives refresh, the knob edit path
    to the processor, the context menu, the state clipboard and the UI scale.

    Threads: everything runs on the message thread except TimerThread::run.
    The clock never touches the editor itself; it posts a TimerThreadMessage
    that calls refresh only while the editor is in liveEditors.

    Locks: liveEditorsLock, the StateManager's mutex, StateManager::fileLock
    and the settings-cache lock are each held briefly and never two at once;
    the processor's callback lock is only ever tried here.
*/
class VelkorinEditor : public juce::AudioProcessorEditor,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ComboBox::Listener,
                       public juce::ChangeListener,
                       public juce::KeyListener,
                       public juce::ActionListener,
                       public AsyncUrl::Listener,
                       public VLKDialog::Listener,
                       public SettingsOverlayOwner
{
public:
    // Item ids of the context menu and of the preset box's menu, shared with
    // the box. Named through the enumeration (MenuCommand::copyState), so a
    // command and the operation of the same name never clash.
    using MenuCommand = MenuCommandIds::MenuCommand;

    //==============================================================================
    // The refresh clock: one per editor. Posts one message per tick and waits
    // for it, so ticks never overlap and a slow refresh slows the clock down.
    class TimerThread : public juce::Thread
    {
    public:
        TimerThread();
        ~TimerThread() override;

        // Stops the thread if it runs (5000 ms), takes the editor and the
        // interval 1000 / framesPerSecond, and starts it.
        void start (VelkorinEditor* editorToTick, int framesPerSecond);

        void run() override;

        VelkorinEditor* editor = nullptr;
        int intervalMs = 40;

        // Intervals waited out since the start: the clock's own count, which
        // a busy machine cannot stretch as it stretches milliseconds.
        std::atomic<int> intervalsWaited { 0 };

        // Millisecond counter at which the last tick of any editor ended; the
        // clocks of all editors keep 2 ms away from it.
        static std::atomic<juce::uint32> lastTickMs;

    private:
        // Waits until no other clock ticked within 2 ms and stamps this tick
        // (stamp: the millisecond counter claimed); false when the thread is
        // asked to stop meanwhile.
        bool claimTickSlot (juce::uint32& stamp);

        JUCE_DECLARE_NON_COPYABLE (TimerThread)
    };

    // One tick on its way to the message thread.
    class TimerThreadMessage : public juce::MessageManager::MessageBase
    {
    public:
        explicit TimerThreadMessage (VelkorinEditor* editorToTick) :
            editor (editorToTick) {}

        void messageCallback() override;

        VelkorinEditor* editor;
        juce::WaitableEvent handled;
        // Millisecond counter at which the clock posted this tick.
        juce::uint32 postedMs = 0;
    };

    // Covers the whole editor in black until the fourth tick and swallows every
    // click meanwhile.
    class Curtain : public juce::Component
    {
    public:
        Curtain();
        void paint (juce::Graphics&) override;
        void resized() override {}
    };

    //==============================================================================
    explicit VelkorinEditor (VelkorinAudioProcessor& processorToEdit);
    ~VelkorinEditor() override;

    // juce::Component / juce::AudioProcessorEditor
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    int getControlParameterIndex (juce::Component&) override;
    void focusGained (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    //==============================================================================
    // The per-tick work; the product's override calls this one last.
    virtual void refresh();

    // Knob edits: host gestures around StateManager gestures.
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // One edit of the given parameters: the host gestures open before the
    // StateManager's and close after them, so the undo entry the StateManager
    // records (and drops when nothing changed) lies inside the host's gesture.
    void beginEditGesture (std::initializer_list<int> parameterIndices);
    void endEditGesture (std::initializer_list<int> parameterIndices);

    // One change a person makes at once outside a drag (a click on a switch,
    // a choice, a reset): while it lives, the host's gesture is open on each
    // of the parameters, so the host hears begin, the values, end. Where the
    // editor already holds a gesture open on one (a drag), the values go
    // inside that one and nothing is begun twice.
    class ChangeGesture
    {
    public:
        ChangeGesture (VelkorinEditor& editorToEdit, std::vector<int> parameterIndices);
        ~ChangeGesture();

    private:
        VelkorinEditor& editor;
        const std::vector<int> indices;

        JUCE_DECLARE_NON_COPYABLE (ChangeGesture)
    };

    // A control's new value: inside the gesture open on its parameter, or
    // told as a gesture of its own.
    void editParameter (int index, float normalised);

    // Moves every registered knob whose parameter changed outside the editor
    // (PendingEditor) to the parameter's position, without notification, and
    // tells boundKnobFollowed. The product's refresh calls it first.
    void followBoundKnobs();
    virtual void boundKnobFollowed (BetterSlider&) {}

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    // The close request of a hosted overlay.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The results overlays report; the product's override calls this first.
    void actionListenerCallback (const juce::String& message) override;

    virtual void showContextMenu (const juce::MouseEvent&, juce::PopupMenu&);

    // The user's choice of scale: shown and stored.
    void setScale (float requested);
    // Lays the editor out for a scale (the stored one, or one another
    // instance chose) and stores nothing: only a user's choice is a change.
    virtual void showScale (float requested);
    virtual void propagateScale();
    virtual void refreshScale();

    virtual void copyState();
    virtual void pasteState();
    virtual void pasteStateFromText (const juce::String& text);

    // Dims the product's controls; nothing to dim in the framework.
    virtual void updateControlDimming() {}

    virtual void applySliderSettings (int sliderMode, int mouseSensitivity, int incrementMode);
    virtual void makeSliderTextBoxesReadOnly();

    virtual void handleMenuResult (int result);
    // The toolbar's help areas; the product's override calls this first.
    virtual void registerHelpRegions (DynamicHelpOverlay*);

    // Menu callback of both menus: result for the editor the component is.
    static void menuCallback (int result, juce::Component* component);

    // The items this editor appends to a context menu.
    virtual void addContextMenuItems (juce::PopupMenu& menu);

    //==============================================================================
    // Hooks the update check and the overlays fill in; empty until they exist.

    // Called at tick 30 when "checkForUpdate" is 1, and by the settings dialog.
    virtual void startUpdateCheck();
    // Help mode on or off (the help button's toggle state).
    virtual void setHelpMode (bool on);
    virtual void showSettingsDialog();
    // Menu items that open dialogs.
    virtual void showSaveAsNewUserPresetDialog();
    virtual void showOverwriteUserPresetDialog();
    virtual void showDeleteUserPresetDialog();
    virtual void showShareStateDialog();
    virtual void showSaveAsDefaultStateDialog();
    virtual void showRevertDefaultStateDialog();
    virtual void showRenameInstanceDialog();
    // A pasted code that carried a preset name: offer to store it.
    virtual void offerPresetFromPaste (const juce::String& presetName);
    // Tick steps of the banner and the help layer, after updateControlDimming.
    virtual void refreshOverlays();
    // The scale reaches the hosted overlays (end of setScale).
    virtual void applyScaleToOverlays();

    // The factor a host draws the editor at on top of the user's scale
    // (VST3's content scale factor, LV2's ui:scaleFactor), which JUCE's
    // wrappers hand on as the editor's transform; 1 where none is given.
    // The windows the editor opens take it as their desktop scale.
    float getHostScale() const;
    // The wrappers' call: the editor's transform, then the open windows follow.
    void setScaleFactor (float newScale) override;

    // How wide the toolbar is laid out: the panel's width at the scale, or
    // the editor's where a host made it narrower. A host that makes the
    // window wider than the editor asked leaves the layout as it is.
    int getToolbarWidth() const;

    //==============================================================================
    // Overlay hosting: at most one dialog window (owning the overlay it shows),
    // one banner over the toolbar and one help layer, each owned here.

    // Shows the overlay in a new modal dialog window centred on the editor,
    // replacing an open one, and takes the overlay over.
    void showDialog (WindowOverlay* overlay);
    // Replaces any banner by a new one over the toolbar; timeoutMs 0 keeps it
    // until it is closed or replaced.
    void showBanner (juce::Colour colour, const juce::String& text, const juce::String& action, int timeoutMs);
    // The dialog window's title-bar close button.
    void dialogCloseButtonPressed (VLKDialog* window) override;

    // Deletes the help layer; the layer's class is known only where it is built.
    struct HelpOverlayDeleter
    {
        void operator() (DynamicHelpOverlay*) const;
    };

    std::unique_ptr<VLKDialog> dialog;
    // The overlay the dialog window owns; null whenever no dialog is open.
    WindowOverlay* dialogOverlay = nullptr;
    std::unique_ptr<InfoBanner> banner;
    std::unique_ptr<DynamicHelpOverlay, HelpOverlayDeleter> helpOverlay;

    //==============================================================================
    // Preset and instance dialogs: what their confirmations do. The settings
    // steps take the value the settings dialog shows.

    // Says in a message box why a confirmed operation or a paste did not happen.
    virtual void tellUser (const juce::String& message);

    // Tells each settings-file notice (a save that failed, a file kept aside)
    // once; every tick does, and so does every action that saves.
    void showSettingsNotices();

    // The frame rate (5..100, from the slider's value) and a restarted clock.
    void applyFrameRateSetting (double sliderValue);
    void applySliderModeSetting (bool linearDrag);
    void applySliderIncrementSetting (bool mouseButtons);
    void applyMouseSensitivitySetting (double sliderValue);
    // One switch for the daily check and the update banner.
    void applyUpdateCheckSetting (bool on);
    void applyHighestQualitySetting (bool on);

    //==============================================================================
    // Settings dialog: the About page's text for the format the host loaded.
    static juce::String makeAboutText (juce::AudioProcessor::WrapperType);

    //==============================================================================
    // The processor as the framework type.
    VelkorinAudioProcessor& getVelkorinProcessor() noexcept { return velkorinProcessor; }

    // Open editors of the process, by address. The lock is JUCE's recursive,
    // priority-inheriting mutex.
    static std::set<VelkorinEditor*> liveEditors;
    static juce::CriticalSection liveEditorsLock;
    static bool isLive (VelkorinEditor* editor);

    // The settings value parsed as a scale ("," read as "."); 0 for no number.
    static double parseScaleSetting (juce::String text);
    // C atoi limited to 5..100 as an unsigned comparison.
    static int limitFramesPerSecond (int fps);

protected:
    VelkorinAudioProcessor& velkorinProcessor;

public:
    LookAndFeelToolbar lookAndFeelToolbar;
    LookAndFeelToolbarAB lookAndFeelToolbarAB;
    LookAndFeelToolbarBA lookAndFeelToolbarBA;
    LookAndFeelToolbarSymbol lookAndFeelToolbarSymbol;
    LookAndFeelOverlay lookAndFeelOverlay;
    LookAndFeelContextMenu lookAndFeelContextMenu;
    // The process's default look while this is the newest open editor.
    LookAndFeelProcessDefault lookAndFeelDefault;

    juce::String latestVersion;
    bool updateAvailable = false;

    //==============================================================================
    // Update check: asks the update server for the latest version, stores a
    // valid answer in the settings and compares it with the built-in version.
    // Results arrive on the fetch's thread under the message-manager lock.

    AsyncUrl updateFetcher;

    void asyncUrlTextLoaded (AsyncUrl*, const juce::String& text) override;
    void asyncUrlFailed (AsyncUrl*, const juce::String& status) override;

    // updateAvailable and latestVersion from the stored latest version.
    void compareVersions();

    // SettingsOverlayOwner
    int getFramesPerSecond() const override { return framesPerSecond; }
    bool compareUpdateVersions() override
    {
        compareVersions();
        return updateAvailable;
    }
    bool isUpdateAvailable() const override { return updateAvailable; }

    bool isUpdateCheckRunning() const { return updateFetcher.isThreadRunning(); }

    // Runs at the end of every check: empty after a valid answer, otherwise
    // why it failed. The settings dialog's update page follows here.
    virtual void refreshUpdatePage (const juce::String& errorText);

    // What the update banner's click opens.
    void openProductPage();

    // 1 to 4 dot-separated fields of 1 to 9 decimal digits.
    static bool isVersionText (const juce::String& text);

    static constexpr const char* updateServer = "https://velkorin.example";

protected:
    // Scheme, host and port the check asks; tests point it at a server of
    // their own.
    virtual juce::String updateServerOrigin() const { return updateServer; }

private:
    void setUpUpdateCheck();
    juce::URL updateCheckUrl() const;
    void finishUpdateCheck (const juce::String& errorText);

public:
    TimerThread timerThread;

    // Hands JUCE the X events it would leave waiting: without it, the editor
    // and its dialog, grown by a new scale, stay white beyond their old size
    // until the pointer moves.
    juce::SharedResourcePointer<DesktopWindows::QueuedEventWatch> queuedEventWatch;

    int baseWidth = 400;
    int baseHeight = 300;
    int toolbarHeight = 28;
    float scale = 1.0f;

    juce::Array<BetterSlider*> registeredSliders;
    bool sliderSettingsPending = true;

    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    Curtain curtain;

    juce::ToggleButton undoButton, redoButton, copyAToBButton, copyBToAButton,
        helpButton, settingsButton, stateAButton, stateBButton,
        previousPresetButton, nextPresetButton, editionButton;

    PresetComboBox presetBox;
    bool presetBoxShowsHostValues = false;

    StateManager* stateManager = nullptr;

    int tickCount = 0;
    int bannerPhase = 0;
    int framesPerSecond = 25;
    std::atomic<int> refreshesInFlight { 0 };
    // When the clock posted the tick now being handled (0 for a refresh not
    // started by the clock); the message thread may lag behind the clock.
    juce::uint32 tickPostedMs = 0;

    // The built-in version the settings are checked against.
    static constexpr const char* builtInVersion = "1.6.6";

private:
    // Preset actions of the dialogs.
    void createUserPreset (const juce::String& name);
    void overwriteUserPreset (int slot, const juce::String& openedName, const juce::String& newName);
    void deleteUserPreset (int slot, const juce::String& name);
    void handleSettingsAction (const juce::String& message);

    // Overlay hosting steps.
    void closeDialog();
    void removeBanner();
    void removeHelpOverlay();
    void closeOverlays();
    void layOutOverlays();

    // Construction steps that read and write settings.
    void updateVersionBookkeeping();
    void readScaleSetting();
    void readFrameRateSetting();
    void fillPresetBox();

    // Refresh steps.
    void advanceCurtain();
    void followSettingsGeneration();
    void dispatchPendingChanges();
    void checkGlobalSettingsFile();
    // A data folder replaced since this instance last looked (a local-data
    // import, here or in another process): its settings and presets read
    // again at once.
    void followReplacedDataFolder();
    void followSliderSettings();
    void updateToolbarStates();
    void updatePresetBoxState();
    void updateUndoTooltips();
    void updatePresetList();
    void updatePresetSelection();
    // Ticks the current preset; none while the values are the host's (a new
    // LV2 instance), so that picking "Default" brings the Default the user saved.
    void showCurrentPreset (int current, bool valuesFromHost, const juce::String& name);
    void rebindChangedKnobs();

    // The host's gestures the editor holds open, by parameter index, with how
    // many edits are inside each (every value of a drag comes through
    // editParameter inside the drag's gesture): the host hears the first
    // begin and the last end only.
    std::map<int, int> openGestures;
    // True when the host's gesture was begun or ended by this call.
    bool openHostGesture (int index);
    bool closeHostGesture (int index);
    // The editor goes: no gesture it began stays open in the host.
    void closeOpenGestures();

    // After the host's window handed the keyboard focus back to a part of
    // the editor, a value box that is open takes it.
    void keepKeysInOpenValueBox (FocusChangeType cause);

    // Settings command: the data folder check runs (its boxes, an owner
    // change) before the dialog opens; it goes with the editor.
    void openSettingsDialog();
    std::unique_ptr<UserDataFolderCheck> userDataFolderCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorinEditor)
};
