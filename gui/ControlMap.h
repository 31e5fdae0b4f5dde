#pragma once

#include "core/ProcessExit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamo::gui
{
/** Where each control is on the screen, for a program that drives the editor from outside (the
    test hosts): while the environment variable HUSHWELL_CONTROL_MAP names a file, the editor keeps
    in it one line "rect.<id>=x y w h" for every showing component with a component ID, in screen
    pixels, a line "value.<id>=<text>" where a screen reader is given a value or text,
    "checked.<id>=1" (or 0) where it is told a checked state, and
    "rect.menu.<item>=x y w h" for the items of the editor's open menus, and "focus=<id>" for the
    control with the keyboard focus (the nearest one with an ID around it; empty for none). The file is written again
    whenever anything in it changes, through a temporary file renamed into place. */
class ControlMap : private core::ExitSafeTimer
{
public:
    ControlMap (juce::Component& editor, juce::File file);
    ~ControlMap() override;

    /** A map into the file that HUSHWELL_CONTROL_MAP names; null when it is unset. */
    static std::unique_ptr<ControlMap> fromEnvironment (juce::Component& editor);

    /** The map's lines as they stand now. */
    juce::String describe() const;

    static constexpr int intervalMs = 50;

private:
    void onTimer() override;

    juce::Component& editor;
    juce::File file;
    juce::String written;
};
} // namespace tamo::gui
