#pragma once

#include "core/ProcessExit.h"

#include "gui/EditorShell.h"

#include <array>
#include <functional>
#include <vector>

namespace tamo::gui::zirivirez
{
/** Paints the editor background from two pictures of the panel: plate0 with every indicator off,
    plate1 with every indicator on. Each indicator is a state box, a rectangle that shows the
    picture of its current state. The composite is kept at picture resolution; two cache slots
    hold it resampled to the physical sizes the editor was shown at. */
class Plate : public EditorShell::Face, private core::ExitSafeTimer
{
public:
    Plate (const juce::Image& plate0, const juce::Image& plate1, juce::Point<float> designSize);

    void paintFace (juce::Graphics& g, juce::Rectangle<int> bounds) override;

    /** Adds a box, or moves the box of the same id (it is copied again at the next paint). */
    void registerStateBox (const juce::String& id, juce::Rectangle<float> designRect);

    /** Returns true when the state changed; unknown ids return false. */
    bool setStateBoxOn (const juce::String& id, bool on);

    /** The editor region to repaint for a box when the editor has the given bounds. */
    juce::Rectangle<int> stateBoxArea (const juce::String& id, juce::Rectangle<int> bounds) const;

    /** Called once a deferred rebuild has finished. */
    std::function<void()> onRepaintNeeded;

    /** The clock (milliseconds) by which a size has rested long enough to build it exactly; tests
        set one of their own instead of waiting. */
    std::function<juce::uint32()> clockMs = [] { return juce::Time::getMillisecondCounter(); };

    // Read access for tests and benchmarks.
    static constexpr int numCacheSlots = 2;
    const juce::Image& getComposite() const noexcept { return composite; }
    const juce::Image& getCacheImage (int slot) const { return cache[(size_t) slot].image; }
    juce::Rectangle<int> getStateBoxPixels (const juce::String& id) const;
    bool hasPendingRebuild() const noexcept { return pendingWidth > 0; }

    using core::ExitSafeTimer::timerCallback;
    void onTimer() override;

private:
    struct StateBox
    {
        juce::String id;
        juce::Rectangle<float> designRect;
        juce::Rectangle<int> pixelRect;
        bool on = false, applied = false;
    };

    struct CacheSlot
    {
        int width = 0, height = 0;
        juce::Image image, nativeImage;
        int stamp = 0;
    };

    juce::Rectangle<int> toPixels (juce::Rectangle<float> designRect) const;
    void applyPendingStates();
    CacheSlot& ensureCacheSlot (int width, int height);
    CacheSlot* findSlot (int width, int height);
    static void drawExact (juce::Graphics& g, const CacheSlot& slot, float scale, juce::Rectangle<int> bounds);

    juce::Point<float> designSize;
    juce::Image plate0, plate1, composite;
    std::vector<StateBox> stateBoxes;
    std::array<CacheSlot, numCacheSlots> cache;
    int useCounter = 0;
    int lastLogicalWidth = 0, lastLogicalHeight = 0;
    juce::uint32 lastSizeChangeMs = 0;
    int pendingWidth = 0, pendingHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plate)
};
} // namespace tamo::gui::zirivirez
