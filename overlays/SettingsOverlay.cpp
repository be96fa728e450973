/*
 * Builds and runs the multi-page settings dialog: every page is a plain container filled once by
 * its build function, a column of toggle buttons on the left picks which one sits in the page
 * area, and the page last shown is remembered across instances. Layout is redone from the scale on
 * every resize, so setScale only hands the scale to the looks and resizes. Most controls do
 * nothing themselves but send a named action message; a few write settings through the state
 * manager, open links or show message boxes. The update and processing texts are composed by
 * helpers that take all their inputs as arguments.
 */
#include "overlays/SettingsOverlay.h"

#include "core/state/StateManager.h"
#include "overlays/MessageBoxAbove.h"
#include "platform/UrlLauncher.h"
#include "lookandfeel/SharedFonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace
{
    // Layout constants end in .5 and are truncated after the multiplication.
    int scaled (float k, float s) { return (int) (k * s); }

    // Shared by the About page's title, two page texts and the support mail's subject.
    const juce::String productName ("VLK Brisemont");

    // A name that wraps as one word: its spaces become no-break spaces.
    juce::String unbroken (const juce::String& text) { return text.replaceCharacter (' ', (juce::juce_wchar) 0xa0); }

    // The maker's logo: a "V" cut into a rounded square, sized to any box.
    juce::Path makeLogo()
    {
        juce::Path p;
        // Drawn in a 100-unit square; setShape on the About page rescales it to the logo button.
        p.addRoundedRectangle (0.0f, 0.0f, 100.0f, 100.0f, 18.0f);

        juce::Path v;
        v.startNewSubPath (18.0f, 22.0f);
        v.lineTo (36.0f, 22.0f);
        v.lineTo (50.0f, 60.0f);
        v.lineTo (64.0f, 22.0f);
        v.lineTo (82.0f, 22.0f);
        v.lineTo (58.0f, 80.0f);
        v.lineTo (42.0f, 80.0f);
        v.closeSubPath();
        // The V outline is added as a second subpath inside the square.
        p.addPath (v);

        // The V is a hole: even-odd filling leaves it open.
        p.setUsingNonZeroWinding (false);
        return p;
    }
}

// Button i shows caption i and, when clicked, pages[i]; the builders fill pages by the named page
// indices, so this list follows those indices' order.
const std::array<juce::String, SettingsOverlay::numPages> SettingsOverlay::pageNames {
    "Sliders", "Graphics", "Processing", "AAX Config", "Local Data", "Updates", "Help", "About"
};

// Static, so every new dialog opens on the page last shown by any instance; zero before the first.
int SettingsOverlay::lastShownPage = 0;

// The current time in milliseconds, read only by refreshUpdateStatus; held in a replaceable
// function so the "searched ... ago" text can be computed against another clock.
std::function<juce::int64()> SettingsOverlay::clockMs = []
{ return juce::Time::currentTimeMillis(); };

const char* const SettingsOverlay::productPageUrl = "https://velkorin.example/vlk-brisemont";
const char* const SettingsOverlay::manualUrl = "https://docs.velkorin.example/brisemont-manual/";
const char* const SettingsOverlay::bugReportUrl = "https://velkorin.example/fill-a-bug-report/";
const char* const SettingsOverlay::videoTutorialUrl = "https://www.youtube.com/watch?v=vlkBrisemont1";
const char* const SettingsOverlay::facebookUrl = "https://www.facebook.com/velkorin";
const char* const SettingsOverlay::twitterUrl = "https://twitter.com/velkorin";

juce::String SettingsOverlay::supportMailUrl()
{
    // The name is escaped as a query parameter and any '+' in the result is written as %20, so the
    // subject carries no plus signs.
    return "mailto:support@velkorin.example?subject=Technical%20support%20for%20"
           + juce::URL::addEscapeChars (productName, true).replace ("+", "%20");
}

