#include "EditorTestSupport.h"

#include "core/parameters/DataFolder.h"
#include "core/parameters/SettingsFile.h"

#include <unistd.h>

using namespace EditorTest;

namespace
{
    class VelkorinEditorSettingsNotice : public EditorFixture
    {
    };

    // What the box says, as its labels show it.
    juce::String shownText (juce::AlertWindow& alert)
    {
        juce::String text;

        for (auto* child : alert.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                text << label->getText();

        return text;
    }
}

// A processor built on a host thread cannot show anything: what it found
// wrong with a settings file waits for an editor, which tells it once.
TEST_F (VelkorinEditorSettingsNotice, ABrokenLinkedProductFileIsToldOnceByTheEditor)
{
    SettingsFile::takeNotices();
    const juce::File folder (getDataFolderFile ({}));
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto link = folder.getChildFile ("VLK Brisemont.conf");
    ASSERT_EQ (::symlink ("/nonexistent/brisemont.conf", link.getFullPathName().toRawUTF8()), 0);

    auto processor = makeProcessor();
    auto second = makeProcessor();
    EXPECT_TRUE (link.isSymbolicLink());

    ProbeEditor editor (*processor);
    UiTestWindow window (editor);
    ASSERT_TRUE (UiTestWindow::pumpUntil ([]
                                          { return openAlert() != nullptr; },
                                          5000));

    auto* alert = openAlert();
    const auto text = shownText (*alert);
    EXPECT_TRUE (text.contains ("\"VLK Brisemont.conf\"")) << text;
    EXPECT_TRUE (text.contains ("broken link or a folder")) << text;
    UiTestWindow::writePng (alert->createComponentSnapshot (alert->getLocalBounds()),
                            UiTestWindow::buildFolderFile ("screenshots/settings-file-refused.png"));
    closeAlerts();

    // Neither more ticks nor another instance's editor say it again.
    ProbeEditor other (*second);
    UiTestWindow otherWindow (other, { 500, 40 });
    const auto ticks = editor.tickTimesMs.size();
    UiTestWindow::pumpUntil ([&]
                             { return editor.tickTimesMs.size() >= ticks + 10 && other.tickTimesMs.size() >= 10; },
                             5000);
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_TRUE (link.isSymbolicLink());
}
