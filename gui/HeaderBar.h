#pragma once

#include "core/ProcessExit.h"

#include "core/ProcessorBase.h"
#include "gui/Accessibility.h"
#include "gui/I18n.h"
#include "gui/LookAndFeel.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace tamo::gui
{
/** The strip across the editor's top: previous/next preset, the preset box, A/B, undo, redo,
    help and settings. Keeps what it shows current from the preset manager's change messages
    and a 600 ms poll; a skin supplies the button rectangles and draws the buttons itself. */
class HeaderBar : public juce::Component, public juce::ChangeListener, public core::ExitSafeTimer
{
public:
    /** A skin's painter for the preset box and the arrow buttons. The defaults draw nothing. */
    class PresetSkin
    {
    public:
        virtual ~PresetSkin() = default;

        virtual void drawBoxBackground (juce::Graphics&, juce::Rectangle<float> /*bounds*/, bool /*down*/,
                                        bool /*highlighted*/)
        {
        }

        /** direction is -1 for previous and +1 for next. */
        virtual void drawArrowBackground (juce::Graphics&, juce::Rectangle<float> /*bounds*/, int /*direction*/,
                                          bool /*down*/, bool /*highlighted*/)
        {
        }

        /** True when the skin has taken care of the arrow glyph. */
        virtual bool drawArrowText (juce::Graphics&, juce::TextButton&, bool /*highlighted*/) { return true; }

        virtual juce::Colour textColour() { return juce::Colours::transparentBlack; }
        virtual float textHeight() { return 0.0f; }

        /** True when the name has been drawn. */
        virtual bool drawPresetName (juce::Graphics&, juce::Rectangle<float> /*bounds*/, const juce::String& /*text*/,
                                     bool /*enabled*/)
        {
            return false;
        }
    };

    /** Undo, redo, help or settings: a small drawn icon, or nothing when the skin draws it. */
    class IconButton : public juce::Button
    {
    public:
        enum Kind
        {
            undo = 0,
            redo = 1,
            help = 2,
            settings = 3
        };

        IconButton (const juce::String& name, int kind, const Theme* theme);
        ~IconButton() override;

        void setSkinDrawn (bool shouldBeSkinDrawn);
        bool isSkinDrawn() const noexcept { return skinDrawn; }

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        /** A button titled by its name; help is a toggle that reads its state. */
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        const int kind;
        const Theme* theme = nullptr;
        bool skinDrawn = false;
    };

    /** Hands the preset box and the arrows to the installed PresetSkin. */
    class PresetLookAndFeel : public LookAndFeel
    {
    public:
        PresetLookAndFeel (const Theme& theme, HeaderBar& owner);

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isHighlighted, bool isDown) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

        HeaderBar& owner;
    };

    /** Order of skinRects and of the buttons as children. */
    enum SkinRect
    {
        prevRect = 0,
        nextRect,
        presetBoxRect,
        slotARect,
        slotBRect,
        undoRect,
        redoRect,
        helpRect,
        settingsRect,
        numSkinRects
    };

    using SkinRects = std::array<juce::Rectangle<int>, numSkinRects>;

    HeaderBar (core::ProcessorBase& processor, const Theme& theme);
    ~HeaderBar() override;

    /** Shows the current preset name (with " *" when modified), the A/B slot and undo/redo states. */
    void refresh();

    /** The skin's nine button rectangles in header coordinates: prev, next, preset box, a, b,
        undo, redo, help, settings. */
    void setSkinLayout (const SkinRects& rects);
    void setSkinLayout (juce::Rectangle<int> prev, juce::Rectangle<int> next, juce::Rectangle<int> presetBoxBounds,
                        juce::Rectangle<int> slotA, juce::Rectangle<int> slotB, juce::Rectangle<int> undo,
                        juce::Rectangle<int> redo, juce::Rectangle<int> help, juce::Rectangle<int> settings);

    /** Installs the skin's preset painter, or removes it with null; not owned. */
    void setPresetSkin (PresetSkin* skin);
    PresetSkin* getPresetSkin() const noexcept { return presetSkin; }

    void setLanguage (i18n::Lang newLanguage) noexcept { language = newLanguage; }
    i18n::Lang getLanguage() const noexcept { return language; }

    /** The settings menu as the settings button shows it, built fresh. */
    juce::PopupMenu buildSettingsMenu();

    /** True while this header's settings menu is on screen. */
    bool isSettingsMenuOpen() const noexcept { return settingsMenuOpen; }

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void onTimer() override;

    static constexpr int refreshIntervalMs = 600;

    std::function<void()> onPresetBoxClicked;
    std::function<void()> onHelpClicked;
    std::function<void (float)> onScaleChosen;
    std::function<void (i18n::Lang)> onLanguageChosen;

    /** Opens a web or mail link with the system's default handler; replaceable (tests never launch one). */
    std::function<bool (const juce::URL&)> openLink;

    core::ProcessorBase& processor;
    Theme theme;
    i18n::Lang language = i18n::Lang::english;
    PresetSkin* presetSkin = nullptr;
    AccessibleTextButton prevButton{ "previous preset" };
    AccessibleTextButton nextButton{ "next preset" };
    AccessibleTextButton presetBox{ "preset" };
    AccessibleTextButton slotAButton{ "slot A", juce::AccessibilityRole::radioButton };
    AccessibleTextButton slotBButton{ "slot B", juce::AccessibilityRole::radioButton };
    IconButton undoButton{ "undo", IconButton::undo, &theme };
    IconButton redoButton{ "redo", IconButton::redo, &theme };
    IconButton helpButton{ "help", IconButton::help, &theme };
    IconButton settingsButton{ "settings", IconButton::settings, &theme };
    std::unique_ptr<PresetLookAndFeel> presetLookAndFeel;
    SkinRects skinRects;
    bool skinLayout = false;
    std::unique_ptr<juce::LookAndFeel> skinButtonLookAndFeel;

private:
    void showSettingsMenu();
    void openWebPage();
    void openSupportMail();

    bool settingsMenuOpen = false;
    juce::LookAndFeel* presetButtonsLookAndFeel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace tamo::gui