//==============================================================================
SettingsOverlay::SettingsOverlay (const juce::String& dialogTitle, int hostWrapperType,
                                  StateManager* sm, SettingsOverlayOwner* ownerEditor) :
    WindowOverlay (dialogTitle)
{
    // Stored before the pages are built: buildGraphicsPage reads editor to set the frame-rate
    // slider, falling back to 25 when it is null.
    wrapperType = hostWrapperType;
    stateManager = sm;
    editor = ownerEditor;

    // Each builder fills its own entry of pages by index, so the call order does not decide the
    // page order.
    buildSlidersPage();
    buildGraphicsPage();
    buildProcessingPage();
    buildAaxPage();
    buildHelpPage();
    buildUpdatesPage();
    buildLocalDataPage();
    buildAboutPage();

    for (int i = 0; i < numPages; ++i)
    {
        // Every page button shares one look and sends its clicks to this dialog.
        auto& b = pageButtons[(size_t) i];
        b.setLookAndFeel (&buttonLookAndFeel);
        b.setButtonText (pageNames[(size_t) i]);
        b.setRepaintsOnMouseActivity (true);
        b.addListener (this);
        addAndMakeVisible (b);
    }
    // A first selection only; showPage below sets the final one.
    pageButtons[0].setToggleState (true, juce::dontSendNotification);

    // Added hidden; refreshUpdateMarker shows it only when the editor reports an update, and
    // without an editor it stays hidden.
    addChildComponent (updateMarker);
    refreshUpdateMarker();

    addAndMakeVisible (pageViewport);

    startTimer (500);

    // At scale 1.0 this is 460 by 360; the resize lays out the buttons, the viewport and every
    // page before the first page is shown.
    setSize (scaled (460.5f, scale), scaled (360.5f, scale));
    // Clamped by showPage, so a stale index still selects a page.
    showPage (lastShownPage);
}

//==============================================================================
void SettingsOverlay::setUpHeading (juce::Label& label, const juce::String& text)
{
    label.setLookAndFeel (&buttonLookAndFeel);
    // No border, so the heading's text starts at x 0 like the controls under it.
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setText (text, juce::dontSendNotification);
}

void SettingsOverlay::setUpRadioToggle (juce::ToggleButton& b, int groupId)
{
    b.setLookAndFeel (&overlayLookAndFeel);
    // Toggles sharing a group id switch each other off: group 1 holds the two drag modes, group 22
    // the three scales.
    b.setRadioGroupId (groupId);
    b.addListener (this);
}

void SettingsOverlay::setUpTickBox (juce::ToggleButton& b, const juce::String& text)
{
    b.setButtonText (text);
    b.setLookAndFeel (&checkboxLookAndFeel);
    b.addListener (this);
}

void SettingsOverlay::setUpTextButton (juce::TextButton& b, const juce::String& text, bool glyph, const juce::String& tooltip)
{
    // Glyph buttons show a single icon-font character as their text and draw with the glyph look;
    // the others draw with the checkbox look.
    b.setLookAndFeel (glyph ? static_cast<juce::LookAndFeel*> (&glyphButtonLookAndFeel) : &checkboxLookAndFeel);
    b.setButtonText (text);
    // An empty tooltip leaves any existing one in place.
    if (tooltip.isNotEmpty())
        b.setTooltip (tooltip);
    b.addListener (this);
}

void SettingsOverlay::setUpPageText (juce::TextEditor& t, const juce::String& text, bool scrollBars)
{
    t.setLookAndFeel (&textEditorLookAndFeel);
    // A read-only, word-wrapping, caretless editor stands in for a block of page text; its font is
    // set later, in layOutPages.
    t.setMultiLine (true, true);
    t.setReadOnly (true);
    t.setBorder (juce::BorderSize<int> (0));
    t.setCaretVisible (false);
    t.setIndents (0, 0);
    t.setText (text, false);
    // Texts built with false never show scroll bars.
    if (! scrollBars)
        t.setScrollbarsShown (false);
}

void SettingsOverlay::setUpBarSlider (juce::Slider& s, double minimum, double maximum, double resetValue, const juce::String& suffix)
{
    s.setLookAndFeel (&overlayLookAndFeel);
    s.addListener (this);
    s.setSliderStyle (juce::Slider::LinearBarVertical);
    // Whole-number steps: the sensitivity runs 1 to 200 and the frame rate 5 to 100.
    s.setRange (minimum, maximum, 1.0);
    s.setDoubleClickReturnValue (true, resetValue); // alt-click as well
    // A bar a few pixels high cannot be aimed at: a drag moves the value by
    // the distance travelled, so every value on the way can be reached.
    s.setSliderSnapsToMousePosition (false);
    s.setTextValueSuffix (suffix);
    s.setColour (juce::Label::outlineColourId, juce::Colour (0xff444444));
}

