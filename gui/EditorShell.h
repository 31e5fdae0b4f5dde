#pragma once

#include "core/ProcessExit.h"

#include "core/ProcessorBase.h"
#include "gui/BottomBar.h"
#include "gui/ControlMap.h"
#include "gui/HeaderBar.h"
#include "gui/I18n.h"
#include "gui/LookAndFeel.h"
#include "gui/PresetPanel.h"
#include "gui/Theme.h"
#include "gui/TooltipLayer.h"
#include "gui/Typography.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamo::gui
{
/** The base of the plug-in's editor window: header, body, footer, preset panel, tooltips, a
    scrim while bypassed and a resize corner, all laid out once at the base size inside one
    root component that a transform scales to the window. Keeps the window scale and the UI
    language in small per-user files. */
class EditorShell : public juce::AudioProcessorEditor, private juce::FocusChangeListener
{
public:
    /** A container the screen reader looks through: its children are the elements. */
    class Group : public juce::Component
    {
    public:
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    };

    /** The order in which the keyboard (Tab, Shift+Tab) and a screen reader meet the editor's
        elements: level by level, by explicit order, then top to bottom and left to right. The
        keyboard's order keeps only what can take the focus now; a screen reader's also keeps
        disabled controls, which then say so. */
    class Order : public juce::ComponentTraverser
    {
    public:
        explicit Order (bool forKeyboard);

        juce::Component* getDefaultComponent (juce::Component* parent) override;
        juce::Component* getNextComponent (juce::Component* current) override;
        juce::Component* getPreviousComponent (juce::Component* current) override;
        std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

    private:
        juce::Component* step (juce::Component* current, int direction);
        bool forKeyboard;
    };

    /** The ring around the control that has the keyboard focus, drawn over the panel while the
        focus came from the keyboard. */
    class FocusRing : public juce::Component
    {
    public:
        FocusRing();

        /** Shows the ring around target (in the coordinates of this ring's parent), or hides it with null. */
        void showAround (juce::Component* target);
        juce::Component* getTarget() const noexcept { return target.getComponent(); }

        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        const Theme* theme = nullptr;

    private:
        juce::Component::SafePointer<juce::Component> target;
        bool round = false;
    };

    /** A skin that paints the complete editor background. Installed faces are not owned. */
    class Face
    {
    public:
        virtual ~Face() = default;

        /** bounds is the editor's local bounds in logical pixels. */
        virtual void paintFace (juce::Graphics& g, juce::Rectangle<int> bounds) = 0;
    };

    /** Dims what lies below it while the plug-in is bypassed; lets every click through. */
    class Scrim : public juce::Component
    {
    public:
        using juce::Component::setColour;

        /** An own colour; fully transparent means the theme's scrim colour. */
        void setColour (juce::Colour newColour);
        juce::Colour getColour() const noexcept { return colour; }

        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        const Theme* theme = nullptr;
        juce::Colour colour{ 0x00000000 };
    };

    /** The resize handle in the window's bottom-right corner, outside the scaled content. */
    class Corner : public juce::ResizableCornerComponent
    {
    public:
        Corner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer);

        void setGripVisible (bool shouldBeVisible);
        bool isGripVisible() const noexcept { return gripVisible; }

        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        const Theme* theme = nullptr;
        bool gripVisible = true;
    };

    /** Tells the freeze watchdog that the message thread is alive. */
    class UiBeatTimer : public core::ExitSafeTimer
    {
    public:
        void onTimer() override;
    };

    /** Calls back once, after the last restart has been quiet for the interval. */
    class DebounceTimer : public core::ExitSafeTimer
    {
    public:
        void onTimer() override;

        std::function<void()> callback;
    };

    EditorShell (core::ProcessorBase& processor, Theme theme, int baseWidth, int baseHeight);
    ~EditorShell() override;

    /** Installs a face, or removes it with null. */
    void setFace (Face* newFace);
    Face* getFace() const noexcept { return face; }

    /** Switches and stores the UI language. */
    void setLanguage (i18n::Lang lang);
    i18n::Lang getLanguage() const noexcept { return language; }

    /** The per-user settings files. */
    juce::File languageFile() const;
    juce::File scaleFile() const;

    /** Writes the current scale into the scale file. */
    void saveScale();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Tab and Shift+Tab move the focus through the controls, around at the ends; every other
        key is left to the host. */
    bool keyPressed (const juce::KeyPress&) override;
    /** Any key shows the focus ring again; a mouse click hides it. */
    bool keyStateChanged (bool isKeyDown) override;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Moves the keyboard focus to the next (or previous) control, around at the ends; inside the
        open preset panel, through the panel's own controls. */
    void moveFocus (bool forwards);

    /** The controls Tab reaches now, in their order. */
    std::vector<juce::Component*> keyboardOrder();

    /** True while the focus ring is shown for keyboard focus. */
    bool isKeyboardFocusVisible() const noexcept { return keyboardFocusVisible; }

    /** True in hosts that keep a resizable view's window at least as large as the view was when the
        window opened (Ardour with the VST3): there the view opens at the smallest size and takes its
        own as soon as it is on the screen, so that a smaller size chosen later can shrink it. */
    bool opensAtTheSmallestSizeFirst() const;

    static constexpr int scaleSaveDelayMs = 600;
    static constexpr int openingSizeCheckMs = 20;
    static constexpr int uiBeatIntervalMs = 500;

    core::ProcessorBase& processor;
    Theme theme;
    juce::SharedResourcePointer<TypefaceCache> typefaces;
    LookAndFeel lookAndFeel;
    const int baseWidth;
    const int baseHeight;
    const int headerHeight = 56;
    const int footerHeight = 44;
    bool constructing = false;
    UiBeatTimer uiBeatTimer;
    DebounceTimer scaleSaveTimer;
    DebounceTimer openingSizeTimer;
    float pendingScale = 0.0f; // the scale to take once on the screen, while opened at the smallest
    Group content;
    Group body;
    Scrim scrim;
    HeaderBar headerBar;
    BottomBar bottomBar;
    PresetPanel presetPanel;
    TooltipLayer tooltipLayer;
    FocusRing focusRing;
    i18n::Lang language = i18n::Lang::english;
    Face* face = nullptr;
    std::unique_ptr<Corner> corner;
    std::unique_ptr<juce::ParameterAttachment> bypassAttachment;
    std::unique_ptr<ControlMap> controlMap;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void setKeyboardFocusVisible (bool shouldBeVisible);
    void updateFocusRing();

    bool keyboardFocusVisible = false;

    i18n::Lang loadLanguage() const;
    float initialScale() const;
    void layoutScrim();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorShell)
};
} // namespace tamo::gui
