// Every message box the product opens, raised as a user meets it in the real
// editor at each scale: one look (the editor's overlay look at the editor's
// scale), one word on a lone button, above the other windows. Each box is
// saved as a picture to look at side by side.

#include "core/parameters/DataFolder.h"
#include "core/parameters/GlobalParamList.h"
#include "core/parameters/SettingsFile.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "overlays/AlertTestSupport.h"
#include "overlays/EditorWindowTestSupport.h"
#include "overlays/HelpDocuments.h"
#include "overlays/SettingsOverlay.h"

using namespace OverlayTest;

namespace
{
    // The columns that hold dark text pixels between two rows (x and width
    // only); empty when there are none.
    juce::Range<int> inkAcross (const juce::Image& image, int top, int bottom)
    {
        int left = image.getWidth(), right = 0;
        for (int y = top; y < juce::jmin (bottom, image.getHeight()); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 200 && image.getPixelAt (x, y).getPerceivedBrightness() < 0.4f)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x + 1);
                }
        return left < right ? juce::Range<int> (left, right) : juce::Range<int>();
    }

    juce::AlertWindow* boxTitled (const juce::String& title)
    {
        juce::AlertWindow* found = nullptr;
        UiTestWindow::pumpUntil ([&]
                                 {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = desktop.getNumComponents(); --i >= 0;)
                if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                    if (box->getName() == title && box->isShowing())
                        found = box;
            return found != nullptr; },
                                 5000);
        return found;
    }

    class MessageBoxLook : public EditorWindowFixture
    {
    protected:
        void TearDown() override
        {
            takeAlerts();
            EditorWindowFixture::TearDown();
        }

        // Checks the box against the others, saves its picture and, with a
        // button text given, answers it with a click there.
        void check (const juce::String& title, const juce::String& picture, float scale,
                    const juce::StringArray& buttonTexts, const juce::String& answer = {})
        {
            SCOPED_TRACE (title.toStdString());
            auto* box = boxTitled (title);
            ASSERT_NE (box, nullptr) << "open: " << takeAlerts().joinIntoString (", ");

            auto* look = dynamic_cast<LookAndFeelOverlay*> (&box->getLookAndFeel());
            ASSERT_NE (look, nullptr) << "not drawn in the overlay look";
            EXPECT_EQ (look, &editor->lookAndFeelOverlay);
            EXPECT_EQ (look->scale, scale);
            EXPECT_TRUE (box->isAlwaysOnTop());

            // The title in the middle of the title band, as every box has it.
            UiTestWindow::pump (60);
            const auto image = box->createComponentSnapshot (box->getLocalBounds());
            const auto ink = inkAcross (image, 4, (int) (30.5f * scale));
            ASSERT_FALSE (ink.isEmpty()) << "no title drawn";
            EXPECT_LE (std::abs (ink.getStart() - (image.getWidth() - ink.getEnd())), (int) (4 * scale))
                << "title from x " << ink.getStart() << " to " << ink.getEnd() << " in a box " << image.getWidth() << " wide";

            juce::StringArray texts;
            for (auto* b : alertButtons (*box))
            {
                texts.add (b->getButtonText());
                EXPECT_EQ (b->getHeight(), (int) (22.5f * scale)) << b->getButtonText();
            }
            EXPECT_EQ (texts, buttonTexts);

            EXPECT_TRUE (UiTestWindow::writePng (image,
                                                 UiTestWindow::buildFolderFile ("screenshots/boxes/" + picture + " "
                                                                                + juce::String ((int) (scale * 100)) + ".png")));

            juce::Component::SafePointer<juce::AlertWindow> alive (box);

            if (answer.isEmpty())
            {
                box->exitModalState (0);
            }
            else
            {
                juce::TextButton* button = nullptr;
                for (auto* b : alertButtons (*box))
                    if (b->getButtonText() == answer)
                        button = b;
                ASSERT_NE (button, nullptr) << answer;
                UiTestWindow driver (*box, UiTestWindow::Existing {});
                driver.click (driver.centreOf (*button));
            }

            EXPECT_TRUE (UiTestWindow::pumpUntil ([&]
                                                  { return alive == nullptr || ! alive->isShowing(); }));
        }

        SettingsOverlay* openSettingsPage (int page)
        {
            window->click (editor->settingsButton.getBounds().getCentre());
            UiTestWindow::pumpUntil ([this]
                                     { return editor->dialog != nullptr; },
                                     5000);
            auto* d = dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);

            if (d != nullptr)
            {
                clickInDialog (d->pageButtons[(size_t) page]);
                EXPECT_TRUE (UiTestWindow::pumpUntil ([d, page]
                                                      { return d->pages[(size_t) page].isShowing(); }))
                    << "page " << page << " not shown";
            }

            return d;
        }

        void clickInDialog (juce::Component& c)
        {
            UiTestWindow dialogWindow (*editor->dialog, UiTestWindow::Existing {});
            EXPECT_TRUE (dialogWindow.click (editor->dialog->getLocalPoint (&c, c.getLocalBounds().getCentre())))
                << "the X server did not put the pointer there";
            UiTestWindow::pump (30);
        }
    };
}

