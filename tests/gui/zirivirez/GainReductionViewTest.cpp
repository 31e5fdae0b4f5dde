/*
 * Feeds reduction values in dB to a gain reduction view and checks its falloff, its ring of
 * history points, its repaint requests and its pictures. The tests write into two atomics, step
 * the view with tick on a simulated clock, and then read the view's state or paint it into an
 * image. No real timer is involved, so the results follow from the milliseconds passed in. Layouts
 * are either the embedded one or one with a window built from a piece of JSON, which is how
 * unusual settings get in.
 */
#include "WindowFixture.h"

#include "gui/zirivirez/GainReductionView.h"

#include <cmath>

namespace tamo::test
{
using gui::zirivirez::GainReductionView;
using gui::zirivirez::Layout;
using gui::zirivirez::WindowSpec;

namespace
{
// Bundles a view with the layout and the values it works on. The order of the members matters:
// layout and values are declared first, so they exist before the view is built and outlive it.
struct GrView
{
    // An id that the layout does not have gives a default WindowSpec instead of dereferencing
    // null.
    explicit GrView (Layout layoutToUse, const juce::String& id = "gr")
        : layout (std::move (layoutToUse))
        , view (layout, layout.findWindow (id) != nullptr ? *layout.findWindow (id) : WindowSpec(), values)
    {
        view.placeIn ({ 0.0f, 56.0f }, { 0, 0, 560, 380 });
    }

    /** Steps the view's timer by ms on its own simulated clock. */
    void tick (double ms = 33.0) { view.tick (view.getLastTickMs() + ms); }

    // The write index names the slot to be filled next, so the newest point lies one before it.
    // Adding the size first keeps the result from going negative: index 0 of 200 gives 199.
    float newest() const
    {
        const auto& h = view.getHistory();
        return h[(size_t) ((view.getWriteIndex() + (int) h.size() - 1) % (int) h.size())];
    }

    Layout layout;
    // Both are in dB, with 0 for no reduction and negative values for more: [0] is the current
    // reduction, [1] the maximum.
    std::atomic<float> values[2] = { 0.0f, 0.0f };
    GainReductionView view;
};
} // namespace

TEST (GainReductionView, PlacedAndMeasuredFromTheEmbeddedLayout)
{
    GrView gr (WindowLayouts::embedded());
    EXPECT_EQ (gr.view.getBounds(), juce::Rectangle<int> (19, 0, 442, 173));
    EXPECT_EQ (gr.view.getOrigin(), juce::Point<float> (19.0f, 56.0f));
    // 200 points of 0.02 s each make a history of 4 seconds.
    EXPECT_EQ (gr.view.getHistory().size(), 200u);
    EXPECT_FLOAT_EQ (gr.view.getPeriodS(), 0.02f);
    EXPECT_FLOAT_EQ (gr.view.getReleaseDbPerS(), 40.0f);
}

TEST (GainReductionView, ABlockOfReductionJumpsAtOnceAndReleasesAt40DbPerSecond)
{
    GrView gr (WindowLayouts::embedded());
    gr.values[0] = -12.0f;
    gr.values[1] = -12.0f;
    gr.tick();

    EXPECT_FLOAT_EQ (gr.view.getDisplayDb(), -12.0f);
    EXPECT_FLOAT_EQ (gr.newest(), -12.0f);
    EXPECT_EQ (gr.values[0].load(), 0.0f) << "the view takes [0] by exchange with 0";
    EXPECT_EQ (gr.values[1].load(), -12.0f) << "the maximum is only read";
    EXPECT_EQ (gr.view.maxReadoutText(), "-12.0 dB");

    // Bar at half the plot height: the gold fill stops near the plot's middle.
    {
        const auto image = paintView (gr.view);
        const juce::Colour gold (0xffcda676);
        auto goldAt = [&] (float y)
        {
            // Column 421 runs through the bar. Red and green within 12 of the gold are close
            // enough, which allows for blending.
            const auto c = image.getPixelAt (421, juce::roundToInt (y));
            return std::abs (c.getRed() - gold.getRed()) < 12 && std::abs (c.getGreen() - gold.getGreen()) < 12;
        };
        // The plot begins at y 11.09 and is 134.18 high, so its middle is at about 78. Row 71 just
        // above it must be gold and row 85 just below it must not.
        EXPECT_TRUE (goldAt (11.09f + 134.18f * 0.45f));
        EXPECT_FALSE (goldAt (11.09f + 134.18f * 0.55f));
    }

    // The first tick took the value and left 0 behind, so the display now falls back by 0.033 s x
    // 40 dB/s = 1.32 dB a tick: 10.56 dB after eight ticks, leaving -1.44.
    for (int i = 0; i < 8; ++i)
        gr.tick();
    EXPECT_NEAR (gr.view.getDisplayDb(), -12.0f + 8 * 0.033f * 40.0f, 1e-3f);
    // The ninth tick leaves -0.12 and the tenth would overshoot, so the display has to stop at
    // exactly 0.
    gr.tick();
    gr.tick();
    EXPECT_EQ (gr.view.getDisplayDb(), 0.0f) << "gone after about 0.3 s";
    EXPECT_EQ (gr.view.maxReadoutText(), "-12.0 dB") << "the readout stays until clicked";
}

TEST (GainReductionView, AClickRestartsTheMaximumAndLeavesTheRest)
{
    GrView gr (WindowLayouts::embedded());
    gr.values[0] = -6.0f;
    gr.values[1] = -6.0f;
    gr.tick();
    // Written after the tick and so not yet taken by the view. The click must leave it for the
    // next tick.
    gr.values[0] = -3.0f;
    const auto history = gr.view.getHistory();

    // The handler is called directly with a hand-made single click, so no window is needed.
    gr.view.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(),
                         {},
                         {},
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         &gr.view,
                         &gr.view,
                         juce::Time(),
                         {},
                         juce::Time(),
                         1,
                         false });
    EXPECT_EQ (gr.values[1].load(), 0.0f);
    EXPECT_EQ (gr.values[0].load(), -3.0f);
    EXPECT_EQ (gr.view.getHistory(), history);
    EXPECT_EQ (gr.view.maxReadoutText(), "0.0 dB");

    // Rounded to one decimal this is zero, and the readout must not show it as "-0.0 dB".
    gr.values[1] = -0.04f;
    EXPECT_EQ (gr.view.maxReadoutText(), "0.0 dB");
}

