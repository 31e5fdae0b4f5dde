#include "gui/zirivirez/GainReductionView.h"

#include <cmath>

namespace tamo::gui::zirivirez
{
GainReductionView::GainReductionView (const Layout& layoutToUse, const WindowSpec& specToUse,
                                      std::atomic<float>* gainReductionPair)
    : WindowView (layoutToUse, specToUse)
    , gainReduction (gainReductionPair)
{
    const auto points = juce::jlimit (8.0, 4096.0, std::trunc (number ("history.points", 200.0)));
    // Above a megahertz the period would round towards zero and the history could not advance.
    periodS = (float) (1.0 / juce::jlimit (1.0, 1.0e6, number ("history.rate_hz", 50.0)));
    // A negative release would sink the display forever and never let the view go idle.
    releaseDbPerS = (float) std::max (0.0, number ("history.release_db_per_s", 40.0));
    history.assign ((size_t) points, 0.0f);
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (intervalMs);
}

void GainReductionView::onTimer() { tick (juce::Time::getMillisecondCounterHiRes()); }

void GainReductionView::tick (double nowMs)
{
    const auto dt = (float) (juce::jlimit (1.0, 100.0, nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;

    const auto deepest = gainReduction != nullptr ? gainReduction[0].exchange (0.0f) : 0.0f;
    const auto previousDb = displayDb;
    displayDb = std::min (displayDb + dt * releaseDbPerS, deepest);

    // The points of one tick step evenly from the last shown value to the new one, so the curve
    // slopes instead of standing in stairs of one or two equal points. More than one lap of the
    // ring only rewrites it, so a tiny period costs at most one lap.
    accumulatedS += dt;
    bool wrotePoint = false;
    if (accumulatedS >= periodS)
    {
        const auto size = (long long) history.size();
        auto periods = (long long) std::floor (accumulatedS / periodS);
        accumulatedS = std::max (0.0f, accumulatedS - (float) periods * periodS);
        if (accumulatedS >= periodS)
        {
            ++periods;
            accumulatedS -= periodS;
        }
        if (periods > size)
            writeIndex = (int) ((writeIndex + (periods - size)) % size);
        for (auto j = std::max (1LL, periods - size + 1); j <= periods; ++j)
        {
            history[(size_t) writeIndex] =
                previousDb + (displayDb - previousDb) * (float) ((double) j / (double) periods);
            writeIndex = (int) ((writeIndex + 1) % size);
        }
        wrotePoint = true;
    }

    if (displayDb < -0.05f)
        quietTicks = 0;
    else if (wrotePoint && quietTicks < 1000000)
        ++quietTicks;

    // Only what changed on screen is painted again: the plot while the history scrolls, the bar
    // when its top moves by a pixel, the whole window when the maximum readout's text changes.
    const auto maxText = maxReadoutText();
    const auto bar = barPixels();
    if (maxText != drawnMaxText)
    {
        drawnMaxText = maxText;
        drawnBarPixels = bar;
        requestRepaint();
    }
    else
    {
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
    const auto m = gainReduction != nullptr ? gainReduction[1].load() : 0.0f;
    return juce::String (m > -0.05f ? 0.0f : m, 1) + " dB";
}

void GainReductionView::paint (juce::Graphics& g)
{
    const auto plot = toLocal (spec.plot);
    const auto [top, bottom] = numberPair ("y_range_db", { 0.0f, -24.0f });
    auto fraction = [top = top, bottom = bottom] (float v)
    { return bottom == top ? 0.0f : juce::jlimit (0.0f, 1.0f, (v - top) / (bottom - top)); };

    const auto n = (int) history.size();
    curve.clear();
    for (int i = 0; i < n; ++i)
    {
        const auto v = history[(size_t) ((i + writeIndex) % n)];
        const juce::Point<float> p (plot.getX() + (float) i * plot.getWidth() / (float) (n - 1),
                                    plot.getY() + plot.getHeight() * fraction (v));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    area = curve;
    area.lineTo (plot.getRight(), plot.getY());
    area.lineTo (plot.getX(), plot.getY());
    area.closeSubPath();
    fillPlot (g, area, 0.6f);

    const auto scale = layout->meanScale();
    auto lineColour = spec.getString ("line.color");
    if (lineColour.isEmpty())
        lineColour = "curve";
    g.setColour (colourWithAlpha (lineColour, number ("line.alpha", 0.85)));
    g.strokePath (curve, juce::PathStrokeType ((float) number ("line.w", 1.3) * scale, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    const auto bar = toLocal (designRect ("bar"));
    if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
    {
        const auto h = fraction (displayDb) * bar.getHeight();
        if (h > 0.25f)
        {
            auto barColour = spec.getString ("bar_color");
            if (barColour.isEmpty())
                barColour = "gold";
            const auto radius =
                std::min ({ bar.getWidth() / 2.0f, h / 2.0f, (float) number ("bar_radius", 4.0) * scale });
            g.setColour (colourWithAlpha (barColour, number ("bar_alpha", 0.9)));
            g.fillRoundedRectangle (bar.withHeight (h), std::max (0.0f, radius));
        }
    }

    drawReadout (g, "max", maxReadoutText());
}

void GainReductionView::mouseDown (const juce::MouseEvent&)
{
    if (gainReduction != nullptr)
        gainReduction[1].store (0.0f);
    requestRepaint();
}
} // namespace tamo::gui::zirivirez
