/*
 * Shows the preset names in a list and passes load, save and delete requests to the preset
 * manager. The names array is a snapshot, factory names first, and a list row is an index into it;
 * reload() takes a new one after a save or delete and at each showing. The status text steers both
 * the layout and the painting, so it is changed through setStatusText(). The panel never hides
 * itself: it calls onClose and leaves that to its owner.
 */
#include "gui/PresetPanel.h"

#include "gui/Typography.h"

namespace tamo::gui
{
PresetPanel::PresetPanel (core::PresetManager& presetManagerToUse, const Theme& themeToUse)
    : presetManager (presetManagerToUse)
    , theme (themeToUse)
{
    // The panel is the model of its own list, which keeps a plain pointer to it; the destructor
    // takes that pointer back.
    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    nameEditor.setFont (makeTextFont (13.0f));
    nameEditor.setTextToShowWhenEmpty ("Preset-Name...", theme.textMuted);
    nameEditor.setMultiLine (false);
    nameEditor.onReturnKey = [this] { saveTypedName(); };
    // A focused text editor consumes Escape itself, so keyPressed() would not see the key from
    // here.
    nameEditor.onEscapeKey = [this]
    {
        // Calling an empty std::function throws, hence the test before each use of onClose.
        if (onClose)
            onClose();
    };

    saveButton.setButtonText ("Save");
    deleteButton.setButtonText ("Delete");
    saveButton.onClick = [this] { saveTypedName(); };
    deleteButton.onClick = [this] { deleteSelected(); };

    for (auto* child : std::initializer_list<juce::Component*>{ &list, &nameEditor, &saveButton, &deleteButton })
        addAndMakeVisible (child);

    // Tab stays inside the open panel; Escape leaves it.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    keepClicksFromFocusing (*this);
    list.setMouseClickGrabsKeyboardFocus (false);
}

// The list is destroyed only after this body has run, so it must let go of the model before the
// panel is half gone.
PresetPanel::~PresetPanel() { list.setModel (nullptr); }

void PresetPanel::reload()
{
    // With two factory presets and one user preset, the user preset is row 2. A name found in both
    // sets gets two rows.
    names = presetManager.getFactoryPresetNames();
    names.addArray (presetManager.getUserPresetNames());
    list.updateContent();
    // Redraws rows whose names changed while their number stayed the same.
    list.repaint();
}

// The tests run in order and the first failure gives the message. An empty name passes them all,
// so the caller has to sort it out beforehand.
juce::String PresetPanel::checkPresetName (const juce::String& name)
{
    if (name.length() > maxNameLength)
        return "Not saved: name longer than " + juce::String (maxNameLength) + " characters";
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return "Not saved: name holds a control character";
    // Separators and characters no file system takes would be dropped from the file name, so
    // the preset could not be found again under the typed name.
    if (juce::File::createLegalFileName (name) != name)
        return "Not saved: no / \\ : * ? \" < > | # @ , ; ^ in names";
    if (name.startsWithChar ('.'))
        return "Not saved: name starts with a dot";
    return {};
}

void PresetPanel::saveTypedName()
{
    // Trimming comes first, so a name of blanks counts as empty and is ignored, with any earlier
    // status text left standing.
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
        return;

    if (const auto problem = checkPresetName (name); problem.isNotEmpty())
    {
        // The editor keeps the refused text, so the user can correct it.
        setStatusText (problem);
        return;
    }

    // A good save passes an empty text, which also clears the message of an earlier failure.
    setStatusText (presetManager.saveUserPreset (name) ? juce::String()
                                                       : "Not saved: the preset folder is not writable");
    reload();
}

void PresetPanel::deleteSelected()
{
    // The row is -1 when nothing is selected.
    const int row = list.getSelectedRow();
    if (row < 0 || row >= names.size())
        return;

    presetManager.deleteUserPreset (names[row]);
    // Has to follow the delete, since it replaces the array the row number refers to.
    reload();
}

void PresetPanel::setStatusText (const juce::String& text)
{
    if (statusText == text)
        return;
    statusText = text;
    // The panel's bounds have not changed, so JUCE would not lay it out again by itself, yet the
    // list's height depends on whether there is a text.
    resized();
    repaint();
}

void PresetPanel::visibilityChanged()
{
    // Also called on hiding, which needs no work. Names, titles and language are read afresh at
    // each showing, because they may have changed while the panel was hidden.
    if (isVisible())
    {
        setStatusText ({});
        reload();
        const auto lang = uiLanguageOf (*this);
        list.setTitle (i18n::translate (lang, "presets"));
        nameEditor.setTitle (i18n::translate (lang, "preset name"));
    }
}

void PresetPanel::focusCurrentRow()
{
    const int current = names.indexOf (presetManager.currentPresetName);
    // indexOf gives -1 for an unlisted preset, which jmax turns into row 0. The panel must already
    // be showing, as a hidden component cannot take the focus.
    list.selectRow (juce::jmax (0, current));
    list.grabKeyboardFocus();
}

bool PresetPanel::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;
    if (onClose)
        onClose();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> PresetPanel::createAccessibilityHandler()
{
    return std::make_unique<ControlAccessibilityHandler> (*this, juce::AccessibilityRole::group, "presets");
}

juce::String PresetPanel::getNameForRow (int row)
{
    if (row < 0 || row >= names.size())
        return {};
    const auto& name = names[row];
    if (! presetManager.getFactoryPresetNames().contains (name))
        return name;
    return name + ", " + i18n::translate (uiLanguageOf (*this), "factory");
}

void PresetPanel::resized()
{
    constexpr int margin = 10;
    constexpr int buttonWidth = 60;
    constexpr int rowHeight = 30;
    constexpr int gap = 6;
    constexpr int statusHeight = 16;

    // The jmax and jmin calls keep sizes from going negative in a tiny panel. At 300 by 240, iw is
    // 280 and ih 220; the list is 184 high, or 168 with a status line, and the bottom row starts
    // at y 200. From the right, Delete sits at x 230, Save at 164, and the editor gets the
    // remaining 148.
    const int iw = juce::jmax (0, getWidth() - 2 * margin);
    const int ih = juce::jmax (0, getHeight() - 2 * margin);
    const int rh = juce::jmin (ih, rowHeight);
    const int ih2 = ih - rh;

    // A status line, when there is one, takes the bottom of the list's area.
    int listHeight = ih2 - juce::jmin (ih2, gap);
    if (statusText.isNotEmpty())
        listHeight = juce::jmax (0, listHeight - statusHeight);
    list.setBounds (margin, margin, iw, listHeight);

    const int y = ih2 + margin;
    const int dw = juce::jmin (iw, buttonWidth);
    deleteButton.setBounds (margin + iw - dw, y, dw, rh);
    const int r1 = iw - dw - juce::jmin (iw - dw, gap);
    const int sw = juce::jmin (r1, buttonWidth);
    saveButton.setBounds (margin + r1 - sw, y, sw, rh);
    const int r2 = r1 - sw;
    nameEditor.setBounds (margin, y, r2 - juce::jmin (r2, gap), rh);
}

void PresetPanel::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // The cast picks the 0 to 255 overload of withAlpha: 0x59 is 89, about 35 percent.
    g.setColour (theme.shadowTint.withAlpha (static_cast<juce::uint8> (0x59)));
    g.fillRoundedRectangle (0.0f, 2.0f, w, h, theme.radiusLarge);
    g.setColour (theme.panelBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, theme.radiusLarge);
    g.setColour (theme.line);
    // The half-pixel inset keeps the one-pixel line whole inside the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), theme.radiusLarge,
                            1.0f);

    if (statusText.isNotEmpty())
    {
        g.setColour (theme.red);
        g.setFont (makeTextFont (11.0f));
        // Fills the space resized() took from the list; both use a height of 16, so change them
        // together.
        g.drawText (statusText, list.getX(), list.getBottom() + 2, list.getWidth(), 16,
                    juce::Justification::centredLeft, true);
    }
}

