#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::gui
{
class EditorShell
{
public:
    /** A skin that paints the complete editor background. Installed faces are not owned. */
    class Face
    {
    public:
        virtual ~Face() = default;

        /** bounds is the editor's local bounds in logical pixels. */
        virtual void paintFace (juce::Graphics& g, juce::Rectangle<int> bounds) = 0;
    };
};
} // namespace tamo::gui
