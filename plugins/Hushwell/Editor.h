#pragma once

#include "gui/EditorShell.h"
#include "gui/zirivirez/Front.h"

namespace tamo::plugins::hushwell
{
class Processor;

/** The plug-in's window: the editor shell dressed as the photographed panel, with the two
    measurement windows, the three knobs and the "listen" switch. */
class Editor : public gui::EditorShell
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

    gui::zirivirez::Front front;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace tamo::plugins::hushwell
