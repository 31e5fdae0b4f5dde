#pragma once

#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/Toggle.h"

namespace tamo::test
{
/** The editor shell over the test processor's parameters in the test palette, with its two knobs
    and the "listen" switch placed plainly in the body, as an editor without a face places them. */
class TestEditor : public gui::EditorShell
{
public:
    explicit TestEditor (core::ProcessorBase& processorToUse);

    gui::Knob freqKnob;
    gui::Knob thresholdKnob;
    gui::Toggle listenToggle;
};
} // namespace tamo::test
