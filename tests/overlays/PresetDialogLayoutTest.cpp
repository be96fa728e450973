/*
 * Pins the pixel layout of the name, rename and confirmation overlays against hand-written tables
 * for scales 1.0, 1.25 and 1.5. Each case builds its overlay once and checks the size it has as
 * constructed. It then feeds every row of its table, in order, to check, which calls setScale on
 * that same overlay. check compares the size, the confirm, cancel and field bounds, and the
 * sentence placement that DialogSentence::of reports. Because the rows reuse one overlay, they
 * also prove that a later setScale fully replaces an earlier one.
 */
#include "DialogTestSupport.h"

#include "overlays/AddUserPresetOverlay.h"
#include "overlays/DialogSentence.h"
#include "overlays/EditInstanceNameOverlay.h"
#include "overlays/OverwriteUserPresetOverlay.h"
#include "overlays/PresetConfirmationOverlays.h"

#include <functional>

using namespace OverlayTest;

namespace
{
    using Rect = juce::Rectangle<int>;

    // What a dialog shows at one scale, as the layout tables give it.
    struct Layout
    {
        // Rows keep the base size times the scale, e.g. 360x140 at 1.0 becomes 450x175 at 1.25 and
        // 540x210 at 1.5; the part rectangles are in overlay coordinates.
        float scale;
        int w, h;
        Rect confirm, cancel, field; // empty: the dialog has none
        int sentenceX, baseline, wrapWidth;
    };

    // Owns the overlay and points at parts inside it, so the pointers are valid only while overlay
    // lives; cancel and field stay null where a dialog lacks them.
    struct Parts
    {
        std::unique_ptr<WindowOverlay> overlay;
        juce::Component* confirm = nullptr;
        juce::Component* cancel = nullptr;
        juce::Component* field = nullptr;
    };

    // A null cancel or field is compared as an empty rectangle, so a dialog that gains or loses a
    // part fails against its table.
    void check (const Parts& p, const Layout& l)
    {
        SCOPED_TRACE (l.scale);
        // Applied even when the overlay already has this scale, so the first row also checks what
        // setScale at 1.0 produces.
        p.overlay->setScale (l.scale);

        EXPECT_EQ (p.overlay->getWidth(), l.w);
        EXPECT_EQ (p.overlay->getHeight(), l.h);
        EXPECT_EQ (p.confirm->getBounds(), l.confirm);
        EXPECT_EQ (p.cancel != nullptr ? p.cancel->getBounds() : Rect(), l.cancel);
        EXPECT_EQ (p.field != nullptr ? p.field->getBounds() : Rect(), l.field);

        // The sentence scales with the dialog: x, baseline and wrap width of 14, 30 and 330 at 1.0
        // become 21, 45 and 495 at 1.5.
        const auto s = DialogSentence::of (*p.overlay);
        EXPECT_EQ (s.x, l.sentenceX);
        EXPECT_EQ (s.baseline, l.baseline);
        EXPECT_EQ (s.wrapWidth, l.wrapWidth);
    }

    // Gives the name dialogs the processor and states() they are constructed with.
    class DialogLayoutTest : public ProcessorFixture
    {
    };
}

TEST_F (DialogLayoutTest, NameAndRenameDialogsAtTheThreeScales)
{
    // One table for all three dialogs: create, overwrite and rename must lay out identically at
    // every scale.
    const std::vector<Layout> layouts = {
        { 1.0f, 360, 140, { 226, 102, 120, 26 }, { 144, 102, 80, 26 }, { 114, 66, 230, 20 }, 14, 30, 330 },
        { 1.25f, 450, 175, { 282, 128, 150, 33 }, { 179, 128, 100, 33 }, { 142, 83, 288, 25 }, 18, 38, 412 },
        { 1.5f, 540, 210, { 339, 152, 180, 39 }, { 216, 152, 120, 39 }, { 171, 99, 345, 30 }, 21, 45, 495 },
    };

    const std::vector<std::pair<const char*, std::function<Parts()>>> dialogs = {
        { "create", [this]
          {
              auto* d = new AddUserPresetOverlay ("CREATE USER PRESET", &states());
              return Parts { std::unique_ptr<WindowOverlay> (d), &d->confirmButton, &d->cancelButton, &d->nameEditor };
          } },
        { "overwrite", [this]
          {
              auto* d = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", &states());
              return Parts { std::unique_ptr<WindowOverlay> (d), &d->confirmButton, &d->cancelButton, &d->nameEditor };
          } },
        { "rename", [this]
          {
              auto* d = new EditInstanceNameOverlay ("RENAME INSTANCE", processor.get());
              return Parts { std::unique_ptr<WindowOverlay> (d), &d->confirmButton, &d->cancelButton, &d->nameEditor };
          } },
    };

    for (const auto& [name, make] : dialogs)
    {
        SCOPED_TRACE (name);
        const auto parts = make();
        // Before any setScale each dialog is already at its 1.0 size.
        EXPECT_EQ (parts.overlay->getWidth(), 360);
        EXPECT_EQ (parts.overlay->getHeight(), 140);

        for (const auto& l : layouts)
            check (parts, l);
    }
}

