#pragma once

#include "gui/zirivirez/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::gui::zirivirez
{
/** Every "-" as the minus sign U+2212, as the panel's readouts print numbers. */
juce::String withUnicodeMinus (const juce::String& text);

/** Draws one line of text as a filled glyph path with its baseline at anchor.y, shrunk to
    maxWidth when it is wider (maxWidth <= 0: no limit). justification picks the anchor's side. */
void drawTextFitted (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                     juce::Point<float> anchor, int justification, float maxWidth);

/** A live window of the panel: knows its layout record, places itself from it and draws only
    the changing content (no frame, background or scale; the picture has those). */
class WindowView : public juce::Component
{
public:
    WindowView (const Layout& layout, const WindowSpec& spec);

    /** Bounds = the window box in base space relative to rootOrigin, clipped to clip. */
    void placeIn (juce::Point<float> rootOrigin, juce::Rectangle<int> clip);

    const WindowSpec& getSpec() const noexcept { return spec; }
    juce::Point<float> getOrigin() const noexcept { return origin; }

    /** How often the view asked to be repainted; the tests count it over simulated ticks. */
    int getRepaintRequests() const noexcept { return repaintRequests; }

    /** One step of the window's clock at the given high-resolution time. */
    virtual void tick (double nowMs) = 0;
    /** Stops the window's own timer: an owner that ticks several windows from one clock wakes the
        message thread once a frame instead of once a window. */
    virtual void stopOwnClock() = 0;

protected:
    /** Draws the readout record with this id; false (and nothing drawn) when there is none. */
    bool drawReadout (juce::Graphics& g, const juce::String& id, const juce::String& text);

    /** Fills the area in the window's fill colour, with a vertical alpha gradient over the plot when asked. */
    void fillPlot (juce::Graphics& g, const juce::Path& area, float defaultAlpha);

    /** A setting of the record; the default when missing or not a number. */
    double number (const juce::String& path, double defaultValue) const;
    /** A rectangle [x0, y0, x1, y1] of the record in design space; empty when missing or malformed. */
    juce::Rectangle<float> designRect (const juce::String& path) const;
    /** A design rectangle in the view's own coordinates. */
    juce::Rectangle<float> toLocal (juce::Rectangle<float> designRectangle) const;
    /** Two numbers [a, b] of the record, or the defaults unless it is exactly such an array. */
    std::pair<float, float> numberPair (const juce::String& path, std::pair<float, float> defaults) const;
    /** A named layout colour with its alpha multiplied, rounded and capped at 255. */
    juce::Colour colourWithAlpha (const juce::String& name, double alphaFactor) const;

    void requestRepaint();
    /** Repaints only this part of the view (local coordinates), counted like a whole repaint. */
    void requestRepaint (juce::Rectangle<float> area);
    /** Screen pixels per unit of the view's coordinates: the editor's scale times the display's. */
    float pixelScale() const;

    const Layout* layout;
    WindowSpec spec;
    juce::Point<float> origin;

private:
    int repaintRequests = 0;
};
} // namespace tamo::gui::zirivirez
