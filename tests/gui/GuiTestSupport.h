#pragma once

#include "support/TestTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace tamo::test
{
/** A mouse event on a component, as JUCE would deliver it, built without a display; at the given
    time (now unless told), so that a test passes the time instead of waiting. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition, juce::ModifierKeys mods = {}, int clicks = 1,
                                    bool wasDragged = false, juce::Time time = juce::Time::getCurrentTime())
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, time, downPosition, time, clicks, wasDragged);
}

/** Press at from, drag in steps to to, release there; left button held throughout. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                  juce::ModifierKeys extra = {}, int steps = 4)
{
    // The held modifiers add the left button to extra; press and moves carry them, while the
    // release carries extra alone.
    const auto held = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, from, from, held));
    for (int i = 1; i <= steps; ++i)
    {
        // With the default 4 steps the moves land at 25, 50, 75 and 100 percent of the way, so the
        // last move already reaches the release point. The down position stays at from throughout.
        const auto at = from + (to - from) * (static_cast<float> (i) / static_cast<float> (steps));
        component.mouseDrag (mouseEvent (component, at, from, held, 1, true));
    }
    component.mouseUp (mouseEvent (component, to, from, extra, 1, true));
}

inline void click (juce::Component& component, juce::Point<float> at, juce::ModifierKeys extra = {})
{
    component.mouseDown (mouseEvent (component, at, at, extra.withFlags (juce::ModifierKeys::leftButtonModifier)));
    component.mouseUp (mouseEvent (component, at, at, extra));
}

/** The component drawn into an ARGB image at scale 1. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Compares channel by channel, alpha included: at tolerance 3, red 200 matches 203 but not 204.
inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** True when some pixel inside the area has (nearly) the colour. */
inline bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    // Clipping matters because JUCE reports transparent black for pixels outside an image, which
    // could falsely match a transparent colour. An empty intersection gives false.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursClose (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

// Exact comparison with no tolerance; differing sizes are unequal before a pixel is read.
inline bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace tamo::test
