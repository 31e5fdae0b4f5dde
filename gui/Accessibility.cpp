/*
 * Supplies names, states and actions of custom controls to screen readers and lets buttons be
 * worked from the keyboard. ControlAccessibilityHandler keeps translation keys, not finished text:
 * a title or help query looks up the language through the component's parents, so a language
 * change shows at the next query. Checked states are likewise read through callbacks when asked
 * for. Key presses go through one shared listener, which AccessibleTextButton joins in its
 * constructor and leaves in its destructor.
 */
#include "gui/Accessibility.h"

namespace tamo::gui
{
i18n::Lang uiLanguageOf (const juce::Component& component)
{
    // The nearest component that carries the property wins, so setting it on a top-level component
    // covers its children.
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        const auto& value = c->getProperties()["tamoLanguage"];
        // The clamp keeps the cast within 0 to 2; a stored 7 becomes 2.
        if (! value.isVoid())
            return static_cast<i18n::Lang> (juce::jlimit (0, 2, static_cast<int> (value)));
    }
    return i18n::Lang::english;
}

ControlAccessibilityHandler::ControlAccessibilityHandler (juce::Component& componentToWrap,
                                                          juce::AccessibilityRole roleToUse, juce::String key,
                                                          juce::AccessibilityActions actionsToUse,
                                                          Interfaces interfacesToUse, StateFunction extra)
    : juce::AccessibilityHandler (componentToWrap, roleToUse, std::move (actionsToUse), std::move (interfacesToUse))
    , titleKey (std::move (key))
    , extraState (std::move (extra))
{
}

juce::String ControlAccessibilityHandler::getTitle() const
{
    return i18n::translate (uiLanguageOf (getComponent()), titleKey);
}

juce::String ControlAccessibilityHandler::getHelp() const
{
    // The property holds a translation key, not the text to show; without one the help is empty.
    const auto tooltip = getComponent().getProperties()["tamoTooltip"].toString();
    return tooltip.isEmpty() ? juce::String() : i18n::translate (uiLanguageOf (getComponent()), tooltip);
}

juce::AccessibleState ControlAccessibilityHandler::getCurrentState() const
{
    // The callback receives the base state and returns an amended one, so focus and similar flags
    // survive.
    auto state = juce::AccessibilityHandler::getCurrentState();
    return extraState ? extraState (state) : state;
}

std::unique_ptr<juce::AccessibilityHandler> makeToggleHandler (juce::Component& component, const juce::String& titleKey,
                                                               std::function<void()> flip,
                                                               std::function<bool()> isChecked)
{
    // Assistive software may send either action for a toggle, so both run the same flip. The
    // callbacks are kept by the handler, so whatever they refer to must outlive it.
    auto actions = juce::AccessibilityActions()
                       .addAction (juce::AccessibilityActionType::press, flip)
                       .addAction (juce::AccessibilityActionType::toggle, flip);
    return std::make_unique<ControlAccessibilityHandler> (component, juce::AccessibilityRole::toggleButton, titleKey,
                                                          std::move (actions), juce::AccessibilityHandler::Interfaces{},
                                                          [checked = std::move (isChecked)] (juce::AccessibleState s)
                                                          {
                                                              // Checkable is set in both cases, so that an off
                                                              // switch is reported as unchecked rather than as
                                                              // having no such state.
                                                              s = s.withCheckable();
                                                              return checked() ? s.withChecked() : s;
                                                          });
}

std::unique_ptr<juce::AccessibilityHandler> makeIgnoredHandler (juce::Component& component)
{
    return std::make_unique<juce::AccessibilityHandler> (component, juce::AccessibilityRole::ignored);
}

bool ReadoutAnnouncer::shouldAnnounce (const juce::String& text, double nowMs)
{
    // A text refused for coming too early is not remembered, so offering it again once intervalMs
    // has passed succeeds.
    if (text == lastText || nowMs - lastMs < intervalMs)
        return false;

    lastText = text;
    lastMs = nowMs;
    return true;
}

bool ButtonKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // The listener is shared, so the button comes from origin; the cast yields null for other
    // components, and the key stays free for them.
    auto* button = dynamic_cast<juce::Button*> (origin);
    if (button == nullptr || ! button->isEnabled())
        return false;

    // Combinations with a modifier are left unhandled so that shortcuts can still use them.
    if (key.getModifiers().isAnyModifierKeyDown()
        || ! (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey)))
        return false;

    // The click is posted as a message, so it happens after this method has returned.
    button->triggerClick();
    return true;
}

ButtonKeys& ButtonKeys::instance()
{
    static ButtonKeys keys;
    return keys;
}

AccessibleTextButton::AccessibleTextButton (juce::String key, juce::AccessibilityRole roleToUse)
    : titleKey (std::move (key))
    , role (roleToUse)
{
    makeKeyboardFocusable (*this);
    addKeyListener (&ButtonKeys::instance());
}

AccessibleTextButton::~AccessibleTextButton() { removeKeyListener (&ButtonKeys::instance()); }

std::unique_ptr<juce::AccessibilityHandler> AccessibleTextButton::createAccessibilityHandler()
{
    auto actions =
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { triggerClick(); });
    juce::AccessibilityHandler::Interfaces interfaces;
    // The value interface exists only when valueText was set before the handler was created.
    if (valueText)
        interfaces = { std::make_unique<ReadOnlyText> (valueText) };

    const bool checkable =
        role == juce::AccessibilityRole::radioButton || role == juce::AccessibilityRole::toggleButton;
    return std::make_unique<ControlAccessibilityHandler> (*this, role, titleKey, std::move (actions),
                                                          std::move (interfaces),
                                                          [this, checkable] (juce::AccessibleState state)
                                                          {
                                                              // The role is fixed when the handler is created,
                                                              // while the toggle state is read anew at each query.
                                                              if (! checkable)
                                                                  return state;
                                                              state = state.withCheckable();
                                                              return getToggleState() ? state.withChecked() : state;
                                                          });
}

// The component can be reached with the Tab key, yet a mouse click on it leaves the focus where it
// was.
void makeKeyboardFocusable (juce::Component& component)
{
    component.setWantsKeyboardFocus (true);
    component.setMouseClickGrabsKeyboardFocus (false);
}

void keepClicksFromFocusing (juce::Component& component)
{
    // Refusing focus is not enough: a click would then offer it to the parent, which the second
    // call prevents.
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);
}
} // namespace tamo::gui