int PresetPanel::getNumRows() { return names.size(); }

void PresetPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may also ask for rows past the last one to paint its empty space.
    if (row < 0 || row >= names.size())
        return;

    if (selected)
    {
        g.setColour (theme.accentSoft);
        g.fillRoundedRectangle (0.0f, 1.0f, static_cast<float> (width), static_cast<float> (height - 2),
                                theme.radiusSmall);
    }

    const auto& name = names[row];
    const bool factory = presetManager.getFactoryPresetNames().contains (name);

    g.setColour (factory ? theme.textDim : theme.text);
    g.setFont (makeTextFont (13.0f));
    g.drawText (name, 10, 0, width - 20, height, juce::Justification::centredLeft, true);

    if (factory)
    {
        g.setColour (theme.textMuted);
        g.setFont (makeFont (9.0f).withExtraKerningFactor (0.02f));
        g.drawText ("FACTORY", 0, 0, width - 10, height, juce::Justification::centredRight, true);
    }
}

void PresetPanel::listBoxItemClicked (int row, const juce::MouseEvent&) { loadRowAndClose (row); }

void PresetPanel::returnKeyPressed (int row) { loadRowAndClose (row); }

// Shared by click and Enter. A row out of range loads nothing and leaves the panel open.
void PresetPanel::loadRowAndClose (int row)
{
    if (row < 0 || row >= names.size())
        return;

    presetManager.loadPreset (names[row]);
    if (onClose)
        onClose();
}
} // namespace tamo::gui