TEST (GainReductionView, HistorySettingsOutOfRangeOrOfTheWrongTypeFallBack)
{
    struct Case
    {
        const char* history;
        size_t points;
        float periodS, releaseDbPerS;
    };
    // The number of points is held between 8 and 4096 and loses its fraction (99.9 gives 99). A
    // rate of zero or less gives one point a second, and a negative release becomes 0. A value of
    // the wrong type, or a history that is no object, gives the defaults 200, 0.02 s and 40 dB/s.
    // A number like 1e300 does not fit an int, so it has to be limited before it is converted.
    const Case cases[] = {
        { R"({ "points": 2 })", 8, 0.02f, 40.0f },
        { R"({ "points": 100000 })", 4096, 0.02f, 40.0f },
        { R"({ "points": 1e300, "rate_hz": -1e300 })", 4096, 1.0f, 40.0f },
        { R"({ "points": 99.9, "rate_hz": 0 })", 99, 1.0f, 40.0f },
        { R"({ "points": "many", "rate_hz": "fast", "release_db_per_s": [1] })", 200, 0.02f, 40.0f },
        { R"({ "release_db_per_s": -5 })", 200, 0.02f, 0.0f },
        { R"("flat")", 200, 0.02f, 40.0f },
    };
    for (const auto& c : cases)
    {
        GrView gr (WindowLayouts::withWindow ("gr", juce::String (R"("history": )") + c.history));
        EXPECT_EQ (gr.view.getHistory().size(), c.points) << c.history;
        EXPECT_FLOAT_EQ (gr.view.getPeriodS(), c.periodS) << c.history;
        EXPECT_FLOAT_EQ (gr.view.getReleaseDbPerS(), c.releaseDbPerS) << c.history;
        gr.values[0] = -5.0f;
        gr.tick();
        // A long step and a painting with each setting have no expectation of their own; they have
        // to get through with the smallest and largest ring and with no release at all.
        gr.tick (2000.0);
        (void) paintView (gr.view);
    }
}

