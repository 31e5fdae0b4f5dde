/*
 * Draws a two-state switch and keeps it in step with a parameter. Clicks, keys and the
 * accessibility action all end in flip(), which writes the parameter; the attachment's callback
 * then sets the on flag and repaints. The flag is thus a copy that follows host automation and
 * undo as well, and flip() does not set it directly. Without a matching parameter the switch is
 * disabled and flip() does nothing.
 */
#include "gui/RoundToggle.h"

#include "gui/Accessibility.h"

namespace tamo::gui
{
RoundToggle::RoundToggle (core::StateManager& state, const juce::String& parameterId, Icon iconToShow,
                          const Theme& themeToUse, const juce::String& tooltip)
    : theme (themeToUse)
    , icon (iconToShow)
    , stateManager (state)
{
    if (state.apvts.getParameter (parameterId) != nullptr)
    {
        parameter = &state.getParameter (parameterId);
        // The attachment gets no undo manager because flip() opens the undo transaction itself.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value)
            {
                on = value > 0.5f;
                repaint();
                // There is no handler while the component is not in a window, as during the
                // initial update below.
                if (auto* handler = getAccessibilityHandler())
                    handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
            },
            nullptr);
        // Runs the callback once, so the flag matches the parameter before the first paint.
        attachment->sendInitialUpdate();
    }
    else
    {
        setEnabled (false);
    }

    if (tooltip.isNotEmpty())
        getProperties().set ("tamoTooltip", tooltip);

    titleKey = icon == Icon::Power ? "power" : icon == Icon::Delta ? "delta" : "listen";
    makeKeyboardFocusable (*this);
}

void RoundToggle::mouseUp (const juce::MouseEvent& e)
{
    // Releasing outside the bounds cancels the click. Only the press went through hitTest(), so a
    // release in a corner outside the circle still counts.
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    flip();
}

void RoundToggle::flip()
{
    if (parameter == nullptr)
        return;

    // Each click is an undo step of its own.
    stateManager.beginUndoTransaction();
    // The new value is the opposite of the shown state. The transaction has to be opened before
    // this change to keep it apart from the previous one.
    attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

bool RoundToggle::keyPressed (const juce::KeyPress& key)
{
    // Key combinations with a modifier are passed on, so shortcuts such as Ctrl+Space still reach
    // others.
    if (parameter == nullptr || key.getModifiers().isAnyModifierKeyDown()
        || ! (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey)))
        return false;
    flip();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> RoundToggle::createAccessibilityHandler()
{
    return makeToggleHandler (
        *this, titleKey, [this] { flip(); }, [this] { return on != checkedWhenOff; });
}

bool RoundToggle::hitTest (int x, int y)
{
    if (! invisible)
        return juce::Component::hitTest (x, y);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // Measures from the pixel's centre. In a 20 by 20 switch, pixel (0, 0) is about 13.4 from the
    // middle and misses the radius of 10; pixel (10, 0) is about 9.5 away and hits.
    const juce::Point<float> point (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f);
    return point.getDistanceFrom ({ w / 2.0f, h / 2.0f }) <= juce::jmin (w, h) / 2.0f;
}

void RoundToggle::paint (juce::Graphics& g)
{
    if (invisible)
        return;

    // Plain look for use without a skin.
    const auto bounds = getLocalBounds().toFloat();
    const float diameter = juce::jmin (bounds.getWidth(), bounds.getHeight()) - 2.0f;
    const auto circle = juce::Rectangle<float> (diameter, diameter).withCentre (bounds.getCentre());

    g.setColour (on ? theme.buttonOn : theme.surface);
    g.fillEllipse (circle);
    if (! on)
    {
        g.setColour (theme.outline);
        g.drawEllipse (circle.reduced (0.5f), 1.0f);
    }

    g.setColour (on ? theme.textOnDark : (isEnabled() ? theme.text : theme.textMuted));
    // A 28-pixel switch has a 26-pixel circle; the inset of 7.28 on each side leaves an icon about
    // 11.4 wide, with a stroke near 1.4.
    paintIcon (g, circle.reduced (diameter * 0.28f));
}

void RoundToggle::paintIcon (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const float stroke = juce::jmax (1.2f, area.getWidth() * 0.12f);
    const auto centre = area.getCentre();
    const float radius = area.getWidth() / 2.0f;
    juce::Path path;

    switch (icon)
    {
        case Icon::Power:
            // Arc angles run clockwise from the top, so this leaves a gap of 1.4 radians, about 80
            // degrees, for the upright line.
            path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.7f,
                                juce::MathConstants<float>::twoPi - 0.7f, true);
            path.startNewSubPath (centre.x, area.getY() - stroke * 0.5f);
            path.lineTo (centre.x, centre.y);
            break;
        case Icon::Delta:
            path.addTriangle (centre.x, area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            break;
        case Icon::Headphones:
            // The upper half circle forms the headband; the two lines below start at its ends and
            // run down to the area's bottom.
            path.addCentredArc (centre.x, centre.y + radius * 0.2f, radius, radius, 0.0f,
                                -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
            path.startNewSubPath (area.getX(), centre.y + radius * 0.2f);
            path.lineTo (area.getX(), area.getBottom());
            path.startNewSubPath (area.getRight(), centre.y + radius * 0.2f);
            path.lineTo (area.getRight(), area.getBottom());
            break;
    }

    g.strokePath (path, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace tamo::gui
