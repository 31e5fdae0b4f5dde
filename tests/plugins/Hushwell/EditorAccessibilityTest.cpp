// Runs under a virtual display: the real editor's accessibility tree as a screen reader reads it
// (a handler exists only for a component in a window), and its actions.
#include "ScreenEditorFixture.h"
#include "support/GestureCounter.h"

#include <iostream>
#include <stdexcept>

using namespace tamo;
using test::pumpMessages;

namespace
{
// The true minus sign, U+2212, given by number so that the source file's encoding plays no part.
// An expected text with the ASCII hyphen would not match the editor's values.
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

// A copy of what one accessibility handler reports. The defaults let a table row stop early: {
// "settings", R::button, "" } is not checkable and is enabled, while "undo" spells out all three
// flags to reach the last.
struct Element
{
    juce::String title;
    juce::AccessibilityRole role;
    juce::String value;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};

// Roles without a case all become "other" and so compare as equal; a test that has to tell two of
// them apart needs a case for each.
const char* roleName (juce::AccessibilityRole role)
{
    switch (role)
    {
        case juce::AccessibilityRole::button: return "button";
        case juce::AccessibilityRole::toggleButton: return "toggle button";
        case juce::AccessibilityRole::radioButton: return "radio button";
        case juce::AccessibilityRole::slider: return "slider";
        case juce::AccessibilityRole::staticText: return "text";
        case juce::AccessibilityRole::progressBar: return "progress bar";
        case juce::AccessibilityRole::group: return "group";
        case juce::AccessibilityRole::list: return "list";
        case juce::AccessibilityRole::listItem: return "list item";
        case juce::AccessibilityRole::editableText: return "edit";
        default: return "other";
    }
}

// Joins the fields into one line so that a failed comparison shows the whole element, as in
// "listen | toggle button |  | not checked". The checked flag is left out for an element that is
// not checkable, so there it is not compared.
juce::String describe (const Element& e)
{
    juce::String text;
    text << e.title << " | " << roleName (e.role) << " | " << e.value;
    if (e.checkable)
        text << (e.checked ? " | checked" : " | not checked");
    if (! e.enabled)
        text << " | disabled";
    return text;
}

Element read (const juce::AccessibilityHandler& handler)
{
    Element e;
    e.title = handler.getTitle();
    e.role = handler.getRole();
    // Elements without a value interface keep the empty string, which the expected rows give as
    // "".
    if (auto* value = handler.getValueInterface())
        e.value = value->getCurrentValueAsString();
    const auto state = handler.getCurrentState();
    e.checkable = state.isCheckable();
    e.checked = state.isChecked();
    // Asked of the component, whose isEnabled is also false when one of its parents is disabled.
    e.enabled = handler.getComponent().isEnabled();
    return e;
}

class EditorAccessibilityTest : public test::ScreenEditorFixture
{
protected:
    // Fetched anew on each call, because a test may replace the editor and a kept reference would
    // then dangle.
    juce::AccessibilityHandler& root()
    {
        auto* handler = editor->getAccessibilityHandler();
        EXPECT_NE (handler, nullptr);
        return *handler;
    }

    // Copies the direct children of the editor's handler in the order JUCE gives them, which the
    // tests compare as well. What lies deeper, such as the rows of the preset list, is not
    // included.
    std::vector<Element> tree()
    {
        std::vector<Element> elements;
        for (auto* child : root().getChildren())
            elements.push_back (read (*child));
        return elements;
    }

    // Titles are matched in the language now shown, so after a change to German "frequency" is
    // found as "Frequenz". The first match wins. It does not return null: gtest reports the
    // exception as a failure of the running test.
    juce::AccessibilityHandler* find (const juce::String& title)
    {
        for (auto* child : root().getChildren())
            if (child->getTitle() == title)
                return child;
        // The caller's next step needs the element: stop the test here rather than crash.
        throw std::runtime_error (("no element titled " + title).toStdString());
    }

    static std::vector<juce::String> titles (const std::vector<Element>& elements)
    {
        std::vector<juce::String> result;
        for (const auto& e : elements)
            result.push_back (e.title);
        return result;
    }
};
} // namespace

