#pragma once

#include "core/PresetManager.h"
#include "gui/Accessibility.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamo::gui
{
/** The drop-down list of factory and user presets under the header's preset box: one click
    loads a preset and closes the panel; a typed name saves the current settings; Delete removes
    the selected user preset. */
class PresetPanel : public juce::Component, public juce::ListBoxModel
{
public:
    PresetPanel (core::PresetManager& presetManager, const Theme& theme);
    ~PresetPanel() override;

    /** Reads the preset names again and refreshes the list. */
    void reload();

    /** The Save and Delete buttons' actions. */
    void saveTypedName();
    void deleteSelected();

    /** Why the last save wrote nothing; empty after a good save or when nothing was tried. */
    const juce::String& getStatusText() const noexcept { return statusText; }

    /** The reason a typed (trimmed) name cannot become a preset file in the preset folder; empty when it can. */
    static juce::String checkPresetName (const juce::String& name);

    /** Gives the list the keyboard focus with the current preset's row selected (the first row
        when the current preset is not listed). */
    void focusCurrentRow();

    void visibilityChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    /** Escape closes the panel. */
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    /** Enter on a row loads it and closes the panel, as a click does. */
    void returnKeyPressed (int row) override;
    /** The row's name as a screen reader reads it, factory rows marked so. */
    juce::String getNameForRow (int row) override;

    static constexpr int maxNameLength = 128;

    std::function<void()> onClose;

    core::PresetManager& presetManager;
    Theme theme;
    juce::StringArray names;
    juce::ListBox list;
    juce::TextEditor nameEditor;
    AccessibleTextButton saveButton{ "save" };
    AccessibleTextButton deleteButton{ "delete" };

private:
    void setStatusText (const juce::String& text);
    void loadRowAndClose (int row);

    juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};
} // namespace tamo::gui
