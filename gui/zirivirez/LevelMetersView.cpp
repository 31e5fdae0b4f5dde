/*
 * Shows an input and an output level as bars with a peak hold line and a clip mark. On a timer it
 * drains the peak and RMS atomics of both sources, applies the fall speeds in decibels and
 * repaints a channel when its picture would differ by a pixel. Painting works from the smoothed
 * values in channels, so tick has to run for the bars to move. Two child components lie over the
 * bars for screen readers and take their text from the same values. The clip flags live in the
 * sources and stay set here until a click clears them.
 */
#include "gui/zirivirez/LevelMetersView.h"

#include <cmath>

namespace tamo::gui::zirivirez
{
LevelMetersView::LevelMetersView (const Layout& layoutToUse, const WindowSpec& specToUse, dsp::LevelMeterState* in,
                                  dsp::LevelMeterState* out)
    : WindowView (layoutToUse, specToUse)
{
    channels[0].source = in;
    // The name is also the prefix of the channel's layout entries, such as "in.bar", "in.radius"
    // and "in.clip_box".
    channels[0].name = "in";
    channels[1].source = out;
    channels[1].name = "out";
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 2; ++i)
    {
        readouts[(size_t) i] = std::make_unique<MeterReadout> (*this, i);
        addAndMakeVisible (*readouts[(size_t) i]);
    }
    // Started last, because a tick uses both readouts without checking that they exist.
    startTimer (intervalMs);
}

LevelMetersView::~LevelMetersView() = default;

LevelMetersView::MeterReadout::MeterReadout (LevelMetersView& ownerToUse, int channelIndex)
    : owner (ownerToUse)
    , channel (channelIndex)
{
    // Lets clicks on a bar pass through to the window, whose mouseDown resets hold and clip.
    setInterceptsMouseClicks (false, false);
    keepClicksFromFocusing (*this);
    setComponentID (channel == 0 ? "input-level" : "output-level");
}

std::unique_ptr<juce::AccessibilityHandler> LevelMetersView::MeterReadout::createAccessibilityHandler()
{
    // The text is built when it is asked for, so it follows the level without being pushed. The
    // reference to the owner stays valid because the owner holds its readouts.
    return std::make_unique<ControlAccessibilityHandler> (
        *this, juce::AccessibilityRole::progressBar, channel == 0 ? "input level" : "output level",
        juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<ReadOnlyText> ([this] { return owner.meterText (channel); }) });
}

std::unique_ptr<juce::AccessibilityHandler> LevelMetersView::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

void LevelMetersView::resized()
{
    // Rounded outwards to whole units, so the readout covers the bar's full area.
    for (int i = 0; i < 2; ++i)
        readouts[(size_t) i]->setBounds (
            toLocal (designRect (channels[(size_t) i].name + ".bar")).getSmallestIntegerContainer());
}

// Tells the RMS level, not the peak. With the default range the floor is -61 dB, so -60.5 and
// below read as no signal, while -17.6 reads as -18 dB. An index outside 0 and 1 is brought to the
// nearer channel.
juce::String LevelMetersView::meterText (int index) const
{
    const auto& channel = channels[(size_t) juce::jlimit (0, 1, index)];
    const auto lang = uiLanguageOf (*this);
    juce::String text = channel.rmsDb <= floorDb() + 0.5f
                            ? i18n::translate (lang, "no signal")
                            : withUnicodeMinus (juce::String (juce::roundToInt (channel.rmsDb))) + " dB";
    if (channel.clipShown)
        text << ", " << i18n::translate (lang, "clip");
    return text;
}

// One decibel below the lower end of the scale, so a channel at rest is truly off the scale.
// Taking the smaller end makes this hold for a reversed range as well.
float LevelMetersView::floorDb() const
{
    const auto [bottom, top] = numberPair ("db_range", { -60.0f, 0.0f });
    return std::min (bottom, top) - 1.0f;
}

void LevelMetersView::onTimer() { tick (juce::Time::getMillisecondCounterHiRes()); }