void SettingsOverlay::buildSlidersPage()
{
    auto& page = pages[sliders];

    setUpHeading (continuousDragLabel, "Continuous Drag");
    setUpRadioToggle (linearDragButton, 1);
    linearDragButton.setTooltip ("Linear: Control movement proportional to mouse movement.");
    setUpRadioToggle (velocityDragButton, 1);
    velocityDragButton.setTooltip ("Velocity: Control movement depends on mouse speed.");
    setUpHeading (dragSensitivityLabel, "Drag Sensitivity");

    // Double-click returns it to 100 percent.
    setUpBarSlider (dragSensitivitySlider, 1.0, 200.0, 100.0, "%");
    dragSensitivitySlider.setTooltip ("Linear mode mouse sensivity.");

    setUpHeading (mouseConfigurationLabel, "Mouse Configuration");
    setUpTickBox (invertMouseButtonsToggle, "Invert Left/Right Buttons");
    // The mouse picture and the invert tick box mirror each other; buttonClicked keeps their
    // states opposite.
    mouseButtonsToggle.setLookAndFeel (&overlayLookAndFeel);
    mouseButtonsToggle.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &mouseConfigurationLabel, &invertMouseButtonsToggle, &mouseButtonsToggle,
                                                             &continuousDragLabel, &linearDragButton, &velocityDragButton,
                                                             &dragSensitivityLabel, &dragSensitivitySlider })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildGraphicsPage()
{
    auto& page = pages[graphics];

    setUpHeading (uiScaleLabel, "User Interface Scale");
    setUpRadioToggle (scale100Button, 22);
    setUpRadioToggle (scale125Button, 22);
    setUpRadioToggle (scale150Button, 22);
    setUpHeading (framerateLabel, "Framerate");

    // The rate shown is the one the editor's clock runs at, over the range the
    // editor accepts, so the slider never offers a rate that is clamped away.
    setUpBarSlider (framerateSlider, 5.0, 100.0, 25.0, " FPS");
    // Shown only; the value changes by dragging.
    framerateSlider.setTextBoxIsEditable (false);
    // Set without notification, so building the page sends no frame-rate message and writes no
    // setting.
    framerateSlider.setValue (editor != nullptr ? editor->getFramesPerSecond() : 25, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &uiScaleLabel, &scale100Button, &scale125Button, &scale150Button,
                                                             &framerateLabel, &framerateSlider })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildProcessingPage()
{
    auto& page = pages[processing];

    setUpHeading (processingLabel, "Processing");
    // Built empty, with scroll bars allowed.
    setUpPageText (processingText, {});
    setUpTickBox (highestQualityToggle, "Highest quality rendering");

    for (auto* c : std::initializer_list<juce::Component*> { &processingText, &processingLabel, &highestQualityToggle })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildAaxPage()
{
    auto& page = pages[aaxConfig];

    // This page's button is placed only in an AAX host; elsewhere it gets empty bounds and the
    // page cannot be reached.
    setUpHeading (aaxLabel, "AAX Configuration");
    setUpPageText (aaxIntroText, "These settings are meant to troubleshoot AAX specific issues. Use only if advised to do so.");
    setUpPageText (pluginIdText, "Fix an AAX Plugin ID issue preventing Protools from identifying " + productName + " on recall.");
    setUpTickBox (legacyPluginIdToggle, "Force legacy plugin ID compatibility");

    for (auto* c : std::initializer_list<juce::Component*> { &aaxLabel, &aaxIntroText, &pluginIdText, &legacyPluginIdToggle })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildHelpPage()
{
    auto& page = pages[help];

    setUpHeading (helpLabel, "Documentation and Support");
    // These four have no branch of their own in buttonClicked; their clicks reach linkFor in its
    // last branch.
    setUpTextButton (manualButton, "User manual");
    setUpTextButton (videoTutorialButton, "Official video tutorial");
    setUpTextButton (reportBugButton, "Report a bug");
    setUpTextButton (supportButton, "Support");

    for (auto* c : std::initializer_list<juce::Component*> { &helpLabel, &manualButton, &videoTutorialButton, &reportBugButton, &supportButton })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildUpdatesPage()
{
    auto& page = pages[updates];

    setUpHeading (updatesLabel, "Product Updates");
    // No scroll bars; the text is written by refreshUpdateStatus and by the check button's click.
    setUpPageText (updateStatusText, {}, false);
    setUpTextButton (checkForUpdatesButton, "Check for updates");
    setUpTextButton (downloadButton, "Download latest version");
    setUpHeading (automaticLookupsLabel, "Automatic Lookups");
    setUpTickBox (dailyCheckToggle, "Check for updates (once per day)");

    for (auto* c : std::initializer_list<juce::Component*> { &updatesLabel, &updateStatusText, &automaticLookupsLabel,
                                                             &downloadButton, &checkForUpdatesButton, &dailyCheckToggle })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildLocalDataPage()
{
    auto& page = pages[localData];

    setUpHeading (localDataLabel, "Local Data Management");
    // The product name ends the paragraph as one unbreakable word, so a line break falls before it
    // rather than inside it.
    setUpPageText (localDataText,
                   "Your preferences and presets are saved on this computer in the form of configuration files. "
                   "The local data manager allows browsing, exporting and importing this data.\n"
                   "\n"
                   "Important: These operations affect *all* VLK plugins, not just "
                       + unbroken (productName),
                   false);
    setUpHeading (importLabel, "Local Data Import");
    setUpPageText (importText, "Imports a zipped local data package. This operation overwrites any previously present local data.", false);
    setUpHeading (exportLabel, "Local Data Export");
    setUpPageText (exportText, "Creates a zip file containing your Velkorin-specific local data: preferences and presets.", false);
    setUpTextButton (importButton, "Import Zip");
    setUpTextButton (exportButton, "Export Zip");
    // Two icon-only buttons, described by their tooltips, sit at the right end of the page's
    // heading row.
    setUpTextButton (deleteLocalDataButton, juce::String::charToString (0xf1f8), true,
                     "Delete local data for all Velkorin plugins. This includes all preferences and user presets. Everything!");
    setUpTextButton (revealLocalDataButton, juce::String::charToString (0xf07c), true,
                     "View the local data directory in the file manager.");

    for (auto* c : std::initializer_list<juce::Component*> { &localDataLabel, &localDataText, &importLabel, &importText,
                                                             &exportLabel, &exportText, &importButton, &exportButton,
                                                             &deleteLocalDataButton, &revealLocalDataButton })
        page.addAndMakeVisible (c);
}

void SettingsOverlay::buildAboutPage()
{
    auto& page = pages[about];

    productNameLabel.setLookAndFeel (&bigLabelLookAndFeel);
    productNameLabel.setBorderSize (juce::BorderSize<int> (0));
    productNameLabel.setText (productName, juce::dontSendNotification);

    // Resized to fit the shape now, proportions kept and no drop shadow.
    logoButton.setShape (makeLogo(), true, true, false);

    aboutText.setLookAndFeel (&textEditorLookAndFeel);
    aboutText.setMultiLine (true, true);
    aboutText.setReadOnly (true);
    // Taken once, at scale 1.0; it does not follow later scale changes.
    aboutText.setBorder (juce::BorderSize<int> (scaled (2.5f, scale)));
    aboutText.setCaretVisible (false);
    // Unlike the page texts, the About text always shows scroll bars; their thickness follows the
    // scale in layOutPages.
    aboutText.setScrollbarsShown (true);

    setUpTextButton (websiteButton, juce::String::charToString (0xf0ac), true, "Velkorin website");
    setUpTextButton (twitterButton, juce::String::charToString (0xf099), true, "Velkorin @ Twitter");
    setUpTextButton (facebookButton, juce::String::charToString (0xf09a), true, "Velkorin Facebook page");

    for (auto* c : std::initializer_list<juce::Component*> { &productNameLabel, &logoButton, &websiteButton,
                                                             &facebookButton, &twitterButton, &aboutText })
        page.addAndMakeVisible (c);
}

//==============================================================================
void SettingsOverlay::paint (juce::Graphics& g)
{
    // Only the panel: the page buttons, marker and page area are child components that draw
    // themselves.
    paintPanel (g, title);
}

void SettingsOverlay::setPageTextFont (juce::TextEditor& t)
{
    // 14 points at scale 1.0, 17.5 at 1.25; setFont covers text typed later and applyFontToAllText
    // the text already there.
    const auto font = SharedFonts::getRegularFont (14.0f * scale);
    t.setFont (font);
    t.applyFontToAllText (font);
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    const float s = scale;
    // H is the row height of the page buttons: 22 at scale 1.0.
    const int H = scaled (22.5f, s);

    // The value box is shown, not typed into: JUCE opens a box's editor on
    // the first click of a double-click, which would take the double-click
    // that returns the slider to its default away from it.
    dragSensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, scaled (50.5f, s), scaled (18.5f, s));

    const bool aaxHost = wrapperType == juce::AudioProcessor::wrapperType_AAX;
    int y = scaled (15.5f, s);
    for (int i = 0; i < numPages; ++i)
    {
        auto& b = pageButtons[(size_t) i];
        // The AAX button is shrunk to nothing and skipped, so the buttons below move up a row: at
        // scale 1.0 the rows start at 15, 38, 61, then 84 for AAX Config in an AAX host, or 84 for
        // Local Data elsewhere.
        if (i == aaxConfig && ! aaxHost)
        {
            b.setBounds ({});
            continue;
        }
        b.setBounds (scaled (15.5f, s), y, scaled (100.5f, s), H);
        y += scaled (23.5f, s);
    }

    // Over the right part of the Updates button: at scale 1.0, 10 by 10 at x 66, 6 below the
    // button's top; placed after the button loop because it reads that button's position.
    updateMarker.setBounds (scaled (66.5f, s), pageButtons[updates].getY() + scaled (6.5f, s), scaled (10.5f, s), scaled (10.5f, s));

    // Right of the button column: at scale 1.0 a 460 by 360 dialog gets a 325 by 340 page area
    // from 120, 15.
    pageViewport.setBounds (scaled (120.5f, s), scaled (15.5f, s),
                            getWidth() - scaled (135.5f, s), getHeight() - scaled (20.5f, s));

    // Pages are laid out to the viewport's size, so this must follow its setBounds.
    layOutPages (pageViewport.getWidth(), pageViewport.getHeight());
}

void SettingsOverlay::layOutPages (int W, int V)
{
    const float s = scale;
    // Steps at scale 1.0: R is 34 between sections, T 24 between rows inside one, H 22 the row
    // height.
    const int R = scaled (34.5f, s);
    const int T = scaled (24.5f, s);
    const int H = scaled (22.5f, s);
    const bool aaxHost = wrapperType == juce::AudioProcessor::wrapperType_AAX;

    // Sliders
    continuousDragLabel.setBounds (0, 0, W, H);
    // Velocity sits left and linear right after it: 110 and 64 wide at scale 1.0.
    velocityDragButton.setBounds (0, R, scaled (110.5f, s), H);
    linearDragButton.setBounds (velocityDragButton.getRight(), R, scaled (64.5f, s), H);
    dragSensitivityLabel.setBounds (0, 2 * R, W, H);
    dragSensitivitySlider.setBounds (0, 3 * R, scaled (60.5f, s), scaled (18.5f, s));
    mouseConfigurationLabel.setBounds (0, 4 * R, W, H);
    invertMouseButtonsToggle.setBounds (0, 5 * R, W, H);
    // The mouse picture goes below the tick box: at scale 1.0 it starts at 6R = 204 and is W/2 +
    // 30 wide, 56 high.
    mouseButtonsToggle.setBounds (0, 6 * R, W / 2 + scaled (30.5f, s), scaled (56.5f, s));

    // Graphics
    uiScaleLabel.setBounds (0, 0, W, H);
    // At scale 1.0 the three scale buttons sit at 34, 62 and 90; the frame-rate heading follows at
    // 134 and its slider at 168.
    int y = R;
    scale100Button.setBounds (0, y, W, H);
    y += scaled (28.5f, s);
    scale125Button.setBounds (0, y, W, H);
    y += scaled (28.5f, s);
    scale150Button.setBounds (0, y, W, H);
    y += R + scaled (10.5f, s);
    framerateLabel.setBounds (0, y, W, H);
    y += R;
    framerateSlider.setBounds (0, y, scaled (60.5f, s), H);

    // Processing
    processingLabel.setBounds (0, 0, W, H);
    setPageTextFont (processingText);
    processingText.setBounds (0, R, W, scaled (45.5f, s));
    highestQualityToggle.setBounds (0, R + scaled (55.5f, s), W, H);

    // AAX Config: laid out only where the page can be reached.
    if (aaxHost)
    {
        aaxLabel.setBounds (0, 0, W, H);
        setPageTextFont (aaxIntroText);
        aaxIntroText.setBounds (0, R, W, scaled (35.5f, s));
        setPageTextFont (pluginIdText);
        pluginIdText.setBounds (0, 2 * R + T, W, scaled (35.5f, s));
        legacyPluginIdToggle.setBounds (0, 3 * R + T, W, H);
    }

    // Local Data
    deleteLocalDataButton.setBounds (W - scaled (56.5f, s), 0, scaled (26.5f, s), H);
    revealLocalDataButton.setBounds (W - scaled (28.5f, s), 0, scaled (26.5f, s), H);
    localDataLabel.setBounds (0, 0, W, H);
    setPageTextFont (localDataText);
    localDataText.setBounds (0, R, W, scaled (85.5f, s));
    // At scale 1.0: E is 132, the export text 156, the export button X = 191, the import heading
    // 225, its text 249 and the import button 284.
    const int E = R + scaled (98.5f, s);
    exportLabel.setBounds (0, E, scaled (240.5f, s), H);
    setPageTextFont (exportText);
    exportText.setBounds (0, E + T, W, scaled (30.5f, s));
    const int X = E + T + scaled (35.5f, s);
    exportButton.setBounds (0, X, W, H);
    importLabel.setBounds (0, X + R, W, H);
    setPageTextFont (importText);
    importText.setBounds (0, X + R + T, W, scaled (30.5f, s));
    importButton.setBounds (0, X + R + T + scaled (35.5f, s), W, H);

    // Updates
    updatesLabel.setBounds (0, 0, W, H);
    setPageTextFont (updateStatusText);
    updateStatusText.setBounds (0, R, W, scaled (35.5f, s));
    // At scale 1.0: U is 79, so the buttons sit at 79 and 103, the lookups heading at 137 and the
    // daily tick box at 161.
    const int U = R + scaled (45.5f, s);
    checkForUpdatesButton.setBounds (0, U, W, H);
    downloadButton.setBounds (0, U + T, W, H);
    automaticLookupsLabel.setBounds (0, U + T + R, W, H);
    dailyCheckToggle.setBounds (0, U + 2 * T + R, W, H);

    // Help
    helpLabel.setBounds (0, 0, W, H);
    manualButton.setBounds (0, R, W, H);
    videoTutorialButton.setBounds (0, R + T, W, H);
    reportBugButton.setBounds (0, 2 * R + T, W, H);
    supportButton.setBounds (0, 2 * R + 2 * T, W, H);

    // About
    logoButton.setBounds (0, 0, scaled (26.5f, s), scaled (25.5f, s));
    productNameLabel.setBounds (scaled (32.5f, s), 1, W - scaled (84.5f, s), H);
    websiteButton.setBounds (W - scaled (84.5f, s), 0, scaled (26.5f, s), H);
    facebookButton.setBounds (W - scaled (56.5f, s), 0, scaled (26.5f, s), H);
    twitterButton.setBounds (W - scaled (28.5f, s), 0, scaled (26.5f, s), H);
    // A is 34 at scale 1.0; the text runs to 5 pixels below the page's bottom, 311 high on a
    // 340-high page.
    const int A = scaled (10.5f, s) + T;
    setPageTextFont (aboutText);
    aboutText.setBounds (0, A, W, V - A + 5);

    // The look shared by the radio buttons, sliders and mouse picture gets the scale here as well
    // as in setScale.
    overlayLookAndFeel.scale = s;
    aboutText.setScrollBarThickness (scaled (8.5f, s));

    // Every page is sized, shown or not, so switching pages needs no new layout.
    for (auto& page : pages)
        page.setBounds (0, 0, W, V);
}

//==============================================================================
void SettingsOverlay::showPage (int page)
{
    // An out-of-range index picks the nearest page: -1 gives 0, 9 gives 7.
    page = juce::jlimit (0, numPages - 1, page);

    // Toggled without notification, so selecting a page does not re-enter buttonClicked.
    for (int i = 0; i < numPages; ++i)
        pageButtons[(size_t) i].setToggleState (i == page, juce::dontSendNotification);

    // The viewport's own holder and scroll bars go too: the page area is a
    // plain container that never scrolls.
    while (pageViewport.getNumChildComponents() > 0)
        pageViewport.removeChildComponent (pageViewport.getNumChildComponents() - 1);

    // The chosen page is now the viewport's only child.
    pageViewport.addAndMakeVisible (pages[(size_t) page]);
    lastShownPage = page;
}

//==============================================================================
void SettingsOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);

    // The looks that carry their own scale follow the new one at once; the overlay look is set
    // again by every layout.
    overlayLookAndFeel.scale = newScale;
    bigLabelLookAndFeel.scale = newScale;
    checkboxLookAndFeel.scale = newScale;
    glyphButtonLookAndFeel.scale = newScale;

    // Keeps the position and takes the new size; when the size changes, resized lays everything
    // out again at the new scale.
    setBounds (getX(), getY(), scaled (460.5f, newScale), scaled (360.5f, newScale));
}

void SettingsOverlay::buttonClicked (juce::Button* button)
{
    // Page buttons are checked first and end the handling.
    for (int i = 0; i < numPages; ++i)
    {
        if (button == &pageButtons[(size_t) i])
        {
            showPage (i);
            return;
        }
    }

    // Both drag-mode buttons send the same action.
    if (button == &linearDragButton || button == &velocityDragButton)
    {
        sendActionMessage ("changeSettings_sliderMode");
        repaint();
    }
    else if (button == &mouseButtonsToggle)
    {
        // The mirrored button is set without notification, so this handler is not entered a second
        // time for it.
        invertMouseButtonsToggle.setToggleState (! mouseButtonsToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &invertMouseButtonsToggle)
    {
        mouseButtonsToggle.setToggleState (! invertMouseButtonsToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &highestQualityToggle)
    {
        sendActionMessage ("changeSettings_useHighestQualityRendering");
    }
    else if (button == &dailyCheckToggle)
    {
        sendActionMessage ("changeSettings_checkForUpdate");
        repaint();
    }
    else if (button == &scale100Button || button == &scale125Button || button == &scale150Button)
    {
        sendActionMessage ("changeSettings_scale");
    }
    else if (button == &checkForUpdatesButton)
    {
        // A placeholder until the status text is rewritten.
        updateStatusText.setText ("Searching...", false);
        sendActionMessage ("infoOverlay_checkForUpdate");
    }
    else if (button == &legacyPluginIdToggle)
    {
        storeLegacyPluginIdFlag();
    }
    else if (button == &importButton) importLocalData();
    else if (button == &exportButton) exportLocalData();
    else if (button == &deleteLocalDataButton) deleteLocalData();
    else if (button == &revealLocalDataButton) revealLocalData();
    else
    {
        // linkFor gives an empty string for any button it does not know, and such a click does
        // nothing.
        const auto url = linkFor (*button, *this);
        if (url.isNotEmpty())
            openLink (url);
    }
}

juce::String SettingsOverlay::linkFor (const juce::Button& b, const SettingsOverlay& d)
{
    // The download button and the website glyph open the same product page.
    if (&b == &d.downloadButton || &b == &d.websiteButton) return productPageUrl;
    if (&b == &d.manualButton) return manualUrl;
    if (&b == &d.videoTutorialButton) return videoTutorialUrl;
    if (&b == &d.reportBugButton) return bugReportUrl;
    // The support link is composed on each call rather than held as a constant.
    if (&b == &d.supportButton) return supportMailUrl();
    if (&b == &d.facebookButton) return facebookUrl;
    if (&b == &d.twitterButton) return twitterUrl;
    return {};
}

void SettingsOverlay::openLink (const juce::String& url)
{
    // Nothing to report when no browser or mail program opens.
    UrlLauncher::openUrl (url);
}

void SettingsOverlay::storeLegacyPluginIdFlag()
{
    const bool on = legacyPluginIdToggle.getToggleState();
    // A null state manager counts as a failed write; setSetting's result decides which box is
    // shown, and neither box has an owner component.
    const bool stored = stateManager != nullptr
                        && stateManager->setSetting ("on_load", "AAX_useLegacyPluginID", on ? "1" : "0");

    // The message claims the new state only when it was really written.
    if (stored)
        MessageBoxAbove::tell ("Flag updated",
                               juce::String ("Legacy Plugin ID support is now ") + (on ? "active" : "inactive")
                                   + ". Please restart Pro Tools and reload the affected session.",
                               nullptr);
    else
        MessageBoxAbove::tell ("Flag not saved",
                               "The legacy Plugin ID setting could not be saved. "
                               "Please verify the access rights to the settings folder.",
                               nullptr);
}

void SettingsOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &dragSensitivitySlider)
    {
        // Only an action is sent: the sensitivity is not written here.
        sendActionMessage ("changeSettings_mouseSensitivity");
    }
    else if (slider == &framerateSlider)
    {
        // The new rate is stored as a whole number before the framerate action is sent.
        if (stateManager != nullptr)
            stateManager->setSetting ("refreshRate", "fps", juce::String (juce::roundToInt (framerateSlider.getValue())));
        sendActionMessage ("changeSettings_framerate");
    }
}

//==============================================================================
void SettingsOverlay::refreshUpdateMarker()
{
    // Without an editor the marker keeps its current visibility, hidden since construction.
    if (editor == nullptr)
        return;

    // Shown exactly when the editor's version comparison says so, hidden again otherwise.
    updateMarker.setVisible (editor->compareUpdateVersions());
}

void SettingsOverlay::asyncUrlTextLoaded (AsyncUrl*, const juce::String&)
{
    // A finished and a failed download both end with the marker re-evaluated.
    refreshUpdateMarker();
}

void SettingsOverlay::asyncUrlFailed (AsyncUrl*, const juce::String&)
{
    refreshUpdateMarker();
}

SettingsOverlay::UpdateStatus SettingsOverlay::describeUpdateStatus (const juce::String& errorText, const juce::String& storedVersion,
                                                                     const juce::String& storedTimeMs, bool updateAvailable, juce::int64 nowMs)
{
    UpdateStatus status;

    if (errorText.isNotEmpty())
    {
        // An error outranks all stored data; the status keeps its default button states.
        status.text = "Can't check update, " + errorText + "\n";
        return status;
    }

    // A time that is no positive count of milliseconds is no search at all,
    // not one made in 1970; without a version no search has told us of one,
    // so there is nothing to download either.
    const auto timeText = storedTimeMs.trim();
    // Examples: a version with time " 5000 " counts as searched; a time of "-5", "12a" or "0", or
    // an empty version, does not.
    const bool searched = storedVersion.isNotEmpty() && timeText.isNotEmpty() && timeText.containsOnly ("0123456789")
                          && std::atoll (timeText.toRawUTF8()) > 0;

    if (! searched)
    {
        status.text = "Haven't searched for updates yet";
        status.downloadEnabled = false;
        return status;
    }

    // An available update is reported only once a search is on record, and it leaves the download
    // button in its default state.
    if (updateAvailable)
    {
        status.text = "A product update is available!\nPlease download version " + storedVersion;
        return status;
    }

    // Single precision, as the counts have always been computed.
    const float d = (float) (nowMs - std::atoll (timeText.toRawUTF8()));
    // Each unit is counted separately and the largest nonzero one is shown: d = 5 400 000 gives 0
    // days and 1 hour, "1 hour(s) ago"; d = 400 rounds to 0 seconds, "just a moment ago". A stored
    // time in the future makes d negative and also ends in "just a moment ago".
    const int days = (int) (d / 86400000.0f);
    const int hours = (int) (d / 3600000.0f);
    const int minutes = (int) (d / 60000.0f);
    // Only seconds round to nearest: 600 ms counts as 1 second, 1 500 ms as 2.
    const int seconds = (int) (d / 1000.0f + 0.5f);

    status.text = "Product is up to date.\n";
    if (days > 0) status.text << "Searched for updates " << days << " day(s) ago.";
    else if (hours > 0) status.text << "Searched for updates " << hours << " hour(s) ago.";
    else if (minutes > 0) status.text << "Searched for updates " << minutes << " minute(s) ago.";
    else if (seconds > 0) status.text << "Searched for updates " << seconds << " second(s) ago.";
    else status.text << "Searched for updates just a moment ago.";

    // Up to date, so there is nothing to download.
    status.downloadEnabled = false;
    return status;
}

void SettingsOverlay::refreshUpdateStatus (const juce::String& errorText)
{
    juce::String version, time;
    // With an error the stored values are not read; describeUpdateStatus reports the error alone.
    if (errorText.isEmpty() && stateManager != nullptr)
    {
        stateManager->getSetting ("last_update_check", "version", {}, version);
        stateManager->getSetting ("last_update_check", "time", {}, time);
    }

    const auto status = describeUpdateStatus (errorText, version, time,
                                              editor != nullptr && editor->isUpdateAvailable(), clockMs());

    // describeUpdateStatus never changes checkEnabled, so the check button keeps that field's
    // default.
    checkForUpdatesButton.setEnabled (status.checkEnabled);
    downloadButton.setEnabled (status.downloadEnabled);

    updateStatusText.setText (status.text, false);
}

juce::String SettingsOverlay::makeProcessingText (int latency, double rate)
{
    // Before the host has set a rate there are no milliseconds to give.
    if (! (rate > 0.0))
        return "Plugin Latency: " + juce::String (latency) + " samples\n\nI/O Sample-Rate: unknown";

    // Example: 64 samples at 48000 Hz give 1.333 ms; zero or negative latency gives 0 ms.
    const double ms = latency > 0 ? latency * (1000.0 / rate) : 0.0;

    char rateText[32];
    // %g prints a whole rate without decimals: 44100 becomes "44100", not "44100.000000".
    std::snprintf (rateText, sizeof (rateText), "%g", rate);

    return "Plugin Latency: " + juce::String (latency) + " samples (" + juce::String (ms, 3) + " ms)\n\n"
           + "I/O Sample-Rate: " + juce::String (rateText) + " Hz";
}