TEST (GainReductionView, TheHistoryAdvancesByTimeWithTheStepClamped)
{
    GrView gr (WindowLayouts::embedded());
    // 50 points per second: 33 ms ticks write one or two points each.
    int written = 0;
    // 33 ms are 1.65 periods of 20 ms, so the remainder has to be carried from tick to tick. 30
    // ticks then write about 49.5 points; dropping the remainder would give only 30.
    for (int i = 0; i < 30; ++i)
    {
        const auto before = gr.view.getWriteIndex();
        gr.tick();
        // Adding 200 before the modulo handles the wrap: from index 199 to index 1 is 2 steps, not
        // -198.
        const auto step = (gr.view.getWriteIndex() - before + 200) % 200;
        EXPECT_TRUE (step == 1 || step == 2) << step;
        written += step;
    }
    EXPECT_NEAR (written, 30 * 0.033 * 50, 1.0);

    // A timer delayed by 500 ms counts as 100 ms: five points, not 25.
    const auto before = gr.view.getWriteIndex();
    gr.tick (500.0);
    EXPECT_EQ ((gr.view.getWriteIndex() - before + 200) % 200, 5);

    // One point per second at "rate_hz" 0.
    GrView slow (WindowLayouts::withWindow ("gr", R"("history": { "rate_hz": 0 })"));
    // As one step counts for at most 100 ms, a full second takes ten ticks: nine write nothing and
    // the tenth writes the first point.
    for (int i = 0; i < 9; ++i)
        slow.tick (100.0);
    EXPECT_EQ (slow.view.getWriteIndex(), 0);
    slow.tick (100.0);
    EXPECT_EQ (slow.view.getWriteIndex(), 1);
}

// At this rate 100 ms would call for 10^11 points. Writing more than one lap only overwrites the
// same slots, so the work has to end there, with all 16 points holding the new value.
TEST (GainReductionView, AnAbsurdRateCostsOneLapOfTheRing)
{
    GrView gr (WindowLayouts::withWindow ("gr", R"("history": { "points": 16, "rate_hz": 1e12 })"));
    gr.values[0] = -7.0f;
    gr.tick (100.0);
    for (auto v : gr.view.getHistory())
        EXPECT_NEAR (v, -7.0f, 0.01f);

    // The reciprocal of 1e300 is too small for a float and would become 0, so the period needs a
    // lower limit. The tick after it has to return.
    GrView fastest (WindowLayouts::withWindow ("gr", R"("history": { "rate_hz": 1e300 })"));
    EXPECT_GT (fastest.view.getPeriodS(), 0.0f);
    fastest.tick (100.0);
}

TEST (GainReductionView, GoesQuietOnceTheHistoryHasScrolledFlat)
{
    GrView gr (WindowLayouts::embedded());
    gr.values[0] = -9.0f;
    gr.values[1] = -9.0f;
    gr.tick();
    const auto first = gr.view.getRepaintRequests();
    EXPECT_GT (first, 0);

    // The flat tail scrolls out for history-length writing ticks, then nothing more.
    for (int i = 0; i < 200; ++i)
        gr.tick();
    EXPECT_GT (gr.view.getRepaintRequests(), first + 150);

    // Finds the last tick that still asked for a repaint. The scrolling may go on a little past
    // the 200 ticks above, but it has to end within the next 100.
    int lastRepaint = 0;
    for (int i = 0; i < 400; ++i)
    {
        const auto before = gr.view.getRepaintRequests();
        gr.tick();
        if (gr.view.getRepaintRequests() != before)
            lastRepaint = i;
    }
    EXPECT_LT (lastRepaint, 100);
    const auto settled = gr.view.getRepaintRequests();
    for (int i = 0; i < 300; ++i)
        gr.tick();
    EXPECT_EQ (gr.view.getRepaintRequests(), settled) << "idle: no repaint at all";

    // Only the maximum changes, and to a smaller reduction than the -9 before. Any difference from
    // the drawn readout is enough, and it costs exactly one repaint.
    gr.values[1] = -1.0f;
    gr.tick();
    EXPECT_EQ (gr.view.getRepaintRequests(), settled + 1) << "a new maximum is drawn at once";
}

