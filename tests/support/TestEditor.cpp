/*
 * Lays out two large knobs and a toggle at fixed places in the shell's body, each bound to a
 * parameter through the processor's state manager by the ids TestProcessor also declares.
 */
#include "support/TestEditor.h"

#include "gui/I18n.h"
#include "support/TestTheme.h"

namespace tamo::test
{
// The shell is built before the members, so the knobs can take its theme.
TestEditor::TestEditor (core::ProcessorBase& processorToUse)
    : gui::EditorShell (processorToUse, makeTestTheme(), 560, 480)
    , freqKnob (processorToUse.stateManager, "freq", "Frequency", theme, false, gui::i18n::tooltip::frequency,
                gui::Knob::Size::Large)
    , thresholdKnob (processorToUse.stateManager, "threshold", "Threshold", theme, false, gui::i18n::tooltip::threshold,
                     gui::Knob::Size::Large)
    , listenToggle (processorToUse.stateManager, "listen", "listen", gui::i18n::tooltip::listen)
{
    freqKnob.setBounds (90, 60, 150, 190);
    thresholdKnob.setBounds (320, 60, 150, 190);
    listenToggle.setBounds (body.getWidth() / 2 - 50, 280, 100, 28);
    body.addAndMakeVisible (freqKnob);
    body.addAndMakeVisible (thresholdKnob);
    body.addAndMakeVisible (listenToggle);
}
} // namespace tamo::test