void LevelMetersView::tick (double nowMs)
{
    // Held between 1 and 100 ms, so after a stall the bars sink by 3 dB of peak and 2.4 dB of RMS
    // at most.
    const auto dt = (float) (juce::jlimit (1.0, 100.0, nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;
    const auto floor = floorDb();
    const auto peakFall = 30.0f * dt;
    const auto rmsFall = 24.0f * dt;
    // Zero has no logarithm and goes straight to the floor; a linear 0.5 becomes about -6 dB.
    auto toDb = [floor] (float linear)
    { return linear > 0.0f ? std::max (20.0f * std::log10 (linear), floor) : floor; };

    for (auto& channel : channels)
    {
        float p = 0.0f, r = 0.0f;
        bool clip = false;
        if (channel.source != nullptr)
        {
            for (int i = 0; i < std::min (subChannels, dsp::LevelMeterState::numChannels); ++i)
            {
                // The loudest sub-channel stands for the whole channel. The exchange leaves 0, so
                // a value is used in one tick and the falling display takes over after that.
                p = std::max (p, channel.source->peak[i].exchange (0.0f));
                r = std::max (r, channel.source->rms[i].exchange (0.0f));
            }
            // Read without being reset, unlike the levels, so a short overload stays visible until
            // a click.
            clip = channel.source->clip.load();
        }

        // A rise shows at once and a fall is limited: from -10 dB, silence for 33 ms leads to
        // -10.99 for the peak and about -10.79 for the RMS.
        channel.peakDb = std::max ({ floor, toDb (p), channel.peakDb - peakFall });
        channel.rmsDb = std::max ({ floor, toDb (r), channel.rmsDb - rmsFall });

        // A peak that merely equals the held one does not restart the hold time. Once that time is
        // over the line sinks at the peak's speed until a higher peak lifts it and starts the time
        // anew.
        if (channel.peakDb > channel.holdDb)
        {
            channel.holdDb = channel.peakDb;
            channel.holdSinceMs = nowMs;
        }
        else if (nowMs - channel.holdSinceMs > holdTimeMs)
        {
            channel.holdDb = std::max (channel.holdDb - peakFall, floor);
        }

        channel.clipShown = clip;
        repaintIfMoved (channel);
    }

    // Runs after the loop, since meterText reads the RMS and clip values that were just stored.
    for (int i = 0; i < 2; ++i)
        if (announcers[(size_t) i].shouldAnnounce (meterText (i), nowMs))
            if (auto* handler = readouts[(size_t) i]->getAccessibilityHandler())
                handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

// Compares whole screen pixels, so small changes cost no painting. With a bar of 120 pixels for
// -60 to 0 dB, -20 fills 80 pixels and -20.1 still does.
void LevelMetersView::repaintIfMoved (MeterChannel& channel)
{
    const auto [bottom, top] = numberPair ("db_range", { -60.0f, 0.0f });
    const auto range = top - bottom;
    const auto slotRect = toLocal (designRect (channel.name + ".bar"));
    const auto pixelsPerDb = range == 0.0f ? 0.0f : slotRect.getHeight() * pixelScale() / range;
    auto pixels = [&] (float db) { return juce::roundToInt (juce::jlimit (0.0f, range, db - bottom) * pixelsPerDb); };

    const auto fill = pixels (channel.rmsDb);
    // The -1 stands for a hidden hold line. The limit must match the one in paint, or the line
    // could appear or vanish without a repaint.
    const auto hold = channel.holdDb > std::min (top, bottom) + 1.0f ? pixels (channel.holdDb) : -1;
    if (fill == channel.drawnFillPixels && hold == channel.drawnHoldPixels && channel.clipShown == channel.drawnClip)
        return;

    channel.drawnFillPixels = fill;
    channel.drawnHoldPixels = hold;
    channel.drawnClip = channel.clipShown;
    // The clip box may lie outside the bar, so both areas are joined.
    requestRepaint (slotRect.getUnion (toLocal (designRect (channel.name + ".clip_box"))));
}

void LevelMetersView::paint (juce::Graphics& g)
{
    const auto [bottom, top] = numberPair ("db_range", { -60.0f, 0.0f });
    const auto range = top - bottom;
    // Gives the share of the scale from its bottom: -18 dB on a scale from -60 to 0 is 0.7. A
    // range without extent counts as empty.
    auto norm = [bottom = bottom, range] (float v)
    { return range == 0.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, (v - bottom) / range); };
    const auto [low, high] = numberPair ("segments_db", { -18.0f, -6.0f });
    const auto scale = layout->meanScale();
    // The hold line is drawn only if the layout has a "hold" entry; its details have defaults.
    const bool hasHold = ! spec.get ("hold").isVoid();

    for (const auto& channel : channels)
    {
        const auto slotRect = toLocal (designRect (channel.name + ".bar"));
        if (! (slotRect.getWidth() > 0.0f && slotRect.getHeight() > 0.0f))
            continue;

        const auto radius = std::max (
            0.0f, std::min (slotRect.getWidth() / 2.0f, (float) number (channel.name + ".radius", 5.0) * scale));
        juce::Path slot;
        slot.addRoundedRectangle (slotRect, radius);

        const auto bottomY = slotRect.getBottom();
        const auto fillTop = bottomY - norm (channel.rmsDb) * slotRect.getHeight();
        const auto fillH = bottomY - fillTop;
        if (fillH > 0.25f)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (slot);
            juce::Path filled;
            filled.addRoundedRectangle (slotRect.getX(), fillTop, slotRect.getWidth(), fillH,
                                        std::min (fillH / 2.0f, radius));
            // The second clip rounds the top of the fill, the first keeps it within the slot's own
            // corners.
            g.reduceClipRegion (filled);

            const auto yLow = bottomY - norm (low) * slotRect.getHeight();
            const auto yHigh = bottomY - norm (high) * slotRect.getHeight();
            auto band = [&] (float from, float to)
            { return juce::Rectangle<float> (slotRect.getX(), from, slotRect.getWidth(), to - from); };

            // The colours belong to fixed heights and are cut off at the fill's top. With limits
            // at -18 and -6, a level of -3 dB shows three bands and -12 dB only the lower two.
            g.setColour (layout->colour ("meter"));
            g.fillRect (band (std::max (yLow, fillTop), bottomY));
            if (yLow > fillTop)
            {
                g.setColour (layout->colour ("meter_mid"));
                g.fillRect (band (std::max (yHigh, fillTop), yLow));
            }
            if (yHigh > fillTop)
            {
                g.setColour (layout->colour ("meter_hot"));
                g.fillRect (band (fillTop, yHigh));
            }
        }

        if (hasHold && channel.holdDb > std::min (top, bottom) + 1.0f)
        {
            const auto t = (float) number ("hold.w", 1.2) * scale;
            auto holdColour = spec.getString ("hold.color");
            if (holdColour.isEmpty())
                holdColour = "ink_light";
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (slot);
            g.setColour (colourWithAlpha (holdColour, number ("hold.alpha", 0.6)));
            // Centred on the held level; the slot's clip trims the half that would stick out at
            // the top of the scale.
            g.fillRect (juce::Rectangle<float> (slotRect.getX(),
                                                bottomY - norm (channel.holdDb) * slotRect.getHeight() - t / 2.0f,
                                                slotRect.getWidth(), t));
        }

        // Asks the source itself and not clipShown, so a click's reset is visible in the very next
        // painting, before another tick.
        if (channel.source != nullptr && channel.source->clip.load())
        {
            auto clipRect = toLocal (designRect (channel.name + ".clip_box"));
            // Without a usable clip box the mark becomes a strip across the top of the bar, four
            // design units high.
            if (! (clipRect.getWidth() > 0.0f && clipRect.getHeight() > 0.0f))
                clipRect = { slotRect.getX(), slotRect.getY(), slotRect.getWidth(), std::max (0.0f, 4.0f * scale) };
            auto clipColour = spec.getString ("clip_color");
            if (clipColour.isEmpty())
                clipColour = "clip";
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (slot);
            g.setColour (layout->colour (clipColour));
            g.fillRect (clipRect);
        }
    }
}

void LevelMetersView::mouseDown (const juce::MouseEvent&)
{
    for (auto& channel : channels)
    {
        if (channel.source != nullptr)
            channel.source->clip.store (false);
        // At the floor the line is hidden; the next tick raises it to the current peak if that is
        // higher.
        channel.holdDb = floorDb();
    }
    requestRepaint();
}
} // namespace tamo::gui::zirivirez
