#pragma once

#include "plugins/Hushwell/PlainEditor.h"
#include "plugins/Hushwell/Processor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace tamo::test
{
/** A real processor whose per-user files live in a fresh temporary folder. */
class ChromeFixture : public ::testing::Test
{
protected:
    std::unique_ptr<plugins::hushwell::PlainEditor> openEditor()
    {
        return std::make_unique<plugins::hushwell::PlainEditor> (*processor);
    }

    juce::File brandFolder() const { return folder.get().getChildFile ("Tamo Audio"); }
    juce::File scaleFile() const { return brandFolder().getChildFile ("Hushwell").getChildFile ("ui-scale.txt"); }
    juce::File languageFile() const { return brandFolder().getChildFile ("language.txt"); }
    juce::File presetFolder() const { return processor->presetManager.getPresetFolder(); }

    /** Writes the bytes as they are (no encoding, no line-end conversion). */
    static void writeFile (const juce::File& file, const char* bytes)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes, std::strlen (bytes)));
    }

    TempFolder folder;
    ScopedAppData appData{ folder.get() };
    std::unique_ptr<plugins::hushwell::Processor> processor = std::make_unique<plugins::hushwell::Processor>();
};
} // namespace tamo::test
