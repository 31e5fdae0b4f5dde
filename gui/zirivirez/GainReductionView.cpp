/*
 * Takes values from a pair of atomics on a timer and shows them as a scrolling curve, a bar and a
 * text readout. A tick lets the shown level drop at once or recover at a set speed, writes evenly
 * spaced points into a ring buffer, and asks for a repaint of the parts whose picture changed.
 * Painting brings a cached image of the curve up to date from that ring and copies it to the
 * screen. The two halves meet in writeIndex and pointsWritten, which must advance by the same
 * number of points. A click clears the maximum while curve and bar run on.
 */
#include "gui/zirivirez/GainReductionView.h"

#include "gui/zirivirez/PixelGrid.h"

#include <cmath>

namespace tamo::gui::zirivirez
{
GainReductionView::GainReductionView (const Layout& layoutToUse, const WindowSpec& specToUse,
                                      std::atomic<float>* gainReductionPair)
    : WindowView (layoutToUse, specToUse)
    , gainReduction (gainReductionPair)
{
    // The lower limit of eight also protects the drawing code, which divides the plot's width by
    // the number of points less one.
    const auto points = juce::jlimit (8.0, 4096.0, std::trunc (number ("history.points", 200.0)));
    // Above a megahertz the period would round towards zero and the history could not advance.
    periodS = (float) (1.0 / juce::jlimit (1.0, 1.0e6, number ("history.rate_hz", 50.0)));
    // A negative release would sink the display forever and never let the view go idle.
    releaseDbPerS = (float) std::max (0.0, number ("history.release_db_per_s", 40.0));
    history.assign ((size_t) points, 0.0f);
    // Read before the timer starts, so that the first tick measures its step from here and not
    // from zero.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (intervalMs);
}

void GainReductionView::onTimer() { tick (juce::Time::getMillisecondCounterHiRes()); }

void GainReductionView::tick (double nowMs)
{
    // The step is held between 1 and 100 ms, so a stalled timer or a clock that stands still
    // cannot make the display leap. After a gap of 500 ms a release of 40 dB/s still moves by 4 dB
    // at most.
    const auto dt = (float) (juce::jlimit (1.0, 100.0, nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;

    // Taking the value and leaving 0 behind is one atomic step, so a value stored by the processor
    // in between is not lost but waits for the next tick.
    const auto deepest = gainReduction != nullptr ? gainReduction[0].exchange (0.0f) : 0.0f;
    const auto previousDb = displayDb;
    // Deeper reduction shows at once, recovery is limited by the release. From -6 dB with a step
    // of 0.033 s at 40 dB/s, an incoming 0 gives -4.68 and an incoming -9 gives -9.
    displayDb = std::min (displayDb + dt * releaseDbPerS, deepest);

    // The points of one tick step evenly from the last shown value to the new one, so the curve
    // slopes instead of standing in stairs of one or two equal points. More than one lap of the
    // ring only rewrites it, so a tiny period costs at most one lap.
    accumulatedS += dt;
    bool wrotePoint = false;
    if (accumulatedS >= periodS)
    {
        const auto size = (long long) history.size();
        // The remainder is carried over, so the points keep their rate although ticks and periods
        // do not line up. With a period of 0.02 s, a first step of 0.033 s writes one point and
        // keeps 0.013; the next has 0.046, writes two and keeps 0.006.
        auto periods = (long long) std::floor (accumulatedS / periodS);
        accumulatedS = std::max (0.0f, accumulatedS - (float) periods * periodS);
        // Float rounding in the division can leave a whole period behind; it is counted now
        // instead of a tick late.
        if (accumulatedS >= periodS)
        {
            ++periods;
            accumulatedS -= periodS;
        }
        // Points that would be overwritten within this tick are skipped, but the index moves as if
        // they had been written. With 8 slots and 20 periods it advances by 12, and the loop then
        // writes points 13 to 20.
        if (periods > size)
            writeIndex = (int) ((writeIndex + (periods - size)) % size);
        for (auto j = std::max (1LL, periods - size + 1); j <= periods; ++j)
        {
            // The last point lands exactly on the new value: two periods from -2 to -6 dB write -4
            // and -6.
            history[(size_t) writeIndex] =
                previousDb + (displayDb - previousDb) * (float) ((double) j / (double) periods);
            writeIndex = (int) ((writeIndex + 1) % size);
        }
        // Skipped points count too, because updateTrace derives the scroll distance from this
        // total.
        pointsWritten += periods;
        wrotePoint = true;
    }

    // Counts the point-writing ticks since the display came within 0.05 dB of zero. The cap keeps
    // the counter from overflowing during long silence.
    if (displayDb < -0.05f)
        quietTicks = 0;
    else if (wrotePoint && quietTicks < 1000000)
        ++quietTicks;

    // Only what changed on screen is painted again: the plot while the history scrolls, the bar
    // when its top moves by a pixel, the whole window when the maximum readout's text changes.
    const auto maxText = maxReadoutText();
    const auto bar = barPixels();
    // A whole repaint covers the bar as well, so its drawn height is recorded here too; otherwise
    // the next tick would paint it again for nothing.
    if (maxText != drawnMaxText)
    {
        drawnMaxText = maxText;
        drawnBarPixels = bar;
        requestRepaint();
    }
    else
    {
        // A quiet tick counted here wrote at least one point, so after as many of them as the ring
        // has slots the last visible dip has scrolled out and the plot can rest.
        if (wrotePoint && quietTicks <= (int) history.size())
            requestRepaint (toLocal (spec.plot).expanded ((float) number ("line.w", 1.3) * layout->meanScale()));
        if (bar != drawnBarPixels)
        {
            drawnBarPixels = bar;
            requestRepaint (toLocal (designRect ("bar")));
        }
    }

    if (announcer.shouldAnnounce (accessibleValue(), nowMs))
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

// Uses the same mapping as paint, rounded to screen pixels so that tick can compare whole numbers.
// With the default range, -6 dB fills a quarter of the bar. Equal range ends give an empty bar
// instead of a division by zero.
int GainReductionView::barPixels() const
{
    const auto [top, bottom] = numberPair ("y_range_db", { 0.0f, -24.0f });
    const auto fraction = bottom == top ? 0.0f : juce::jlimit (0.0f, 1.0f, (displayDb - top) / (bottom - top));
    return juce::roundToInt (fraction * toLocal (designRect ("bar")).getHeight() * pixelScale());
}

juce::String GainReductionView::accessibleValue() const { return "max " + withUnicodeMinus (maxReadoutText()); }

std::unique_ptr<juce::AccessibilityHandler> GainReductionView::createAccessibilityHandler()
{
    return std::make_unique<ControlAccessibilityHandler> (
        *this, juce::AccessibilityRole::staticText, "gain reduction", juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<ReadOnlyText> ([this] { return accessibleValue(); }) });
}

juce::String GainReductionView::maxReadoutText() const
{
    // Values that would round to zero are replaced by a plain 0, which keeps a "-0.0 dB" off the
    // display.
    const auto m = gainReduction != nullptr ? gainReduction[1].load() : 0.0f;
    return juce::String (m > -0.05f ? 0.0f : m, 1) + " dB";
}

// Index 0 is the oldest point: writeIndex names the slot to be overwritten next, so reading starts
// there and wraps round. The caller must make sure that the history has at least two points.
void GainReductionView::drawTracePoints (juce::Graphics& g, int first, float xOffsetUnits)
{
    const auto plot = toLocal (spec.plot);
    const auto [top, bottom] = numberPair ("y_range_db", { 0.0f, -24.0f });
    auto fraction = [top = top, bottom = bottom] (float v)
    { return bottom == top ? 0.0f : juce::jlimit (0.0f, 1.0f, (v - top) / (bottom - top)); };

    const auto n = (int) history.size();
    curve.clear();
    // updateTrace steps back a little from the first column it needs and can arrive at a negative
    // index.
    first = std::max (0, first);
    if (first >= n)
        return;
    for (int i = first; i < n; ++i)
    {
        const auto v = history[(size_t) ((i + writeIndex) % n)];
        const juce::Point<float> p (plot.getX() + (float) i * plot.getWidth() / (float) (n - 1) + xOffsetUnits,
                                    plot.getY() + plot.getHeight() * fraction (v));
        if (i == first)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    // The fill closes along the plot's top edge, so it hangs from there down to the curve.
    const auto bounds = curve.getBounds();
    area = curve;
    area.lineTo (bounds.getRight(), plot.getY());
    area.lineTo (bounds.getX(), plot.getY());
    area.closeSubPath();
    fillPlot (g, area, 0.6f);

    auto lineColour = spec.getString ("line.color");
    if (lineColour.isEmpty())
        lineColour = "curve";
    g.setColour (colourWithAlpha (lineColour, number ("line.alpha", 0.85)));
    g.strokePath (curve, juce::PathStrokeType ((float) number ("line.w", 1.3) * layout->meanScale(),
                                               juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Redraws the cached image completely or scrolls it and adds the newest columns. The image starts
// on a whole screen pixel, and toImage carries the remaining fraction, so both ways place a point
// alike.
void GainReductionView::updateTrace (float scale, juce::Point<float> originPx)
{
    const auto n = (int) history.size();
    const auto lineW = (float) number ("line.w", 1.3) * layout->meanScale();
    const auto plot = toLocal (spec.plot);
    // Room for the stroke's width and its smoothing, which reach beyond the plot at its edges.
    const auto traced = plot.expanded (std::max (0.0f, lineW) + 1.0f);
    const auto left = (int) std::floor (originPx.x + traced.getX() * scale);
    const auto topPx = (int) std::floor (originPx.y + traced.getY() * scale);
    const auto width = (int) std::ceil (originPx.x + traced.getRight() * scale) - left;
    const auto height = (int) std::ceil (originPx.y + traced.getBottom() * scale) - topPx;
    if (width <= 0 || height <= 0 || n < 2)
    {
        trace.image = {};
        return;
    }

    // View units to the image's pixels.
    const auto toImage =
        juce::AffineTransform::scale (scale).translated (originPx.x - (float) left, originPx.y - (float) topPx);
    const auto spacingPx = (double) plot.getWidth() / (n - 1) * (double) scale;
    const auto newPoints = pointsWritten - trace.points;

    // Moving the old picture is no use once its size, scale or place differs, or when as many new
    // points have come as the ring holds.
    const bool whole = ! trace.image.isValid() || trace.image.getWidth() != width || trace.image.getHeight() != height
                       || trace.scale != scale || trace.topLeft != juce::Point<int> (left, topPx) || newPoints < 0
                       || newPoints >= n;
    if (whole)
    {
        trace.image = juce::Image (juce::Image::ARGB, width, height, true);
        trace.scale = scale;
        trace.topLeft = { left, topPx };
        trace.scrolledPx = 0.0;
        trace.movedPx = 0;
        juce::Graphics tg (trace.image);
        tg.addTransform (toImage);
        drawTracePoints (tg, 0, 0.0f);
    }
    else if (newPoints > 0)
    {
        // Everything drawn moves left with the history; what was drawn stays where a whole
        // drawing would put it, to within half a pixel, and the new columns continue it exactly.
        trace.scrolledPx += (double) newPoints * spacingPx;
        // The image moves by whole pixels while scrolledPx keeps the exact distance, so rounding
        // errors do not add up. With 1.4 pixels per point, the first point moves it by 1 and the
        // second, at 2.8, by 2 more.
        const auto moveTo = (int) std::llround (trace.scrolledPx);
        const auto step = std::min (width, moveTo - trace.movedPx);
        trace.movedPx = moveTo;
        if (step > 0)
            trace.image.moveImageSection (0, 0, step, 0, width - step, height);

        // The new columns, and the old ones under the newest joint's round end and smoothing.
        const auto margin = (int) std::ceil (std::max (0.0f, lineW) * scale) + 2;
        const auto from = std::max (0, width - step - margin);
        trace.image.clear ({ from, 0, width - from, height });

        // The new columns are shifted by the same rounding error as the moved picture, so that old
        // and new curve meet: 0.4 pixels to the right after the first point of that example, 0.2
        // to the left after the second.
        const auto offsetUnits = (float) ((trace.scrolledPx - (double) trace.movedPx) / (double) scale);
        const auto fromUnits = ((float) from - (originPx.x - (float) left)) / scale - offsetUnits;
        // Starts at least two points before the cleared strip, so the segment that crosses its
        // left edge is drawn as well.
        const auto firstPoint = (int) std::floor ((fromUnits - plot.getX()) / (plot.getWidth() / (float) (n - 1))) - 2;

        juce::Graphics tg (trace.image);
        // The clip is given in image pixels and therefore has to be set before the transform is
        // added.
        tg.reduceClipRegion (from, 0, width - from, height);
        tg.addTransform (toImage);
        drawTracePoints (tg, firstPoint, offsetUnits);
    }
    trace.points = pointsWritten;
}

void GainReductionView::paint (juce::Graphics& g)
{
    const auto [top, bottom] = numberPair ("y_range_db", { 0.0f, -24.0f });
    auto fraction = [top = top, bottom = bottom] (float v)
    { return bottom == top ? 0.0f : juce::jlimit (0.0f, 1.0f, (v - top) / (bottom - top)); };

    // Where the view's origin falls on the screen's pixel grid, so that the trace is blitted pixel
    // for pixel; a wrong guess only costs a resampled copy.
    const auto scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    auto* topLevel = getTopLevelComponent();
    const auto peerScale = getPeer() != nullptr ? (float) getPeer()->getPlatformScaleFactor() : 1.0f;
    const auto originPx = topLevel->getLocalPoint (this, juce::Point<float>()) * peerScale;
    updateTrace (scale, originPx);
    if (trace.image.isValid())
    {
        const auto inverse = exactInverseScale (scale);
        g.drawImageTransformed (trace.image, juce::AffineTransform::scale (inverse).translated (
                                                 ((float) trace.topLeft.x - originPx.x) / scale,
                                                 ((float) trace.topLeft.y - originPx.y) / scale));
    }

    const auto layoutScale = layout->meanScale();
    const auto bar = toLocal (designRect ("bar"));
    if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
    {
        const auto h = fraction (displayDb) * bar.getHeight();
        if (h > 0.25f)
        {
            auto barColour = spec.getString ("bar_color");
            if (barColour.isEmpty())
                barColour = "gold";
            // The corner radius is limited by half of the current height too, so a short bar keeps
            // a regular shape.
            const auto radius =
                std::min ({ bar.getWidth() / 2.0f, h / 2.0f, (float) number ("bar_radius", 4.0) * layoutScale });
            g.setColour (colourWithAlpha (barColour, number ("bar_alpha", 0.9)));
            g.fillRoundedRectangle (bar.withHeight (h), std::max (0.0f, radius));
        }
    }

    drawReadout (g, "max", maxReadoutText());
}

void GainReductionView::mouseDown (const juce::MouseEvent&)
{
    // Clears the maximum alone; slot 0 stays as it is, so the running curve does not lose a value.
    if (gainReduction != nullptr)
        gainReduction[1].store (0.0f);
    requestRepaint();
}
} // namespace tamo::gui::zirivirez
