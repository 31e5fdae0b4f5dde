#pragma once

#include "core/ProcessExit.h"

#include "gui/Accessibility.h"
#include "gui/zirivirez/WindowView.h"

#include <atomic>
#include <vector>

namespace tamo::gui::zirivirez
{
/** The gain-reduction window: a scrolling history of the de-esser's gain change, a level bar and
    the deepest value since the last click. Takes the processor's values every 33 ms. */
class GainReductionView : public WindowView, private core::ExitSafeTimer
{
public:
    /** gainReduction is the processor's pair: [0] taken by exchange with 0 each tick, [1] the
        maximum readout, reset only by a click. */
    GainReductionView (const Layout& layout, const WindowSpec& spec, std::atomic<float>* gainReduction);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    using core::ExitSafeTimer::timerCallback;
    void onTimer() override;

    /** One timer step at the given high-resolution time; the timer calls it with the clock. */
    void tick (double nowMs) override;
    void stopOwnClock() override { stopTimer(); }

    static constexpr int intervalMs = 33;

    double getLastTickMs() const noexcept { return lastTickMs; }
    float getDisplayDb() const noexcept { return displayDb; }
    float getPeriodS() const noexcept { return periodS; }
    float getReleaseDbPerS() const noexcept { return releaseDbPerS; }
    const std::vector<float>& getHistory() const noexcept { return history; }
    int getWriteIndex() const noexcept { return writeIndex; }
    /** The maximum readout's text as painted (ASCII minus). */
    juce::String maxReadoutText() const;

    /** What a screen reader reads: the maximum readout as the picture shows it ("max −12.0 dB");
        a change is told at most twice a second. */
    juce::String accessibleValue() const;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** The level bar's height in screen pixels for the shown value: what its picture depends on. */
    int barPixels() const;

    /** The history's curve and fill as last drawn, in screen pixels: while the history scrolls,
        the picture is moved by whole pixels and only the newest columns are drawn. */
    struct Trace
    {
        juce::Image image;
        float scale = 0.0f;       // screen pixels per unit of the view
        juce::Point<int> topLeft; // the image's place on the screen, from the view's screen origin
        long long points = -1;    // pointsWritten when it was last brought up to date
        double scrolledPx = 0.0;  // how far the history has scrolled since it was drawn whole
        int movedPx = 0;          // how far the image has been moved meanwhile
    };

    /** Brings the trace up to the history; the view's screen origin is given in screen pixels. */
    void updateTrace (float scale, juce::Point<float> originPx);
    /** Draws the points from first on (fill and line), moved right by xOffsetUnits. */
    void drawTracePoints (juce::Graphics& g, int first, float xOffsetUnits);

    std::atomic<float>* gainReduction;
    std::vector<float> history;
    int writeIndex = 0;
    long long pointsWritten = 0;
    Trace trace;
    float displayDb = 0.0f;
    int drawnBarPixels = 0;
    juce::String drawnMaxText;
    float accumulatedS = 0.0f;
    float periodS = 0.02f;
    float releaseDbPerS = 40.0f;
    int quietTicks = 1000000;
    double lastTickMs = 0.0;
    juce::Path curve, area;
    ReadoutAnnouncer announcer;
};
} // namespace tamo::gui::zirivirez
