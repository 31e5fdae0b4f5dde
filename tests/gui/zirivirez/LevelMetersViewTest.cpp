/*
 * Drives the level meter view with synthetic audio and hand-made time steps, then checks its
 * levels, its painted pixels and its repaint requests. Data runs from feedSine into a
 * LevelMeterState, from there into the view on the next tick, and on to the image when the view is
 * painted. A test therefore feeds, ticks and paints in that order. Since a tick empties the
 * state's levels, further ticks without feeding act as silence and let the bars fall.
 */
#include "WindowFixture.h"

#include "gui/zirivirez/LevelMetersView.h"

#include <cmath>

namespace tamo::test
{
using gui::zirivirez::Layout;
using gui::zirivirez::LevelMetersView;
using gui::zirivirez::WindowSpec;

namespace
{
// The view is given pointers to in and out and a window spec from layout, so those members must
// stay declared before view: they are built first and destroyed last. An unknown id leads to a
// default WindowSpec instead of a null pointer.
struct Meters
{
    explicit Meters (Layout layoutToUse, const juce::String& id = "meters")
        : layout (std::move (layoutToUse))
        , view (layout, layout.findWindow (id) != nullptr ? *layout.findWindow (id) : WindowSpec(), &in, &out)
    {
        // The origin of 56 comes off the layout's y values, which is how a bar from 66 to 166
        // lands at 10 to 110.
        view.placeIn ({ 0.0f, 56.0f }, { 0, 0, 560, 380 });
    }

    // Steps from the view's own last time, so a test depends on the time passed and not on a real
    // clock.
    void tick (double ms = 33.0) { view.tick (view.getLastTickMs() + ms); }

    /** One block of a sine at the given peak level on both channels of the input meter. */
    void feedSine (float amplitude)
    {
        juce::AudioBuffer<float> block (2, 480);
        // A period is 48 samples, so 480 samples hold ten whole cycles and sample 12 hits the peak
        // exactly. The RMS is then amplitude / sqrt (2), 3.01 dB below the peak.
        for (int i = 0; i < block.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 48.0));
        in.update (block);
    }

    void click()
    {
        view.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(),
                          {},
                          {},
                          0.0f,
                          0.0f,
                          0.0f,
                          0.0f,
                          0.0f,
                          &view,
                          &view,
                          juce::Time(),
                          {},
                          juce::Time(),
                          1,
                          false });
    }

    Layout layout;
    dsp::LevelMeterState in, out;
    LevelMetersView view;
};

/** A layout with one meter window whose "in" slot is (10, 10) .. (30, 110) at 1:1. */
Layout slotLayout (const juce::String& extra = {})
{
    // extra is joined on after a comma, so it must be bare JSON members without a leading comma.
    return WindowLayouts::withWindow ("meters", R"("in": { "bar": [10, 66, 30, 166], "radius": 0 }, "hold": {})"
                                                    + (extra.isEmpty() ? juce::String() : ", " + extra));
}
} // namespace

TEST (LevelMetersView, PlacedFromTheEmbeddedLayout)
{
    Meters m (WindowLayouts::embedded());
    EXPECT_EQ (m.view.getBounds(), juce::Rectangle<int> (471, 0, 70, 173));
    // The floor lies 1 dB below the lower end of the range, so -61 fits a range that starts at
    // -60.
    EXPECT_FLOAT_EQ (m.view.floorDb(), -61.0f);
}

TEST (LevelMetersView, AFullScaleSineFillsIntoTheHotZoneWithTheHoldAtTheTop)
{
    Meters m (WindowLayouts::embedded());
    m.feedSine (1.0f);
    m.tick();

    const auto& channel = m.view.getChannel (0);
    EXPECT_NEAR (channel.rmsDb, -3.01f, 0.05f);
    EXPECT_NEAR (channel.holdDb, 0.0f, 0.01f);
    EXPECT_EQ (m.in.peak[0].load(), 0.0f) << "taken by exchange with 0";
    EXPECT_EQ (m.in.rms[1].load(), 0.0f);
    EXPECT_FLOAT_EQ (m.view.getChannel (1).rmsDb, -61.0f) << "silence shows the floor";

    const auto image = paintView (m.view);
    const auto slotX = 13 + 4;
    // The offsets count upwards from the slot's bottom edge at 14.28 + 130.98 = 145.26, so 40, 105
    // and 123 probe rows 105, 40 and 22.
    EXPECT_EQ (image.getPixelAt (slotX, juce::roundToInt (14.28f + 130.98f - 40.0f)), m.layout.colour ("meter"));
    EXPECT_EQ (image.getPixelAt (slotX, juce::roundToInt (14.28f + 130.98f - 105.0f)), m.layout.colour ("meter_mid"));
    EXPECT_EQ (image.getPixelAt (slotX, juce::roundToInt (14.28f + 130.98f - 123.0f)), m.layout.colour ("meter_hot"));
    EXPECT_EQ (image.getPixelAt (49 + 4, 100).getAlpha(), 0) << "the silent output shows an empty slot";
}