TEST_F (MessageBoxLook, EveryBoxHasTheOverlayLookAndOneWordForOk)
{
    const auto dataFolder = juce::File (getDataFolderFile ({}));
    const juce::StringArray ok { "Ok" };

    for (const auto* scaleText : { "1.0", "1.25", "1.5" })
    {
        const float scale = juce::String (scaleText).getFloatValue();
        SCOPED_TRACE (scaleText);
        openEditor (scaleText);
        ASSERT_TRUE (window->takeFocus());

        // A code found on the clipboard that cannot be applied.
        editor->pasteStateFromText ("<VLKBrisemont thresholdParam=\"-12.0\" ratioParam=\"4");
        check ("VLK Brisemont", "refused paste", scale, ok);

        // An operation that failed.
        editor->tellUser ("The preset \"Live\" could not be written to the preset file.");
        check ("VLK Brisemont", "failed operation", scale, ok);

        // What a settings file read found wrong, told by the next tick.
        SettingsFile::postNotice ("look test " + juce::String (scaleText), "The settings file \"global.conf\" could not be read.");
        check ("VLK Brisemont", "settings file notice", scale, ok);

        // A user help file that is no JSON, found when help goes on.
        ASSERT_TRUE (HelpDocuments::userFileFor ("VLK Brisemont").replaceWithText ("{ \"help\": "));
        window->click (editor->helpButton.getBounds().getCentre());
        check ("Help.json Error", "help file error", scale, ok);
        window->click (editor->helpButton.getBounds().getCentre());
        ASSERT_EQ (editor->helpOverlay, nullptr);
        HelpDocuments::userFileFor ("VLK Brisemont").deleteFile();

        // The local-data outcomes and questions.
        auto* d = openSettingsPage (SettingsOverlay::localData);
        ASSERT_NE (d, nullptr);
        ASSERT_TRUE (dataFolder.getChildFile ("global.conf").deleteFile());
        // The editor looks at "global.conf" once a second and writes a missing
        // one again with the defaults; the export would then open a chooser
        // that holds off every click into the dialog. Told what its next look
        // would find, the editor leaves the file missing however late the
        // click lands on a busy machine.
        auto& global = processor->getGlobalParams();
        global.lastModifiedMs = GlobalParamList::getFileModificationMs (global.filePath);
        clickInDialog (d->exportButton);
        check ("Can't find local data", "local data missing", scale, ok);

        // The legacy plug-in id flag (its page shows only in an AAX host).
        d->legacyPluginIdToggle.triggerClick();
        check ("Flag updated", "flag updated", scale, ok);

        // Last: deleting the data folder takes the stored scale with it.
        clickInDialog (d->deleteLocalDataButton);
        check ("Deletion of local data", "deletion question", scale, { "Yes", "Cancel" }, "Yes");
        check ("Confirm deletion of local data", "deletion confirmation", scale, { "Yes, totally!", "Cancel" }, "Yes, totally!");
        check ("Local data deleted", "local data deleted", scale, ok);

        editor->dialogCloseButtonPressed (editor->dialog.get());
        UiTestWindow::pump (50);
    }
}

// A host that draws the editor at twice its size (its factor handed on as
// JUCE's wrappers do, through setScaleFactor): a box that belongs to no
// component of its own (the legacy flag's, told from the settings dialog)
// is drawn at that factor too, as the dialog it came from is.
TEST_F (MessageBoxLook, ABoxOfNoComponentTakesTheHostFactorOfTheEditor)
{
    openEditor ("1.0");
    editor->setScaleFactor (2.0f);

    editor->showSettingsDialog();
    ASSERT_TRUE (UiTestWindow::pumpUntil ([this]
                                          { return editor->dialog != nullptr && editor->dialog->isShowing(); },
                                          5000));
    EXPECT_FLOAT_EQ (editor->dialog->getDesktopScaleFactor(), 2.0f);

    auto* d = dynamic_cast<SettingsOverlay*> (editor->dialogOverlay);
    ASSERT_NE (d, nullptr);
    d->legacyPluginIdToggle.triggerClick();

    auto* box = boxTitled ("Flag updated");
    ASSERT_NE (box, nullptr) << "open: " << takeAlerts().joinIntoString (", ");
    EXPECT_FLOAT_EQ (static_cast<juce::Component&> (*box).getDesktopScaleFactor(), 2.0f);

    // The window the X server shows: twice the box's own size.
    UiTestWindow shown (*box, UiTestWindow::Existing {});
    const auto placed = X11Probe::placementOf (*box).screenBounds;
    EXPECT_EQ (placed.getWidth(), 2 * box->getWidth()) << placed.toString() << " for a box of " << box->getBounds().toString();
    EXPECT_EQ (placed.getHeight(), 2 * box->getHeight()) << placed.toString() << " for a box of " << box->getBounds().toString();

    box->exitModalState (0);
    editor->dialogCloseButtonPressed (editor->dialog.get());
    UiTestWindow::pump (50);
}
