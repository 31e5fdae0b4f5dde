#include "plugins/Hushwell/PlainEditor.h"

#include "plugins/Hushwell/EditorTheme.h"
#include "plugins/Hushwell/Processor.h"

namespace tamo::plugins::hushwell
{
PlainEditor::PlainEditor (Processor& processorToUse)
    : gui::EditorShell (processorToUse, makeTheme(), 560, 480)
    , freqKnob (processorToUse.stateManager, "freq", "Frequency", theme, false, "Frequency: Split-Frequenz 2-12 kHz",
                gui::Knob::Size::Large)
    , thresholdKnob (processorToUse.stateManager, "threshold", "Threshold", theme, false,
                     "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)", gui::Knob::Size::Large)
    , rangeKnob (processorToUse.stateManager, "range", "Range", theme, false, "Range: maximale Absenkung 0-24 dB",
                 gui::Knob::Size::Large)
    , listenToggle (processorToUse.stateManager, "listen", "listen", "Listen: nur das bearbeitete Hoehen-Band abhoeren")
{
    // Three knobs in a row across the body, the switch centred below them (body coordinates).
    constexpr int knobWidth = 150;
    constexpr int knobHeight = 190;
    constexpr int top = 60;
    const int spacing = (body.getWidth() - 3 * knobWidth) / 4;
    int x = spacing;
    for (auto* knob : { &freqKnob, &thresholdKnob, &rangeKnob })
    {
        knob->setBounds (x, top, knobWidth, knobHeight);
        body.addAndMakeVisible (*knob);
        x += knobWidth + spacing;
    }

    listenToggle.setBounds (body.getWidth() / 2 - 50, top + knobHeight + 30, 100, 28);
    body.addAndMakeVisible (listenToggle);
}

PlainEditor::~PlainEditor() = default;
} // namespace tamo::plugins::hushwell