TEST (LevelMetersView, BarsFallAtTheirRatesAndTheHoldWaitsBeforeFalling)
{
    Meters m (WindowLayouts::embedded());
    m.feedSine (0.5f);
    m.tick();
    const auto startRms = m.view.getChannel (0).rmsDb;
    const auto startHold = m.view.getChannel (0).holdDb;

    for (int i = 0; i < 10; ++i)
        m.tick (100.0);
    // Ten steps of 100 ms are one second, so the bar falls at 24 dB per second.
    EXPECT_NEAR (m.view.getChannel (0).rmsDb, startRms - 24.0f, 0.01f);
    EXPECT_EQ (m.view.getChannel (0).holdDb, startHold) << "held for 1.5 s";

    for (int i = 0; i < 5; ++i)
        m.tick (100.0);
    // Exactly 1.5 s have now passed since the peak and the hold has not moved; the fall may begin
    // with the ticks that follow.
    EXPECT_EQ (m.view.getChannel (0).holdDb, startHold);
    m.tick (100.0);
    m.tick (100.0);
    EXPECT_LT (m.view.getChannel (0).holdDb, startHold);
    EXPECT_NEAR (m.view.getChannel (0).holdDb, startHold - 3.0f, 3.01f);

    // A stalled timer counts as 100 ms.
    const auto before = m.view.getChannel (0).rmsDb;
    m.tick (5000.0);
    // The 5000 ms step takes off 24 * 0.1 = 2.4 dB. The bar starts near -9 dB and is still above
    // the floor at this point, so clamping does not hide the rate.
    EXPECT_NEAR (m.view.getChannel (0).rmsDb, before - 2.4f, 0.01f);
}

TEST (LevelMetersView, AClipStaysLitUntilTheWindowIsClickedWhichAlsoDropsTheHolds)
{
    Meters m (WindowLayouts::embedded());
    m.feedSine (1.5f);
    ASSERT_TRUE (m.in.clip.load());
    m.tick();
    const auto clipColour = m.layout.colour ("clip");
    EXPECT_EQ (paintView (m.view).getPixelAt (17, 16), clipColour);

    for (int i = 0; i < 100; ++i)
        m.tick();
    EXPECT_EQ (paintView (m.view).getPixelAt (17, 16), clipColour) << "still lit";

    const auto requests = m.view.getRepaintRequests();
    m.click();
    // The click clears the flag in the shared state and not just in the view, otherwise the next
    // tick could light it again.
    EXPECT_FALSE (m.in.clip.load());
    EXPECT_EQ (m.view.getChannel (0).holdDb, m.view.floorDb());
    EXPECT_EQ (m.view.getChannel (1).holdDb, m.view.floorDb());
    EXPECT_GT (m.view.getRepaintRequests(), requests);
    EXPECT_NE (paintView (m.view).getPixelAt (17, 16), clipColour);
}

TEST (LevelMetersView, ZoneLimitsBeyondTheRangeClampToTheSlot)
{
    Meters m (slotLayout (R"("db_range": [-60, 0], "segments_db": [-70, 10])"));
    m.feedSine (1.0f);
    m.tick();
    const auto image = paintView (m.view);
    const auto mid = m.layout.colour ("meter_mid");
    // The limits of -70 and 10 lie outside -60 to 0, so the middle zone covers the whole slot. At
    // -3.01 dB the bar fills about 95 of its 100 rows, up to row 15, and the three rows probed are
    // inside it.
    for (int y : { 100, 70, 30 })
        EXPECT_EQ (image.getPixelAt (20, y), mid) << y;
}

TEST (LevelMetersView, SettingsOfTheWrongShapeFallBackAndAMissingSlotHidesItsChannel)
{
    struct Case
    {
        const char* extra;
        float floor;
    };
    // A usable range moves the floor to 1 dB below its lower end: -40 gives -41 and 0 gives -1. A
    // short list, a text entry or a plain number brings back the default of -61.
    const Case cases[] = {
        { R"("db_range": [-40, -10])", -41.0f },
        { R"("db_range": [-40])", -61.0f },
        { R"("db_range": [-40, "x"])", -61.0f },
        { R"("db_range": [0, 0], "segments_db": "loud")", -1.0f },
        { R"("db_range": 7, "hold": { "w": 1e30, "alpha": -4 }, "clip_color": 12)", -61.0f },
    };
    for (const auto& c : cases)
    {
        Meters m (slotLayout (c.extra));
        EXPECT_FLOAT_EQ (m.view.floorDb(), c.floor) << c.extra;
        m.feedSine (2.0f);
        m.tick();
        (void) paintView (m.view);
    }

    // No ".bar" for either channel: bar, hold and clip all stay hidden.
    Meters none (WindowLayouts::withWindow ("meters", R"("hold": {})"));
    none.feedSine (2.0f);
    // Set by hand because feedSine reaches just the input, and the output's clip light has to stay
    // hidden too.
    none.out.clip = true;
    none.tick();
    const auto image = paintView (none.view);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (LevelMetersView, StopsRepaintingOnceSilentBarsReachTheFloor)
{
    Meters m (WindowLayouts::embedded());
    m.feedSine (0.8f);
    m.tick();
    int lastRepaint = -1;
    // 300 ticks of 33 ms are about 9.9 s. The bar starts near -4.95 dB and needs about 2.3 s, some
    // 71 ticks, to reach -61, while the hold first waits 1.5 s.
    for (int i = 0; i < 300; ++i)
    {
        const auto before = m.view.getRepaintRequests();
        m.tick();
        if (m.view.getRepaintRequests() != before)
            lastRepaint = i;
    }
    EXPECT_GT (lastRepaint, 30) << "the bars and the hold fall for a while";
    EXPECT_LT (lastRepaint, 150);
    const auto settled = m.view.getRepaintRequests();
    for (int i = 0; i < 200; ++i)
        m.tick();
    // Once everything rests at the floor, ticks must cost no repaints.
    EXPECT_EQ (m.view.getRepaintRequests(), settled);
}
} // namespace tamo::test
