/*
 * Keeps a text file in step with what the editor shows. A repeating timer calls describe, which
 * walks the window's component tree, then finds the focused control and the open menus; the result
 * is written only when it differs from the last text that reached the file. Since describe reads
 * live components, it has to run on the message thread.
 */
#include "gui/ControlMap.h"

#include "core/Platform.h"

namespace tamo::gui
{
namespace
{
juce::String rectText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
           + juce::String (r.getHeight());
}

void describeControls (juce::Component& component, juce::String& text)
{
    // A hidden component ends the walk here, as nothing inside it can be showing either.
    if (! component.isShowing())
        return;
    const auto id = component.getComponentID();
    // A component without an ID adds no lines of its own, but its children are still visited
    // below.
    if (id.isNotEmpty())
    {
        text << "rect." << id << "=" << rectText (component.getScreenBounds()) << "\n";
        if (auto* handler = component.getAccessibilityHandler())
        {
            juce::String shown;
            if (auto* value = handler->getValueInterface())
                shown = value->getCurrentValueAsString();
            else if (auto* field = handler->getTextInterface())
                shown = field->getText ({ 0, field->getTotalNumCharacters() });
            // Line breaks become spaces so that a value stays on its one line; an empty value gets
            // no line at all.
            if (shown.isNotEmpty())
                text << "value." << id << "=" << shown.replaceCharacters ("\r\n", "  ") << "\n";
            if (const auto state = handler->getCurrentState(); state.isCheckable())
                text << "checked." << id << "=" << (state.isChecked() ? 1 : 0) << "\n";
        }
    }
    for (auto* child : component.getChildren())
        describeControls (*child, text);
}

void describeMenuItems (juce::Component& component, juce::String& text)
{
    // Menu items are found by their role and named by their title, not by a component ID.
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle().isNotEmpty())
            text << "rect.menu." << handler->getTitle() << "=" << rectText (component.getScreenBounds()) << "\n";
    for (auto* child : component.getChildren())
        describeMenuItems (*child, text);
}
} // namespace

ControlMap::ControlMap (juce::Component& editorToMap, juce::File fileToWrite)
    : editor (editorToMap)
    , file (std::move (fileToWrite))
{
    startTimer (intervalMs);
}

// No tick may reach onTimer once file and written are being destroyed.
ControlMap::~ControlMap() { stopTimer(); }

std::unique_ptr<ControlMap> ControlMap::fromEnvironment (juce::Component& editor, const juce::String& format)
{
    const auto path = juce::String (core::platform::environmentVariable ("HUSHWELL_CONTROL_MAP"));
    // A relative path counts as unset, since its meaning would hang on the host's working
    // directory.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    // For the format "VST3", "/tmp/map-{format}.txt" becomes "/tmp/map-VST3.txt".
    return std::make_unique<ControlMap> (editor, juce::File (path.replace ("{format}", format)));
}

juce::String ControlMap::describe() const
{
    // The window's top component: the plug-in wrapper's around the editor, or the Standalone's window.
    auto& top = *editor.getTopLevelComponent();
    juce::String text;
    if (editor.isShowing())
        text << "rect.editor=" << rectText (editor.getScreenBounds()) << "\n";
    describeControls (top, text);
    juce::String focused;
    // Climbs from the focused component to the first one with an ID, so a text field without one
    // reports the control around it. Focus in another window, or on the top component itself,
    // leaves the name empty.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr && focused.isEmpty();
         c = c->getParentComponent())
        if (top.isParentOf (c))
            focused = c->getComponentID();
    text << "focus=" << focused << "\n";
    // The open menus are windows of their own on the desktop.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            if (auto* handler = window->getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                describeMenuItems (*window, text);
    return text;
}

void ControlMap::onTimer()
{
    const auto text = describe();
    if (text == written)
        return;
    const auto temporary = file.getSiblingFile (file.getFileName() + ".tmp");
    // The text is remembered only after both steps succeed, so a failed write is tried again at
    // the next tick even if nothing has changed.
    if (temporary.replaceWithText (text, false, false, "\n") && temporary.moveFileTo (file))
        written = text;
}
} // namespace tamo::gui
