#pragma once

#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/Toggle.h"

namespace tamo::plugins::hushwell
{
class Processor;

/** The editor shell with the three knobs and the "listen" switch placed plainly in its body:
    the plug-in's window until the photographed face takes over. */
class PlainEditor : public gui::EditorShell
{
public:
    explicit PlainEditor (Processor& processor);
    ~PlainEditor() override;

    gui::Knob freqKnob;
    gui::Knob thresholdKnob;
    gui::Knob rangeKnob;
    gui::Toggle listenToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainEditor)
};
} // namespace tamo::plugins::hushwell
