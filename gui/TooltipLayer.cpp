/*
 * Floats one small text box over the parent's content, driven by mouse reports from the owner and
 * a single timer. Entering a component looks up and translates its text, then shows the box or
 * starts the timer; leaving or pressing starts the same timer for a hide, and pendingHide tells
 * the tick which is due. Showing sizes and places the box, then lines up a sibling that paints the
 * shadow. Nothing shows without a parent, and a language change reaches only components entered
 * afterwards.
 */
#include "gui/TooltipLayer.h"

#include "gui/Accessibility.h"
#include "gui/Typography.h"

#include <cmath>
#include <cstdlib>

namespace tamo::gui
{
TooltipLayer::TooltipLayer (const Theme& themeToUse)
    : theme (themeToUse)
    , shadow (themeToUse.shadowFloat)
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

juce::String TooltipLayer::findTooltipKey (const juce::Component& component)
{
    auto key = component.getProperties()["tamoTooltip"].toString();
    if (key.isEmpty())
        if (auto* parent = component.getParentComponent())
            key = parent->getProperties()["tamoTooltip"].toString();
    return key;
}

void TooltipLayer::componentEntered (juce::Component& component)
{
    const auto key = findTooltipKey (component);
    if (key.isEmpty())
    {
        target = nullptr;
        hideAfterDelay();
        return;
    }

    target = &component;
    text = i18n::translate (language, key);
    // Cancels a waiting hide, so moving between controls within the hide delay keeps the box up
    // and moves it at once.
    pendingHide = false;

    if (isVisible() || helpMode)
        show();
    else
        startTimer (delays.showMs);
}

void TooltipLayer::componentLeftOrPressed()
{
    // shownText and the bounds stay, so the box keeps its text until the hide is due.
    target = nullptr;
    hideAfterDelay();
}

void TooltipLayer::hideAfterDelay()
{
    pendingHide = true;
    startTimer (delays.hideMs);
}

void TooltipLayer::setHelpMode (bool shouldBeOn)
{
    helpMode = shouldBeOn;
    if (! helpMode)
    {
        stopTimer();
        setVisible (false);
    }
}

void TooltipLayer::onTimer()
{
    // Must come before show(), which may start the timer again while a mouse button is held.
    stopTimer();
    if (! pendingHide)
        show();
    else
        setVisible (false);
}

juce::Font TooltipLayer::tooltipFont() { return makeTextFont (11.5f); }

juce::Point<int> TooltipLayer::boxSizeForTextWidth (int textWidth, int& lineCount)
{
    // The added 28 and 20 are the text margins paint() uses. A width of 100 gives 136 by 48 with
    // two lines; 500 gives 268 by 62 with three.
    const int lineWidth = juce::jmin (textWidth + 8, 240);
    lineCount = juce::jmax (1, (textWidth + 8) / juce::jmax (1, lineWidth) + 1);
    return { lineWidth + 28, lineCount * 14 + 20 };
}

void TooltipLayer::show()
{
    // The tooltip waits for the button to be released.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        startTimer (delays.heldButtonRetryMs);
        return;
    }

    stopTimer();
    auto* parent = getParentComponent();
    // target turns null by itself when its component is deleted during the wait.
    if (parent == nullptr || target == nullptr || text.isEmpty())
        return;

    shownText = text;
    const int textWidth = static_cast<int> (std::ceil (tooltipFont().getStringWidthFloat (shownText)));
    const auto size = boxSizeForTextWidth (textWidth, lines);
    const int w = size.x;
    const int h = size.y;

    const auto targetArea = parent->getLocalArea (target.getComponent(), target->getLocalBounds());
    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();

    int x = targetArea.getX() + targetArea.getWidth() / 2 - w / 2;
    // The inner jmax keeps x at 2 when the parent is narrower than the box. With w 136, parent
    // width 400 and a target centred at 390, x goes from 322 to 262.
    x = x < 2 ? 2 : juce::jmin (x, juce::jmax (2, parentWidth - w - 2));

    int y = targetArea.getBottom() + 4;
    if (y + h > parentHeight - 2)
        y = juce::jmax (2, targetArea.getY() - h - 4);

    setBounds (x, y, w, h);
    setVisible (true);
    toFront (false);
    // toFront() may have lifted the layer over other siblings, so the caster is put directly
    // behind it again.
    updateShadowCaster();
    repaint();
}

juce::Path TooltipLayer::boxPath() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    juce::Path box;
    box.addRoundedRectangle (6.0f, 6.0f, juce::jmax (0.0f, w - 12.0f), juce::jmax (0.0f, h - 12.0f),
                             theme.radiusMedium);
    return box;
}

TooltipLayer::ShadowCaster::ShadowCaster (DropShadow& shadowToDraw)
    : shadow (shadowToDraw)
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

void TooltipLayer::ShadowCaster::paint (juce::Graphics& g) { shadow.render (g, box); }

void TooltipLayer::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    // Changes further up the hierarchy arrive here too and need no move.
    if (shadowCaster.getParentComponent() == parent)
        return;

    if (auto* oldParent = shadowCaster.getParentComponent())
        oldParent->removeChildComponent (&shadowCaster);
    if (parent != nullptr)
        parent->addChildComponent (shadowCaster);
    updateShadowCaster();
}

void TooltipLayer::visibilityChanged() { updateShadowCaster(); }

void TooltipLayer::moved() { updateShadowCaster(); }

void TooltipLayer::resized() { updateShadowCaster(); }

void TooltipLayer::updateShadowCaster()
{
    if (shadowCaster.getParentComponent() == nullptr)
        return;

    const auto& spec = shadow.getSpec();
    // Room for the blur plus the larger offset: radius 10 and offset (0, 4) give 16.
    const int margin =
        juce::jmax (0, spec.radius) + juce::jmax (std::abs (spec.offset.x), std::abs (spec.offset.y)) + 2;
    shadowCaster.setBounds (getBounds().expanded (margin));
    shadowCaster.box = boxPath();
    // boxPath() is in the layer's coordinates; the caster starts margin pixels further up and
    // left.
    shadowCaster.box.applyTransform (
        juce::AffineTransform::translation (static_cast<float> (margin), static_cast<float> (margin)));
    shadowCaster.setVisible (isVisible());
    if (isVisible())
        shadowCaster.toBehind (this);
    shadowCaster.repaint();
}

std::unique_ptr<juce::AccessibilityHandler> TooltipLayer::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

std::unique_ptr<juce::AccessibilityHandler> TooltipLayer::ShadowCaster::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

void TooltipLayer::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // The shadow comes from the caster just behind this layer.
    g.setColour (theme.surface);
    g.fillPath (boxPath());

    g.setColour (theme.outline);
    // The half pixel keeps the one-pixel stroke inside the filled box's edge.
    g.drawRoundedRectangle (6.5f, 6.5f, juce::jmax (0.0f, w - 13.0f), juce::jmax (0.0f, h - 13.0f), theme.radiusMedium,
                            1.0f);

    g.setColour (theme.textDim);
    g.setFont (tooltipFont());
    // The line estimate ignores word breaks, so at least three lines are allowed.
    g.drawFittedText (shownText, { 14, 10, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 20) },
                      juce::Justification::centredLeft, juce::jmax (lines, 3));
}
} // namespace tamo::gui
