/*
 * Tests the process-wide SharedFonts holder: its regular and semi-bold fonts are Open Sans and
 * really leave ink on an image, requested heights are clamped as JUCE clamps them, and threads
 * that race for the first font, or race deleteInstance, all end up with one live typeface. The
 * fixture deletes the holder before and after each test, so each test starts with no holder. inkOf
 * turns drawn text into a single number by summing alpha. runTogether releases all workers at once
 * to maximise contention.
 */
#include "lookandfeel/SharedFonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
    // Total alpha of white text drawn on transparency: how much ink it leaves.
    double inkOf (const juce::Font& font, const juce::String& text)
    {
        // The image is cleared to transparent, so only the text adds alpha. The baseline at y = 30
        // leaves room for 20-point ascenders and descenders inside the 40-pixel height.
        juce::Image image (juce::Image::ARGB, 200, 40, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawSingleLineText (text, 4, 30);
        }

        // A fully covered pixel adds 1.0, so an ink of 50.0 means roughly fifty pixels' worth of
        // coverage.
        double ink = 0.0;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += pixels.getPixelColour (x, y).getFloatAlpha();

        return ink;
    }

    // Starts every worker at once, so they race for the first font.
    template <typename Work>
    void runTogether (int threadCount, Work work)
    {
        // Each worker bumps ready and then spins on go. The caller waits until all are ready
        // before setting go. Capturing these locals by reference is valid because every thread is
        // joined before they go out of scope.
        std::atomic<int> ready { 0 };
        std::atomic<bool> go { false };
        std::vector<std::thread> threads;

        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back ([&, i]
                                  {
                ++ready;
                while (! go.load())
                    std::this_thread::yield();
                work (i); });

        while (ready.load() < threadCount)
            std::this_thread::yield();

        go = true;

        for (auto& t : threads)
            t.join();
    }

    struct SharedFontsTest : ::testing::Test
    {
        // Deleting in both places means no test sees typefaces left over from another.
        void SetUp() override { SharedFonts::deleteInstance(); }
        void TearDown() override { SharedFonts::deleteInstance(); }
    };
}