TEST (DialogLayout, ConfirmationDialogsAtTheThreeScales)
{
    struct Case
    {
        const char* name;
        std::function<Parts()> make;
        int constructedWidth, constructedHeight;
        std::vector<Layout> layouts;
    };

    // Generic lambda, so it fits any overlay type with confirmButton and cancelButton; the
    // returned Parts takes ownership of the overlay.
    const auto twoButtons = [] (auto* d)
    {
        return Parts { std::unique_ptr<WindowOverlay> (d), &d->confirmButton, &d->cancelButton, nullptr };
    };

    const std::vector<Case> cases = {
        { "delete", [&]
          { return twoButtons (new DeleteUserPresetOverlay ("DELETE USER PRESET")); },
          320,
          110,
          { { 1.0f, 320, 110, { 201, 73, 110, 26 }, { 119, 73, 80, 26 }, {}, 14, 30, 290 }, { 1.25f, 400, 138, { 251, 91, 138, 33 }, { 148, 91, 100, 33 }, {}, 18, 38, 362 }, { 1.5f, 480, 165, { 301, 109, 165, 39 }, { 178, 109, 120, 39 }, {}, 21, 45, 435 } } },
        { "revert", [&]
          { return twoButtons (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET")); },
          360,
          140,
          { { 1.0f, 360, 140, { 241, 103, 110, 26 }, { 159, 103, 80, 26 }, {}, 14, 30, 330 }, { 1.25f, 450, 175, { 301, 128, 138, 33 }, { 198, 128, 100, 33 }, {}, 18, 38, 412 }, { 1.5f, 540, 210, { 361, 154, 165, 39 }, { 238, 154, 120, 39 }, {}, 21, 45, 495 } } },
        // 360 wide until the first setScale, 330 from then on.
        { "overwrite default", [&]
          { return twoButtons (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET")); },
          360,
          140,
          { { 1.0f, 330, 140, { 196, 102, 120, 26 }, { 114, 102, 80, 26 }, {}, 14, 30, 300 }, { 1.25f, 413, 175, { 245, 128, 150, 33 }, { 142, 128, 100, 33 }, {}, 18, 38, 375 }, { 1.5f, 495, 210, { 294, 152, 180, 39 }, { 171, 152, 120, 39 }, {}, 21, 45, 450 } } },
        { "all slots in use",
          []
          {
              // The only confirmation dialog without a cancel; its single okButton is also
              // smaller, 80x22 at 1.0 against 26-high confirm buttons elsewhere.
              auto* d = new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE");
              return Parts { std::unique_ptr<WindowOverlay> (d), &d->okButton, nullptr, nullptr };
          },
          320,
          110,
          { { 1.0f, 320, 110, { 226, 74, 80, 22 }, {}, {}, 14, 30, 290 },
            { 1.25f, 400, 138, { 282, 92, 100, 28 }, {}, {}, 18, 38, 362 },
            { 1.5f, 480, 165, { 339, 111, 120, 33 }, {}, {}, 21, 45, 435 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto parts = c.make();
        // The constructed size is checked apart from the table because, for overwrite default, it
        // differs from every setScale row.
        EXPECT_EQ (parts.overlay->getWidth(), c.constructedWidth);
        EXPECT_EQ (parts.overlay->getHeight(), c.constructedHeight);

        // The first setScale applies even at 1.0, where the stored scale is
        // already 1.0: the size follows the setScale row.
        for (const auto& l : c.layouts)
            check (parts, l);
    }
}
