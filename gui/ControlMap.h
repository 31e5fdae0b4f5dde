#pragma once

#include "core/ProcessExit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamo::gui
{
/** Where each control is on the screen, for a program that drives the editor from outside (the
    test hosts): while the environment variable HUSHWELL_CONTROL_MAP names a file, the editor keeps
    in it one line "rect.<id>=x y w h" for every showing component with a component ID in the
    editor's window (the editor and what its host puts around it, such as the Standalone's notice), in screen
    pixels, and "rect.editor=x y w h" for the editor itself, a line "value.<id>=<text>" where a screen reader is given a
   value or text, "checked.<id>=1" (or 0) where it is told a checked state, and "rect.menu.<item>=x y w h" for the items
   of the editor's open menus, and "focus=<id>" for the control with the keyboard focus (the nearest one with an ID
   around it; empty for none). The file is written again whenever anything in it changes, through a temporary file
   renamed into place. A "{format}" in the file's name stands for the plug-in format ("LV2", "VST3"): a host that loads
   more than one (Ardour) gets a map for each. */
class ControlMap : private core::ExitSafeTimer
{
public:
    ControlMap (juce::Component& editor, juce::File file);
    ~ControlMap() override;

    /** A map into the file that HUSHWELL_CONTROL_MAP names, for an editor of the given plug-in
        format; null when it is unset. */
    static std::unique_ptr<ControlMap> fromEnvironment (juce::Component& editor, const juce::String& format);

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
