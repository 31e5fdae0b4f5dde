#pragma once

#include "support/TempFolder.h"
#include "support/TestEditor.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace tamo::test
{
/** The test processor, whose per-user files live in a fresh temporary folder, and its editor shell. */
class ChromeFixture : public ::testing::Test
{
protected:
    std::unique_ptr<TestEditor> openEditor() { return std::make_unique<TestEditor> (*processor); }

    juce::File brandFolder() const { return folder.get().getChildFile ("Tamo Audio"); }
    juce::File scaleFile() const
    {
        return brandFolder().getChildFile (processor->info.name).getChildFile ("ui-scale.txt");
    }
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
    std::unique_ptr<TestProcessor> processor = std::make_unique<TestProcessor>();
};
} // namespace tamo::test
