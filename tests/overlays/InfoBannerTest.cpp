/*
 * Tests the update banner's colour, layout, painting and closing behaviour. TracedBanner records
 * the arguments the banner passes to drawEmbossedText and then forwards them, so the drawing still
 * happens. place() sets the bounds and scale and then calls resized(), so the layout matches the
 * scale before any paint or click. The gesture tests check what is broadcast: "close", the action
 * name, or nothing. They pump the message loop before reading the recorder, and they check that
 * the banner is still showing afterwards.
 */
#include "OverlayTestSupport.h"
#include "overlays/InfoBanner.h"
#include "support/TextFit.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    // Notes where the banner asks its text to be drawn.
    struct TracedBanner : InfoBanner
    {
        using InfoBanner::InfoBanner;

        // Stores the text rectangle, font height and colour, then calls the base version so the
        // banner still draws its text.
        void drawEmbossedText (juce::Graphics& g, const juce::String& t, int x, int y, int width, int height,
                               float fontHeight, bool semiBold, juce::Justification j,
                               bool colourGiven, juce::Colour c) override
        {
            textArea = { x, y, width, height };
            textFontHeight = fontHeight;
            // With no colour given, this stores a default juce::Colour, which is transparent
            // black, so the 0xff000000 check further down passes only if the banner passed an
            // explicit opaque black.
            textColour = colourGiven ? c : juce::Colour();
            InfoBanner::drawEmbossedText (g, t, x, y, width, height, fontHeight, semiBold, j, colourGiven, c);
        }

        juce::Rectangle<int> textArea;
        float textFontHeight = 0.0f;
        juce::Colour textColour;
    };

    // Toolbar heights at the three scales, and a product-wide banner.
    constexpr int bannerWidth = 734;
    // Maps a scale to a toolbar height: 1.25 gives 35, 1.5 gives 42, and 1.0 or any other scale
    // gives 28.
    int toolbarHeightFor (float scale) { return scale == 1.25f ? 35 : scale == 1.5f ? 42
                                                                                    : 28; }

    void place (InfoBanner& banner, float scale)
    {
        banner.setBounds (0, 0, bannerWidth, toolbarHeightFor (scale));
        banner.setScale (scale);
        banner.resized();
    }
}

// Each colour channel moves two thirds of the way to 255 and alpha is kept as it is. For example,
// 0x00 becomes 0xaa (170) and 0x80 becomes 0xd4, white stays white, and a fully transparent red
// keeps alpha 0x00.
TEST (InfoBanner, LightensTheColourTwoThirdsToWhiteAndKeepsAlpha)
{
    struct Case
    {
        juce::uint32 colour;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { 0xff000000u, 0xffaaaaaau },
        { 0x80000000u, 0x80aaaaaau },
        { 0xff808080u, 0xffd4d4d4u },
        { 0xffffffffu, 0xffffffffu },
        { 0x00ff0000u, 0x00ffaaaau },
        { 0xff9acd32u, 0xffddeebau },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.colour).toStdString());
        EXPECT_EQ (InfoBanner::lightened (juce::Colour (c.colour)).getARGB(), c.expected);
    }
}

TEST (InfoBanner, PaintsTheLightenedColourWithItsAlpha)
{
    struct Case
    {
        juce::uint32 colour;
        juce::uint8 alpha;
        juce::uint8 grey;
    };
    const Case cases[] = { { 0xff000000u, 0xff, 0xaa }, { 0x80000000u, 0x80, 0xaa } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alpha);
        InfoBanner banner (juce::Colour (c.colour), "Something happened.", {}, 0);
        place (banner, 1.0f);

        juce::Image image (juce::Image::ARGB, banner.getWidth(), banner.getHeight(), true);
        juce::Graphics g (image);
        banner.paint (g);

        // Left of the text's start and below it: only the fill.
        const auto pixel = image.getPixelAt (2, banner.getHeight() - 1);
        // Pixel (2, height-1) lies left of the text's x of 6, so only the fill shows there. The
        // tolerance of 1 on red and blue allows for rounding when the half-transparent case is
        // read back from the ARGB image.
        EXPECT_EQ (pixel.getAlpha(), c.alpha);
        EXPECT_NEAR (pixel.getRed(), c.grey, 1);
        EXPECT_NEAR (pixel.getBlue(), c.grey, 1);
    }
}

