/*
 * Builds the footer's switches and lays them out, either at the rectangle a skin gives or in a row
 * from the left edge. The bypass switch is made for every processor, the delta switch only where
 * the parameter exists, so deltaToggle may be null. Calling setSkinLayout turns the skin's layout
 * on, and nothing here turns it off again.
 */
#include "gui/BottomBar.h"

#include "gui/Accessibility.h"
#include "gui/I18n.h"

namespace tamo::gui
{
BottomBar::BottomBar (core::ProcessorBase& processorToUse, const Theme& themeToUse)
    : processor (processorToUse)
    , theme (themeToUse)
{
    auto& state = processor.stateManager;

    bypassToggle = std::make_unique<RoundToggle> (state, core::ProcessorBase::bypassId, RoundToggle::Icon::Power, theme,
                                                  i18n::tooltip::bypass);
    // The switch reads as the power switch it is pictured as: on while the plug-in runs.
    bypassToggle->checkedWhenOff = true;
    bypassToggle->setComponentID (core::ProcessorBase::bypassId);
    addAndMakeVisible (*bypassToggle);
    keepClicksFromFocusing (*this);

    if (state.apvts.getParameter ("delta") != nullptr)
    {
        deltaToggle = std::make_unique<RoundToggle> (state, "delta", RoundToggle::Icon::Delta, theme,
                                                     "delta: nur den bearbeiteten Anteil hoeren");
        deltaToggle->setComponentID ("delta");
        addAndMakeVisible (*deltaToggle);
    }
}

void BottomBar::setSkinLayout (juce::Rectangle<int> bypassBounds)
{
    skinBypassBounds = bypassBounds;
    skinLayout = true;
    // Called directly because the footer's own size need not change, and then JUCE would not call
    // it.
    resized();
    repaint();
}

void BottomBar::resized()
{
    if (skinLayout)
    {
        bypassToggle->setBounds (skinBypassBounds);
        return;
    }

    // Without a skin: round switches from the left edge, vertically centred.
    const int side = juce::jmax (0, juce::jmin (getHeight() - 12, 32));
    // A footer 40 high gives a side of 28 at y = 6, and the delta switch starts at x = 14 + 28 +
    // 10 = 52.
    auto area = juce::Rectangle<int> (14, (getHeight() - side) / 2, side, side);
    bypassToggle->setBounds (area);
    if (deltaToggle != nullptr)
        deltaToggle->setBounds (area.translated (side + 10, 0));
}

std::unique_ptr<juce::AccessibilityHandler> BottomBar::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

void BottomBar::paint (juce::Graphics& g)
{
    // The footer lies above the editor's own painting, so a fill would cover the face drawn there.
    if (skinLayout)
        return;

    g.fillAll (theme.barBackground);
}
} // namespace tamo::gui
