#pragma once

#include "core/ProcessExit.h"

#include "dsp/LevelMeterState.h"
#include "gui/zirivirez/WindowView.h"

#include <array>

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
    };

    LevelMetersView (const Layout& layout, const WindowSpec& spec, dsp::LevelMeterState* in, dsp::LevelMeterState* out);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    using core::ExitSafeTimer::timerCallback;
    void onTimer() override;

    /** One timer step at the given high-resolution time; the timer calls it with the clock. */
    void tick (double nowMs);

    /** What a meter shows without signal: one dB below the bottom of "db_range". */
    float floorDb() const;

    static constexpr int intervalMs = 33;
    static constexpr double holdTimeMs = 1500.0;

    double getLastTickMs() const noexcept { return lastTickMs; }
    const MeterChannel& getChannel (int index) const { return channels[(size_t) index]; }

private:
    std::array<MeterChannel, 2> channels;
    int subChannels = 2;
    double lastTickMs = 0.0;
};
} // namespace tamo::gui::zirivirez