// At scale 1.0 the close button is 20 pixels wide, 3 pixels from the top and from the right edge,
// and 6 pixels shorter than the strip. The text area spans w - 40. Both grow with the scale, and
// the font is 15.5 times the scale: 19.375 at 1.25 and 23.25 at 1.5.
TEST (InfoBanner, CloseButtonTextAreaAndFontFollowTheScale)
{
    const int w = bannerWidth;
    struct Case
    {
        float scale;
        juce::Rectangle<int> button;
        juce::Rectangle<int> text;
        float font;
    };
    const Case cases[] = {
        { 1.0f, { w - 23, 3, 20, 28 - 6 }, { 6, 3, w - 40, 28 - 6 }, 15.5f },
        { 1.25f, { w - 29, 4, 25, 35 - 8 }, { 6, 3, w - 50, 35 - 8 }, 19.375f },
        { 1.5f, { w - 35, 5, 30, 42 - 9 }, { 6, 3, w - 60, 42 - 9 }, 23.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        TracedBanner banner (juce::Colours::yellowgreen, "Version 9.9.9 now available!", "x", 0);
        place (banner, c.scale);

        juce::Image image (juce::Image::ARGB, banner.getWidth(), banner.getHeight(), true);
        juce::Graphics g (image);
        banner.paint (g);

        EXPECT_EQ (banner.closeButton.getBounds(), c.button);
        EXPECT_EQ (banner.textArea, c.text);
        EXPECT_FLOAT_EQ (banner.textFontHeight, c.font);
        // The banner text is drawn in an explicit opaque black, whatever the fill colour is.
        EXPECT_EQ (banner.textColour.getARGB(), 0xff000000u);
        EXPECT_EQ (banner.closeButtonLookAndFeel.scale, c.scale);
        EXPECT_EQ (banner.closeButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0xf00d));
    }
}

TEST (InfoBanner, EachWayOfClosingAsksOnceAndAnActionClickKeepsTheBanner)
{
    enum class Gesture
    {
        wait,
        closeButton,
        textClick,
        doubleRequest
    };
    struct Case
    {
        const char* name;
        const char* action;
        int timeoutMs;
        Gesture gesture;
        const char* expected;
    };
    // A 40 ms time-out fires within the 300 ms pump, and a time-out of 0 sends nothing. The close
    // button sends "close" even when an action is set. A text click sends the action name if there
    // is one and "close" otherwise. Two timer calls before the events are handled still give a
    // single "close".
    const Case cases[] = {
        { "time-out", "", 40, Gesture::wait, "close" },
        { "no time-out", "", 0, Gesture::wait, "" },
        { "no time-out, with action", "banner_go", 0, Gesture::wait, "" },
        { "close button", "", 0, Gesture::closeButton, "close" },
        { "close button, with action", "banner_go", 0, Gesture::closeButton, "close" },
        { "text click without action", "", 0, Gesture::textClick, "close" },
        { "text click with action", "banner_go", 0, Gesture::textClick, "banner_go" },
        { "two requests before handling", "", 0, Gesture::doubleRequest, "close" },
    };

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            auto banner = std::make_unique<InfoBanner> (juce::Colours::yellowgreen, "Something happened.", c.action, c.timeoutMs);
            place (*banner, scale);
            OverlayTest::BroadcastRecorder recorder;
            recorder.listenTo (*banner, *banner);

            UiTestWindow window (*banner);

            switch (c.gesture)
            {
                case Gesture::wait: break;
                case Gesture::closeButton: window.click (window.centreOf (banner->closeButton)); break;
                // x = 40 lies inside the text area, which starts at x = 6, and the click is at the
                // strip's vertical middle.
                case Gesture::textClick: window.click ({ 40, banner->getHeight() / 2 }); break;
                case Gesture::doubleRequest:
                    banner->timerCallback();
                    banner->timerCallback();
                    break;
            }

            // Long enough for a running timer to fire several times over.
            UiTestWindow::pump (300);

            EXPECT_EQ (OverlayTest::joined (recorder.events), c.expected);
            // The banner never removes or hides itself.
            EXPECT_TRUE (banner->isShowing());
        }
    }
}

