#pragma once

#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Processor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tamo::test
{
/** The real editor in a window of a virtual display, driven through its window peer as the
    operating system drives it: key presses and mouse clicks. */
class ScreenEditorFixture : public ::testing::Test
{
protected:
    using Editor = plugins::hushwell::Editor;

    void SetUp() override
    {
        editor = std::make_unique<Editor> (*processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpUntil ([this] { return editor->getPeer() != nullptr && editor->isShowing(); });
        pumpMessages (200);
        processor->stateManager.undoManager.clearUndoHistory();
        editor->headerBar.refresh();
    }

    void TearDown() override { editor.reset(); }

    static bool pumpUntil (const std::function<bool()>& done, int maxMs = 3000)
    {
        for (int waited = 0; waited < maxMs && ! done(); waited += 20)
            pumpMessages (20);
        return done();
    }

    /** Gives the editor's window the keyboard focus, as the host or the window manager does; the
        window's focus event then hands it to the editor. */
    void focusWindow()
    {
        editor->getPeer()->grabFocus();
        // The focus event can wait in the X library's queue until the next traffic on the
        // connection; a repaint makes some.
        pumpUntil (
            [this]
            {
                editor->repaint();
                return editor->hasKeyboardFocus (true);
            });
        EXPECT_TRUE (editor->hasKeyboardFocus (true)) << "the window's focus did not reach the editor";
    }

    /** One key stroke through the window: key down, the key press, key up. True when the editor used it. */
    bool press (const juce::KeyPress& key)
    {
        auto* peer = editor->getPeer();
        peer->handleKeyUpOrDown (true);
        const bool used = peer->handleKeyPress (key);
        peer->handleKeyUpOrDown (false);
        pumpMessages (30);
        return used;
    }

    bool press (int keyCode, juce::ModifierKeys mods = {}) { return press (juce::KeyPress (keyCode, mods, 0)); }

    /** The time of the window's mouse events, in milliseconds: the wall clock's, or later once a
        test has let time pass on it (laterMs). It never goes back, from one test to the next
        either, as the framework counts clicks by these times. */
    static juce::int64 eventTimeMs (juce::int64 laterMs = 0)
    {
        static juce::int64 clockMs = 0;
        clockMs = juce::jmax (clockMs, juce::Time::currentTimeMillis()) + laterMs;
        return clockMs;
    }

    /** A left click at a point of the component, through the window. */
    void clickOn (juce::Component& component, juce::Point<int> at)
    {
        auto* peer = editor->getPeer();
        const auto inPeer = peer->getComponent().getLocalPoint (&component, at).toFloat();
        const auto time = eventTimeMs();
        using Source = juce::MouseInputSource;
        peer->handleMouseEvent (Source::InputSourceType::mouse, inPeer, {}, Source::defaultPressure,
                                Source::defaultOrientation, time);
        peer->handleMouseEvent (Source::InputSourceType::mouse, inPeer,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), Source::defaultPressure,
                                Source::defaultOrientation, time + 10);
        peer->handleMouseEvent (Source::InputSourceType::mouse, inPeer, {}, Source::defaultPressure,
                                Source::defaultOrientation, eventTimeMs (20));
        pumpMessages (50);
    }

    void clickOn (juce::Component& component) { clickOn (component, component.getLocalBounds().getCentre()); }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    /** Delivers pending messages, then moves parameter values into the state tree now. */
    void settle (int milliseconds = 60)
    {
        pumpMessages (milliseconds);
        processor->stateManager.apvts.copyState();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return processor->stateManager.getParameter (id); }

    gui::Knob& knob (int index) { return *editor->front.getKnobs()[static_cast<size_t> (index)]; }
    juce::Button& listenToggle() { return *editor->front.getFooterToggles()[0]; }
    gui::RoundToggle& powerSwitch() { return *editor->bottomBar.bypassToggle; }

    TempFolder folder;
    ScopedAppData appData{ folder.get() };
    std::unique_ptr<plugins::hushwell::Processor> processor = std::make_unique<plugins::hushwell::Processor>();
    std::unique_ptr<Editor> editor;
};
} // namespace tamo::test
