#pragma once

#include "gui/I18n.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamo::gui
{
/** The UI language of the editor a component sits in: the nearest "tamoLanguage" property on the
    way up (the editor shell keeps it current); english outside an editor. */
i18n::Lang uiLanguageOf (const juce::Component& component);

/** What a screen reader meets for one of the editor's elements. The title is a key of the
    translation table, translated into the editor's UI language whenever it is read, so a language
    change needs no update; the help text is the control's translated tooltip. */
class ControlAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    using StateFunction = std::function<juce::AccessibleState (juce::AccessibleState)>;

    ControlAccessibilityHandler (juce::Component& component, juce::AccessibilityRole roleToUse,
                                 juce::String titleKeyToUse, juce::AccessibilityActions actionsToUse = {},
                                 Interfaces interfacesToUse = {}, StateFunction extraStateToUse = {});

    juce::String getTitle() const override;
    juce::String getHelp() const override;
    juce::AccessibleState getCurrentState() const override;

private:
    juce::String titleKey;
    StateFunction extraState;
};

/** A value that only shows something (a meter, a readout), as text. */
class ReadOnlyText : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyText (std::function<juce::String()> textToRead)
        : text (std::move (textToRead))
    {
    }

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text ? text() : juce::String(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};

/** A toggle button for the screen reader: pressing or toggling it calls flip, and it reads as
    checked while isChecked says so. */
std::unique_ptr<juce::AccessibilityHandler> makeToggleHandler (juce::Component& component, const juce::String& titleKey,
                                                               std::function<void()> flip,
                                                               std::function<bool()> isChecked);

/** A handler that the screen reader skips: containers whose children are the elements. */
std::unique_ptr<juce::AccessibilityHandler> makeIgnoredHandler (juce::Component& component);

/** Decides when a changing readout tells the screen reader: only when the text it reads has
    changed, and not more often than once per interval, so a moving meter does not flood it. A
    change held back is told on a later call once the interval has passed. */
class ReadoutAnnouncer
{
public:
    explicit ReadoutAnnouncer (double minimumIntervalMs = 500.0)
        : intervalMs (minimumIntervalMs)
    {
    }

    /** True when the text differs from the last one announced and the interval has passed since
        then; it then counts as announced. */
    bool shouldAnnounce (const juce::String& text, double nowMs);

private:
    double intervalMs;
    juce::String lastText;
    double lastMs = -1.0e12;
};

/** Space and Enter press the button it listens to, as a click does. */
class ButtonKeys : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** One shared listener for every button of the editor. */
    static ButtonKeys& instance();
};

/** A button of the editor's chrome for keyboard and screen reader: reached by Tab but never
    focused by a click, pressed by Space or Enter, with a translated title and the given role. */
class AccessibleTextButton : public juce::TextButton
{
public:
    AccessibleTextButton (juce::String titleKey, juce::AccessibilityRole role = juce::AccessibilityRole::button);
    ~AccessibleTextButton() override;

    /** When set, the screen reader reads this as the button's value (the preset box's name). */
    std::function<juce::String()> valueText;

    const juce::String& getTitleKey() const noexcept { return titleKey; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String titleKey;
    juce::AccessibilityRole role;
};

/** Makes a control reachable by the keyboard but not focused by a mouse click, so that a click
    leaves the host's shortcuts alone. */
void makeKeyboardFocusable (juce::Component& component);

/** Keeps a click on a container or display from handing the keyboard focus to the editor. */
void keepClicksFromFocusing (juce::Component& component);
} // namespace tamo::gui
