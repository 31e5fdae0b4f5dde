#pragma once

#include "core/ProcessExit.h"

#include "dsp/LevelMeterState.h"
#include "gui/Accessibility.h"
#include "gui/zirivirez/WindowView.h"

#include <array>
#include <memory>

namespace tamo::gui::zirivirez
{
/** The meter window: input and output bars showing the louder channel's RMS in three zones, a
    hold line following the peak and a clip lamp that stays lit until the window is clicked. */
class LevelMetersView : public WindowView, private core::ExitSafeTimer
{
public:
    struct MeterChannel
    {
        dsp::LevelMeterState* source = nullptr;
        juce::String name;
        float rmsDb = -100.0f;
        float peakDb = -100.0f;
        float holdDb = -100.0f;
        double holdSinceMs = 0.0;
        bool clipShown = false;
        /** What the bar's picture was last painted from: its fill and hold line in screen pixels. */
        int drawnFillPixels = -1;
        int drawnHoldPixels = -1;
        bool drawnClip = false;
    };

    /** One meter as a screen reader meets it: a read-only element over its bar that reads the
        level the bar shows. Draws nothing and lets every click through. */
    class MeterReadout : public juce::Component
    {
    public:
        MeterReadout (LevelMetersView& owner, int channel);
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        LevelMetersView& owner;
        int channel;
    };

    LevelMetersView (const Layout& layout, const WindowSpec& spec, dsp::LevelMeterState* in, dsp::LevelMeterState* out);
    ~LevelMetersView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void mouseDown (const juce::MouseEvent&) override;
    using core::ExitSafeTimer::timerCallback;
    void onTimer() override;

    /** One timer step at the given high-resolution time; the timer calls it with the clock. */
    void tick (double nowMs) override;
    void stopOwnClock() override { stopTimer(); }

    /** What a meter shows without signal: one dB below the bottom of "db_range". */
    float floorDb() const;

    static constexpr int intervalMs = 33;
    static constexpr double holdTimeMs = 1500.0;

    double getLastTickMs() const noexcept { return lastTickMs; }
    const MeterChannel& getChannel (int index) const { return channels[(size_t) index]; }

    /** The level a meter shows, as a screen reader reads it: the louder channel's RMS in whole dB
        ("−18 dB"), "no signal" at the bottom of the scale, ", clip" while its lamp is lit. */
    juce::String meterText (int index) const;
    MeterReadout& getReadout (int index) { return *readouts[(size_t) index]; }

private:
    /** Repaints a meter's slot and clip lamp when its picture changes by at least a pixel. */
    void repaintIfMoved (MeterChannel& channel);

    std::array<MeterChannel, 2> channels;
    int subChannels = 2;
    double lastTickMs = 0.0;
    std::array<std::unique_ptr<MeterReadout>, 2> readouts;
    std::array<ReadoutAnnouncer, 2> announcers;
};
} // namespace tamo::gui::zirivirez
