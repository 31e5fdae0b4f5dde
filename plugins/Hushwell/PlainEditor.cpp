/*
 * Lays out three knobs and a switch in the shell's body, each bound to its parameter through the
 * processor's state manager. The shell base is constructed before the members, so the theme they
 * take and the body they are added to already exist. Positions are computed once, from the body's
 * width at construction.
 */
#include "plugins/Hushwell/PlainEditor.h"

#include "gui/I18n.h"
#include "plugins/Hushwell/EditorTheme.h"
#include "plugins/Hushwell/Parameters.h"
#include "plugins/Hushwell/Processor.h"

namespace tamo::plugins::hushwell
{
PlainEditor::PlainEditor (Processor& processorToUse)
    : gui::EditorShell (processorToUse, makeTheme(), 560, 480)
    , freqKnob (processorToUse.stateManager, parameters::freq.id, parameters::freq.name, theme, false,
                gui::i18n::tooltip::frequency, gui::Knob::Size::Large)
    , thresholdKnob (processorToUse.stateManager, parameters::threshold.id, parameters::threshold.name, theme, false,
                     gui::i18n::tooltip::threshold, gui::Knob::Size::Large)
    , rangeKnob (processorToUse.stateManager, parameters::range.id, parameters::range.name, theme, false,
                 gui::i18n::tooltip::range, gui::Knob::Size::Large)
    , listenToggle (processorToUse.stateManager, parameters::listen.id, parameters::listen.id,
                    gui::i18n::tooltip::listen)
{
    // Three knobs in a row across the body, the switch centred below them (body coordinates).
    constexpr int knobWidth = 150;
    constexpr int knobHeight = 190;
    constexpr int top = 60;
    // Three knobs leave four equal gaps. A body 560 wide gives (560 - 450) / 4 = 27, placing the
    // knobs at 27, 204 and 381; the integer remainder widens the right margin to 29. A body
    // narrower than 450 would make the gaps negative and the knobs overlap.
    const int spacing = (body.getWidth() - 3 * knobWidth) / 4;
    int x = spacing;
    for (auto* knob : { &freqKnob, &thresholdKnob, &rangeKnob })
    {
        knob->setBounds (x, top, knobWidth, knobHeight);
        body.addAndMakeVisible (*knob);
        x += knobWidth + spacing;
    }

    // The 50 is half the switch's width, and its top is 60 + 190 + 30 = 280.
    listenToggle.setBounds (body.getWidth() / 2 - 50, top + knobHeight + 30, 100, 28);
    body.addAndMakeVisible (listenToggle);
}

PlainEditor::~PlainEditor() = default;
} // namespace tamo::plugins::hushwell
