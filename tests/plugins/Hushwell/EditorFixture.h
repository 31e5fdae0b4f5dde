/*
 * Gives a test a processor whose per-user files stay in a temporary folder, and opens editors on
 * it at a chosen scale. The fixture owns the processor and the caller owns each editor, which
 * works on that processor and so has to go first; a local in the test body does.
 */
#pragma once

#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Processor.h"
#include "signals/LiveFeed.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace tamo::test
{
/** A real processor (per-user files in a temporary folder) with its real editor. */
class EditorFixture : public ::testing::Test
{
protected:
    using Editor = plugins::hushwell::Editor;

    std::unique_ptr<Editor> openEditor (float scale = 1.0f)
    {
        auto editor = std::make_unique<Editor> (*processor);
        editor->setSize (juce::roundToInt (560.0f * scale), juce::roundToInt (480.0f * scale));
        return editor;
    }

    gui::zirivirez::GainReductionView& grView (Editor& editor)
    {
        // The reference cast throws when window 0 is of another type, so a changed window order
        // shows up at once.
        return dynamic_cast<gui::zirivirez::GainReductionView&> (*editor.front.getWindows()[0]);
    }

    gui::zirivirez::LevelMetersView& metersView (Editor& editor)
    {
        return dynamic_cast<gui::zirivirez::LevelMetersView&> (*editor.front.getWindows()[1]);
    }

    TempFolder folder;
    ScopedAppData appData{ folder.get() };
    std::unique_ptr<plugins::hushwell::Processor> processor = std::make_unique<plugins::hushwell::Processor>();
};
} // namespace tamo::test