// At width 734, a press 35 pixels from the right edge (x = 699) closes the banner, but a press 34
// pixels or closer (x ≥ 700) sends nothing, at every scale.
TEST (InfoBanner, APressNearTheRightEdgeDoesNothing)
{
    // Above the close button, where the press lands on the banner itself; the
    // 34 pixels are not scaled.
    struct Case
    {
        int fromRight;
        const char* expected;
    };
    const Case cases[] = { { 35, "close" }, { 34, "" }, { 10, "" }, { 1, "" } };

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.fromRight) + " px from the right at " + juce::String (scale));
            InfoBanner banner (juce::Colours::orange, "Something happened.", {}, 0);
            place (banner, scale);
            OverlayTest::BroadcastRecorder recorder;
            recorder.listenTo (banner, banner);

            UiTestWindow window (banner);
            // Makes sure y = 1 lies above the close button, so the click lands on the banner and
            // not on the button.
            ASSERT_GT (banner.closeButton.getY(), 1);
            window.click ({ banner.getWidth() - c.fromRight, 1 });
            UiTestWindow::pump (80);

            EXPECT_EQ (OverlayTest::joined (recorder.events), c.expected);
        }
    }
}

TEST (InfoBanner, CloseButtonIsIgnoredWhileAnAnimationRuns)
{
    InfoBanner banner (juce::Colours::orange, "Something happened.", {}, 0);
    place (banner, 1.0f);
    OverlayTest::BroadcastRecorder recorder;
    recorder.listenTo (banner, banner);
    UiTestWindow window (banner);

    juce::Component moving;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Long enough that no starved machine sees it end before it is cancelled.
    animator.animateComponent (&moving, { 0, 0, 10, 10 }, 1.0f, 600000, false, 1.0, 1.0);
    ASSERT_TRUE (animator.isAnimating());

    window.click (window.centreOf (banner.closeButton));
    UiTestWindow::pump (80);
    EXPECT_EQ (OverlayTest::joined (recorder.events), "");

    // Passing false cancels the animation without moving the component to its final bounds. After
    // this, the same click on the close button sends "close".
    animator.cancelAllAnimations (false);
    window.click (window.centreOf (banner.closeButton));
    UiTestWindow::pump (80);
    EXPECT_EQ (OverlayTest::joined (recorder.events), "close");
}

TEST (InfoBanner, ScreenshotsAtThreeScales)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        InfoBanner banner (juce::Colours::yellowgreen,
                           "Version 1.7.0 now available! Click here to open the product page.",
                           "updateNotificationBanner_download", 0);
        place (banner, scale);
        UiTestWindow window (banner);

        // The whole line shows on the strip, clear of the close button.
        const auto shot = window.snapshot();
        EXPECT_FALSE (TextFit::isBlank (shot));
        EXPECT_TRUE (TextFit::drawnWhole (TextFit::glyphsOf (banner), banner.text));
        EXPECT_EQ (TextFit::joined (TextFit::faults (banner)), "");

        // The file name carries the scale times 100, so the three files end in 100, 125 and 150.
        const auto name = "screenshots/banner-" + juce::String (juce::roundToInt (scale * 100)) + ".png";
        EXPECT_TRUE (UiTestWindow::writePng (shot, UiTestWindow::buildFolderFile (name)));
    }
}
