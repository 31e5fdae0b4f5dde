#pragma once

#include "core/ProcessExit.h"

#include "gui/DropShadow.h"
#include "gui/I18n.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::gui
{
/** The editor's own tooltips: a small rounded box floating over the editor's content.

    Controls publish a German tooltip key in their component property "tamoTooltip"; the
    owner forwards the mouse entering, leaving and pressing on components, and the layer
    translates, waits, places and shows the text. */
class TooltipLayer : public juce::Component, private core::ExitSafeTimer
{
public:
    explicit TooltipLayer (const Theme& theme);

    /** The mouse entered a component: its tooltip, or its parent's, shows after 350 ms (at once
        in help mode or while a tooltip is visible); a component without one hides the layer. */
    void componentEntered (juce::Component& component);

    /** The mouse left a component or a button was pressed: hide after 120 ms. */
    void componentLeftOrPressed();

    /** Lays out, places and shows the waiting text now. */
    void show();

    bool isHelpMode() const noexcept { return helpMode; }

    /** Help mode shows tooltips without delay; switching it off hides the layer at once. */
    void setHelpMode (bool shouldBeOn);

    void setLanguage (i18n::Lang newLanguage) noexcept { language = newLanguage; }
    i18n::Lang getLanguage() const noexcept { return language; }

    const juce::String& getShownText() const noexcept { return shownText; }
    int getLineCount() const noexcept { return lines; }

    /** The box size for a text of the given width in the tooltip font. */
    static juce::Point<int> boxSizeForTextWidth (int textWidth, int& lineCount);

    /** The tooltip font. */
    static juce::Font tooltipFont();

    /** The tooltip key a component shows: its own property, else its parent's (one level). */
    static juce::String findTooltipKey (const juce::Component& component);

    void paint (juce::Graphics&) override;
    /** Ignored by screen readers: they read each control's tooltip as its help text. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void moved() override;
    void resized() override;

    /** How long a tooltip waits before it shows and before it hides, and how often it looks again
        while a mouse button is held; tests shorten them. */
    struct Delays
    {
        int showMs = 350;
        int hideMs = 120;
        int heldButtonRetryMs = 200;
    };
    Delays delays;

private:
    /** Draws the box's shadow from just behind the layer, as the layer's sibling, so that the
        shadow can reach beyond the layer's own bounds instead of being cut at them. */
    class ShadowCaster : public juce::Component
    {
    public:
        explicit ShadowCaster (DropShadow& shadowToDraw);
        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        DropShadow& shadow;
        juce::Path box;
    };

    void onTimer() override;
    void hideAfterDelay();
    juce::Path boxPath() const;
    void updateShadowCaster();

    Theme theme;
    DropShadow shadow;
    ShadowCaster shadowCaster{ shadow };
    juce::Component::SafePointer<juce::Component> target;
    juce::String text;
    juce::String shownText;
    int lines = 1;
    bool pendingHide = false;
    bool helpMode = false;
    i18n::Lang language = i18n::Lang::english;
};
} // namespace tamo::gui