TEST_F (EditorAccessibilityTest, EveryElementHasTitleRoleValueAndState)
{
    using R = juce::AccessibilityRole;
    const std::vector<Element> expected = {
        { "previous preset", R::button, "" },
        { "preset", R::button, "default" },
        { "next preset", R::button, "" },
        { "slot A", R::radioButton, "", true, true },
        { "slot B", R::radioButton, "", true, false },
        { "undo", R::button, "", false, false, false },
        { "redo", R::button, "", false, false, false },
        { "help", R::toggleButton, "", true, false },
        { "settings", R::button, "" },
        { "gain reduction", R::staticText, "max 0.0 dB" },
        { "input level", R::progressBar, "no signal" },
        { "output level", R::progressBar, "no signal" },
        { "frequency", R::slider, "6.0 kHz" },
        { "frequency value", R::button, "6.0 kHz" },
        { "threshold", R::slider, minus + "30.0 dB" },
        { "threshold value", R::button, minus + "30.0 dB" },
        { "range", R::slider, "12.0 dB" },
        { "range value", R::button, "12.0 dB" },
        { "power", R::toggleButton, "", true, true },
        { "listen", R::toggleButton, "", true, false },
    };

    EXPECT_EQ (root().getTitle(), "Hushwell");
    const auto elements = tree();
    // Printed before the checks, so the log holds the full tree even when the size check ends the
    // test.
    std::cout << "[ tree ] the editor as a screen reader meets it:\n";
    for (const auto& e : elements)
        std::cout << "  " << describe (e) << "\n";

    // Fatal, because the loop indexes elements by the length of expected.
    ASSERT_EQ (elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (describe (elements[i]), describe (expected[i])) << "element " << i;

    // Every element reads its tooltip as help where it has one, and the values follow the state.
    EXPECT_EQ (find ("frequency")->getHelp(), "Frequency: split frequency 2-12 kHz");
    parameter ("bypass").setValueNotifyingHost (1.0f);
    parameter ("listen").setValueNotifyingHost (1.0f);
    // setValueNotifyingHost takes the normalised range 0 to 1, so 6 dB is converted first.
    parameter ("range").setValueNotifyingHost (parameter ("range").convertTo0to1 (6.0f));
    // Written straight into the processor's atomic, so no audio has to run. One entry alone is
    // set, and the readout must still give it as the maximum.
    processor->gainReductionDb[1].store (-12.0f);
    // The editor takes over the new values while messages are dispatched; read at once, the
    // elements could still show the old ones.
    pumpMessages (200);
    // The power button is the inverse of its parameter: bypass at 1 means power off.
    EXPECT_FALSE (find ("power")->getCurrentState().isChecked());
    EXPECT_TRUE (find ("listen")->getCurrentState().isChecked());
    EXPECT_EQ (find ("range")->getValueInterface()->getCurrentValueAsString(), "6.0 dB");
    EXPECT_EQ (find ("gain reduction")->getValueInterface()->getCurrentValueAsString(), "max " + minus + "12.0 dB");
}

TEST_F (EditorAccessibilityTest, TitlesFollowTheUiLanguage)
{
    // In the order of the tree, since whole lists are compared. A hex escape takes in every hex
    // digit that follows, so the c after \xa4 is written \x63; a plain c would be read as part of
    // the number.
    const std::vector<juce::String> german = { "vorheriges Preset",
                                               "Preset",
                                               juce::String::fromUTF8 ("n\xc3\xa4\x63hstes Preset"),
                                               "Slot A",
                                               "Slot B",
                                               juce::String::fromUTF8 ("R\xc3\xbc\x63kg\xc3\xa4ngig"),
                                               "Wiederholen",
                                               "Hilfe",
                                               "Einstellungen",
                                               "Pegelreduktion",
                                               "Eingangspegel",
                                               "Ausgangspegel",
                                               "Frequenz",
                                               "Frequenz-Wert",
                                               "Schwelle",
                                               "Schwellen-Wert",
                                               "Absenkung",
                                               "Absenkungs-Wert",
                                               "Ein/Aus",
                                               juce::String::fromUTF8 ("Abh\xc3\xb6ren") };
    // Shortens the rows below. They follow the same rule for escapes: the e after \x9f is written
    // \x65.
    const auto u = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const std::vector<juce::String> turkish = {
        u ("\xc3\xb6nceki \xc3\xb6n ayar"),
        u ("\xc3\xb6n ayar"),
        u ("sonraki \xc3\xb6n ayar"),
        u ("A yuvas\xc4\xb1"),
        u ("B yuvas\xc4\xb1"),
        u ("geri al"),
        u ("yinele"),
        u ("yard\xc4\xb1m"),
        u ("ayarlar"),
        u ("kazan\xc3\xa7 azaltma"),
        u ("giri\xc5\x9f seviyesi"),
        u ("\xc3\xa7\xc4\xb1k\xc4\xb1\xc5\x9f seviyesi"),
        u ("frekans"),
        u ("frekans de\xc4\x9f\x65ri"),
        u ("e\xc5\x9fik"),
        u ("e\xc5\x9fik de\xc4\x9f\x65ri"),
        u ("k\xc4\xb1sma miktar\xc4\xb1"),
        u ("k\xc4\xb1sma miktar\xc4\xb1 de\xc4\x9f\x65ri"),
        u ("g\xc3\xbc\xc3\xa7"),
        u ("dinle"),
    };

    // No messages are pumped before the tree is read, so the new titles must be in place when this
    // call returns.
    editor->setLanguage (gui::i18n::Lang::deutsch);
    EXPECT_EQ (titles (tree()), german);
    EXPECT_EQ (find ("Frequenz")->getHelp(), "Frequency: Split-Frequenz 2-12 kHz");
    EXPECT_EQ (find ("Eingangspegel")->getValueInterface()->getCurrentValueAsString(), "kein Signal");

    editor->setLanguage (gui::i18n::Lang::turkish);
    EXPECT_EQ (titles (tree()), turkish);
    EXPECT_EQ (find (u ("frekans"))->getHelp(), u ("Frequency: ay\xc4\xb1rma frekans\xc4\xb1 2-12 kHz"));

    // A new editor reads the language from the settings file.
    editor.reset();
    // The language is not set on this editor, so Turkish titles can come only from what the
    // earlier call left stored.
    editor = std::make_unique<Editor> (*processor);
    // Gives the new editor a window of its own, without which root() would find no handler.
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (100);
    EXPECT_EQ (titles (tree()), turkish);
}

TEST_F (EditorAccessibilityTest, AnActionChangesTheParameterInOneUndoStepAndOneGesture)
{
    auto& undo = processor->stateManager.undoManager;
    struct Case
    {
        const char* title;
        const char* parameterId;
        std::function<void (juce::AccessibilityHandler&)> act;
        // The normalised parameter value after the action, from 0 to 1.
        float expected;
    };
    // Each row acts in another way: a number set on the slider, a text typed as a value, a toggle
    // and a press. "8k" has to be read as 8000 Hz, and pressing the lit power button raises bypass
    // to 1.
    const Case cases[] = {
        { "threshold", "threshold", [] (juce::AccessibilityHandler& h) { h.getValueInterface()->setValue (0.25); },
          0.25f },
        { "frequency value", "freq",
          [] (juce::AccessibilityHandler& h) { h.getValueInterface()->setValueAsString ("8k"); },
          parameter ("freq").convertTo0to1 (8000.0f) },
        { "listen", "listen",
          [] (juce::AccessibilityHandler& h) { h.getActions().invoke (juce::AccessibilityActionType::toggle); }, 1.0f },
        { "power", "bypass",
          [] (juce::AccessibilityHandler& h) { h.getActions().invoke (juce::AccessibilityActionType::press); }, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Settling comes before clearing, so that a change still under way from the round before
        // does not land in the emptied history.
        settle();
        undo.clearUndoHistory();
        const float before = parameter (c.parameterId).getValue();
        // Made after settling and just before the action, and new for each round, so it counts
        // this action's gestures alone.
        test::GestureCounter gestures (parameter (c.parameterId));
        auto* handler = find (c.title);
        ASSERT_NE (handler, nullptr);
        c.act (*handler);
        settle (100); // a button's click arrives as a message

        EXPECT_NEAR (parameter (c.parameterId).getValue(), c.expected, 1e-3f) << c.title;
        EXPECT_EQ (gestures.begins, 1) << c.title;
        EXPECT_EQ (gestures.ends, 1) << c.title;
        ASSERT_TRUE (undo.undo()) << c.title;
        // Lets the undone value reach the parameter before it is read.
        settle();
        EXPECT_NEAR (parameter (c.parameterId).getValue(), before, 1e-4f) << c.title;
        // One undo has to bring back the old value and also empty the history; a second step left
        // over would mean that the action was split.
        EXPECT_FALSE (undo.canUndo()) << c.title << ": more than one undo step";
    }
}

TEST_F (EditorAccessibilityTest, ButtonsActWhenPressedAndDisabledOnesSaySo)
{
    find ("next preset")->getActions().invoke (juce::AccessibilityActionType::press);
    // The preset's name arrives while messages run, so the test waits for it and does not read it
    // straight after the press.
    pumpUntil ([this] { return processor->presetManager.currentPresetName.isNotEmpty(); });
    pumpMessages (100);
    // The element shows the name in lower case, hence the conversion.
    EXPECT_EQ (find ("preset")->getValueInterface()->getCurrentValueAsString(),
               processor->presetManager.currentPresetName.toLowerCase());

    find ("slot B")->getActions().invoke (juce::AccessibilityActionType::press);
    pumpMessages (100);
    EXPECT_TRUE (find ("slot B")->getCurrentState().isChecked());
    // The slots are radio buttons: choosing B must also clear A.
    EXPECT_FALSE (find ("slot A")->getCurrentState().isChecked());

    find ("help")->getActions().invoke (juce::AccessibilityActionType::toggle);
    pumpMessages (100);
    EXPECT_TRUE (editor->tooltipLayer.isHelpMode());
    EXPECT_TRUE (find ("help")->getCurrentState().isChecked());

    // Undo is disabled with nothing to undo, and enabled after an edit.
    EXPECT_FALSE (find ("undo")->getComponent().isEnabled());
    // The preset and slot changes above left undo disabled, so this edit is the first that it can
    // offer.
    find ("range")->getValueInterface()->setValue (0.1);
    settle();
    // Called directly, so the check does not depend on when the header would next update its
    // buttons.
    editor->headerBar.refresh();
    EXPECT_TRUE (find ("undo")->getComponent().isEnabled());

    // The preset panel, when open, is a group of its own with the list and its buttons.
    find ("preset")->getActions().invoke (juce::AccessibilityActionType::press);
    pumpMessages (100);
    // Found among the editor's direct children, so the open panel must be a child of the root and
    // its contents must lie below it.
    auto* panel = find ("presets");
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getRole(), juce::AccessibilityRole::group);
    std::vector<juce::String> inside;
    for (auto* child : panel->getChildren())
        inside.push_back (child->getTitle() + " | " + roleName (child->getRole()));
    const std::vector<juce::String> expectedInside = { "presets | list", "preset name | edit", "save | button",
                                                       "delete | button" };
    EXPECT_EQ (inside, expectedInside);
    // The list is the first entry of expectedInside, which is why front() is taken as the list.
    auto* list = panel->getChildren().front();
    juce::AccessibilityHandler* firstRow = nullptr;
    // Takes the first child with the role of a list item and passes over children of other roles.
    for (auto* child : list->getChildren())
        if (firstRow == nullptr && child->getRole() == juce::AccessibilityRole::listItem)
            firstRow = child;
    ASSERT_NE (firstRow, nullptr) << "the list has no rows";
    // A row's title carries the preset's kind after its name, and the factory presets must start
    // the list.
    EXPECT_EQ (firstRow->getTitle(), processor->presetManager.getFactoryPresetNames()[0] + ", factory");
}