TEST_F (SharedFontsTest, FontsAreOpenSansAndDrawText)
{
    const auto regular = SharedFonts::getRegularFont (20.0f);
    const auto semiBold = SharedFonts::getSemiBoldFont (20.0f);

    EXPECT_EQ (regular.getTypefacePtr()->getName(), "Open Sans");
    EXPECT_EQ (regular.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_TRUE (semiBold.getTypefacePtr()->getStyle().containsIgnoreCase ("semibold"));
    // The returned fonts must wrap the holder's own typefaces, not fresh copies.
    EXPECT_EQ (regular.getTypefacePtr(), SharedFonts::getInstance()->regular);
    EXPECT_EQ (semiBold.getTypefacePtr(), SharedFonts::getInstance()->semiBold);

    const auto regularInk = inkOf (regular, "Brisemont 1.25");
    const auto semiBoldInk = inkOf (semiBold, "Brisemont 1.25");
    EXPECT_GT (regularInk, 50.0);
    // For the same text and height, semi-bold must leave at least 10% more ink, e.g. more than
    // 55.0 if regular leaves 50.0.
    EXPECT_GT (semiBoldInk, regularInk * 1.1); // heavier strokes
}

TEST_F (SharedFontsTest, HeightIsLimitedAsJuceLimitsIt)
{
    struct Case
    {
        float asked, expected;
    };
    // 0 and negative heights rise to 0.1, 20000 drops to 10000, and in-range heights pass through
    // unchanged.
    const Case cases[] = { { 14.0f, 14.0f }, { 0.0f, 0.1f }, { -5.0f, 0.1f }, { 20000.0f, 10000.0f }, { 17.5f, 17.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        EXPECT_FLOAT_EQ (SharedFonts::getRegularFont (c.asked).getHeight(), c.expected);
        EXPECT_FLOAT_EQ (SharedFonts::getSemiBoldFont (c.asked).getHeight(), c.expected);
        EXPECT_FLOAT_EQ (SharedFonts::getRegularFont (c.asked).getHorizontalScale(), 1.0f);
    }
}

TEST_F (SharedFontsTest, ThreadsRacingForTheFirstFontShareOneTypeface)
{
    constexpr int threadCount = 16;
    std::vector<juce::Typeface::Ptr> regular (threadCount), semiBold (threadCount);
    std::vector<SharedFonts*> holders (threadCount);

    runTogether (threadCount, [&] (int i)
                 {
        // Even threads go through the font getters, regular first. Odd threads use the typeface
        // getters, semi-bold first. This way both kinds of first request and both orders race to
        // build the holder.
        if (i % 2 == 0)
        {
            regular[static_cast<size_t> (i)] = SharedFonts::getRegularFont (12.0f).getTypefacePtr();
            semiBold[static_cast<size_t> (i)] = SharedFonts::getSemiBoldFont (12.0f).getTypefacePtr();
        }
        else
        {
            semiBold[static_cast<size_t> (i)] = SharedFonts::getSemiBoldTypeface();
            regular[static_cast<size_t> (i)] = SharedFonts::getRegularTypeface();
        }
        holders[static_cast<size_t> (i)] = SharedFonts::getInstance(); });

    for (int i = 0; i < threadCount; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (holders[static_cast<size_t> (i)], holders[0]);
        EXPECT_EQ (regular[static_cast<size_t> (i)], regular[0]);
        EXPECT_EQ (semiBold[static_cast<size_t> (i)], semiBold[0]);
    }

    // Checked after the equality loop, so a null in every slot still fails here.
    ASSERT_NE (regular[0], nullptr);
    EXPECT_NE (regular[0], semiBold[0]);
}

TEST_F (SharedFontsTest, DeletedHolderIsRebuiltAndEarlierFontsStillDraw)
{
    const auto earlier = SharedFonts::getRegularFont (20.0f);
    const auto earlierTypeface = earlier.getTypefacePtr();
    const auto inkBefore = inkOf (earlier, "Threshold");

    SharedFonts::deleteInstance();

    // The font keeps its typeface through a reference-counted pointer, so it draws identically
    // after the holder is gone.
    EXPECT_EQ (inkOf (earlier, "Threshold"), inkBefore);

    // The earlier font still holds its typeface, so a new one cannot reuse its address.
    const auto later = SharedFonts::getRegularFont (20.0f);
    EXPECT_NE (later.getTypefacePtr(), earlierTypeface);
    EXPECT_EQ (later.getTypefacePtr(), SharedFonts::getInstance()->regular);
    EXPECT_EQ (inkOf (later, "Threshold"), inkBefore);
}

TEST_F (SharedFontsTest, RequestsRacingDeletionAlwaysGetALiveTypeface)
{
    // Thread 0 empties the holder over and over (as the last processor's
    // destructor would), each time after some request has rebuilt it, while
    // the others keep asking for fonts. The requesters keep what they got until
    // the end: JUCE's FreeType typefaces share one library object, so a typeface
    // must not be destroyed on one thread while another creates one, and that
    // is not what this test is about.
    constexpr int threadCount = 7;
    constexpr int rounds = 100;
    std::atomic<bool> deleting { true };
    std::atomic<int> requests { 0 };
    std::atomic<int> badFonts { 0 };
    std::vector<std::vector<juce::Typeface::Ptr>> kept (threadCount);

    runTogether (threadCount, [&] (int i)
                 {
        if (i == 0)
        {
            for (int round = 0; round < rounds; ++round)
            {
                // Waits until some request has landed since the last deletion, which means the
                // holder was rebuilt. It gives up after 100000 yields so the loop cannot hang.
                const auto seen = requests.load();
                for (int spin = 0; spin < 100000 && requests.load() == seen; ++spin)
                    std::this_thread::yield();

                SharedFonts::deleteInstance();
            }

            deleting = false;
            return;
        }

        while (deleting.load())
        {
            const auto font = (i % 2 == 0) ? SharedFonts::getRegularFont (13.0f) : SharedFonts::getSemiBoldFont (13.0f);
            const auto typeface = font.getTypefacePtr();

            // A null or foreign typeface would mean a request saw a half-built or destroyed
            // holder.
            if (typeface == nullptr || typeface->getName() != "Open Sans")
                ++badFonts;

            // Holding every pointer keeps each typeface alive, so no address is reused and
            // distinct addresses count rebuilds.
            kept[static_cast<size_t> (i)].push_back (typeface);
            ++requests;
        } });

    EXPECT_EQ (badFonts.load(), 0);

    std::set<juce::Typeface*> distinct;
    for (const auto& list : kept)
        for (const auto& typeface : list)
            distinct.insert (typeface.get());

    // With 100 deletions, more than 50 distinct typefaces shows most rounds really rebuilt the
    // holder.
    EXPECT_GT (distinct.size(), static_cast<size_t> (rounds / 2)); // the holder really was rebuilt during the race
}