TEST (GainReductionView, EqualRangeEndsAndMissingPartsDrawNoBarAndNoText)
{
    // Both ends of the range are -6, so scaling a value would divide by zero. The view has to
    // leave out the bar instead.
    GrView flat (WindowLayouts::withWindow (
        "gr", R"("plot": [10, 66, 190, 246], "y_range_db": [-6, -6], "bar": [192, 66, 198, 246])"));
    flat.values[0] = -12.0f;
    flat.tick();
    const auto image = paintView (flat.view);
    // Column 195 is the middle of the bar, which spans 192 to 198.
    for (int y = 0; y < 200; ++y)
        EXPECT_EQ (image.getPixelAt (195, y).getAlpha(), 0) << "no bar, y " << y;

    // Curve along the top edge: nothing below it.
    EXPECT_EQ (image.getPixelAt (100, 100).getAlpha(), 0);
    // The plot's top edge at 66 is row 10 of the picture, because the view is placed 56 lower.
    EXPECT_GT (image.getPixelAt (100, 10).getAlpha(), 0);
}
} // namespace tamo::test

namespace tamo::test
{
/** The largest difference of any channel between two pictures of one size, and how many pixels
    differ by more than tolerance. */
static std::pair<int, int> pictureDifference (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Both pictures must have the same size, as the loops follow the first one. A pixel is judged
    // by its worst channel and counted once, however many channels differ.
    int largest = 0, over = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto d = std::max ({ std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                       std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            largest = std::max (largest, d);
            over += d > tolerance ? 1 : 0;
        }
    return { largest, over };
}

TEST (GainReductionView, TheScrolledHistoryLooksAsIfDrawnWholeAtEveryScale)
{
    // The picture of a scrolling history is moved by whole pixels and continued column by column;
    // it must stay what a drawing from scratch shows, without seams where the pieces meet.
    for (const auto scale : { 1.0f, 1.25f, 2.0f })
    {
        GrView gr (WindowLayouts::embedded());
        juce::Image scrolled;
        for (int i = 0; i < 160; ++i)
        {
            // A wave between -12 and 0 dB gives the curve steep parts as well as flat ones.
            gr.values[0] = (float) (-12.0 * (0.5 + 0.5 * std::sin (i * 0.37)));
            // Steps of 47 and 29 ms are 2.35 and 1.45 points long, so the picture moves by
            // changing amounts from frame to frame.
            gr.tick (i % 3 == 0 ? 47.0 : 29.0);
            juce::Image frame (juce::Image::ARGB, juce::roundToInt ((float) gr.view.getWidth() * scale),
                               juce::roundToInt ((float) gr.view.getHeight() * scale), true);
            juce::Graphics g (frame);
            g.addTransform (juce::AffineTransform::scale (scale));
            // Each frame is painted because the view continues its picture from the last one.
            // Painting just the final state would not exercise the scrolling.
            gr.view.paintEntireComponent (g, true);
            scrolled = frame;
        }

        // Drawn at another scale in between, the next drawing at this scale starts from scratch.
        juce::Image other (juce::Image::ARGB, gr.view.getWidth(), gr.view.getHeight(), true);
        {
            juce::Graphics g (other);
            // The scale only has to differ from the one under test, hence 1.5 when that is 1. The
            // picture itself is not looked at.
            g.addTransform (juce::AffineTransform::scale (scale == 1.0f ? 1.5f : 1.0f));
            gr.view.paintEntireComponent (g, true);
        }
        // No tick has come since the last scrolled frame, so both pictures show the same history
        // and differ only in how they were drawn.
        juce::Image whole (juce::Image::ARGB, scrolled.getWidth(), scrolled.getHeight(), true);
        {
            juce::Graphics g (whole);
            g.addTransform (juce::AffineTransform::scale (scale));
            gr.view.paintEntireComponent (g, true);
        }

        // The scrolled curve sits within half a pixel of where a whole drawing puts it, so the
        // line's edges differ on its steep parts; a seam or a misplaced piece differs by far more
        // (three to six times this bound when the new columns were drawn half a pixel off).
        const auto [largest, over] = pictureDifference (scrolled, whole, 96);
        // The bound grows with the picture: fewer differing pixels than half its width, which is
        // 221 for the 442 pixel wide view at scale 1.
        EXPECT_LT (over, scrolled.getWidth() / 2)
            << "scale " << scale << ": " << over << " pixels differ, by up to " << largest;
    }
}
} // namespace tamo::test
