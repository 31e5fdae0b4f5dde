/*
 * Builds the editor's top bar: nine buttons for presets, the two A/B slots, undo and redo, help
 * and settings, plus the settings menu. Clicks act directly on the processor's preset and state
 * managers or go out through optional callbacks, and the buttons keep no state of their own.
 * refresh() reads the shown state back from the processor, driven by clicks, the preset manager's
 * change messages and a timer. A skin can supply the button rectangles and the drawing of the
 * preset buttons; without one, the bar lays out and paints itself. The processor has to outlive
 * the header, because the click handlers hold references into it.
 */
#include "gui/HeaderBar.h"

#include "gui/Links.h"
#include "gui/Typography.h"

#include <cmath>

namespace tamo::gui
{
namespace
{
// Largest difference between a parameter's current value and its stored one that still counts as
// unmodified, so that rounding does not mark a preset as changed. With 0.5 stored, 0.50005 passes
// as unchanged and 0.5002 does not.
constexpr float modifiedTolerance = 0.0001f;

/** A 16 x 16 outline icon for the settings menu's link items. */
std::unique_ptr<juce::Drawable> makeOutlineIcon (const juce::Path& path, juce::Colour colour)
{
    // The transparent fill leaves just the stroke visible, so closed shapes such as the globe's
    // ellipses appear as outlines instead of solid discs.
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (path);
    icon->setFill (juce::FillType (juce::Colours::transparentBlack));
    icon->setStrokeFill (juce::FillType (colour));
    icon->setStrokeType (juce::PathStrokeType (1.2f));
    return icon;
}

// Starts a sub-path of its own for each line; a bare lineTo would draw a connecting stroke from
// wherever the previous shape ended.
void addLine (juce::Path& path, float x1, float y1, float x2, float y2)
{
    path.startNewSubPath (x1, y1);
    path.lineTo (x2, y2);
}

juce::Path globePath()
{
    juce::Path path;
    path.addEllipse (1.0f, 1.0f, 14.0f, 14.0f);
    path.addEllipse (5.0f, 1.0f, 6.0f, 14.0f);
    addLine (path, 1.5f, 8.0f, 14.5f, 8.0f);
    addLine (path, 2.6f, 4.5f, 13.4f, 4.5f);
    addLine (path, 2.6f, 11.5f, 13.4f, 11.5f);
    return path;
}

// The flap is one open line from near the upper left corner down to the middle at (8, 9) and up to
// the right, so the stroke does not close it along the top edge.
juce::Path envelopePath()
{
    juce::Path path;
    path.addRoundedRectangle (1.0f, 3.0f, 14.0f, 10.0f, 1.5f);
    path.startNewSubPath (1.5f, 3.8f);
    path.lineTo (8.0f, 9.0f);
    path.lineTo (14.5f, 3.8f);
    return path;
}
} // namespace

//==============================================================================
HeaderBar::IconButton::IconButton (const juce::String& name, int kindToUse, const Theme* themeToUse)
    : juce::Button (name)
    , kind (kindToUse)
    , theme (themeToUse)
{
    // The key listener is one shared instance that the button does not own; the destructor removes
    // it again, so the two calls have to stay paired.
    makeKeyboardFocusable (*this);
    addKeyListener (&ButtonKeys::instance());
}

HeaderBar::IconButton::~IconButton() { removeKeyListener (&ButtonKeys::instance()); }

std::unique_ptr<juce::AccessibilityHandler> HeaderBar::IconButton::createAccessibilityHandler()
{
    // A screen reader's press goes through triggerClick, so it ends in the same onClick as a mouse
    // click. JUCE posts that click as a message, so the handler runs slightly later and not inside
    // this call.
    auto actions =
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { triggerClick(); });
    if (kind != help)
        return std::make_unique<ControlAccessibilityHandler> (*this, juce::AccessibilityRole::button, getName(),
                                                              std::move (actions));

    // Help alone is presented as a toggle, because it has an on and off state to announce. The
    // state callback reads getToggleState() at each query, so whoever switches help on or off must
    // keep the button's toggle state in step.
    actions.addAction (juce::AccessibilityActionType::toggle, [this] { triggerClick(); });
    return std::make_unique<ControlAccessibilityHandler> (*this, juce::AccessibilityRole::toggleButton, getName(),
                                                          std::move (actions), juce::AccessibilityHandler::Interfaces{},
                                                          [this] (juce::AccessibleState state)
                                                          {
                                                              state = state.withCheckable();
                                                              return getToggleState() ? state.withChecked() : state;
                                                          });
}

// A skin-drawn button paints nothing itself but keeps its bounds, clicks, focus and accessibility;
// the picture has to come from what lies behind it.
void HeaderBar::IconButton::setSkinDrawn (bool shouldBeSkinDrawn)
{
    if (skinDrawn == shouldBeSkinDrawn)
        return;
    skinDrawn = shouldBeSkinDrawn;
    repaint();
}

void HeaderBar::IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (skinDrawn || theme == nullptr)
        return;

    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    if (highlighted || down)
    {
        // Pressed shows the full soft fill, and merely hovered 70 % of it.
        g.setColour (theme->fillSoft.withMultipliedAlpha (down ? 1.0f : 0.7f));
        g.fillRoundedRectangle (area, theme->radiusSmall);
    }

    auto colour = theme->text;
    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.35f);
    g.setColour (colour);

    // The icon box stays 14 x 14 whatever the button's size. In a 28 pixel button it runs from 7
    // to 21 on both axes, with the centre at 14.
    const auto box = area.withSizeKeepingCentre (14.0f, 14.0f);
    const float cx = box.getCentreX();
    const float cy = box.getCentreY();
    const juce::PathStrokeType stroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    switch (kind)
    {
        case undo:
        case redo:
        {
            // A hook arrow; redo is its mirror image.
            juce::Path arrow;
            // In that 28 pixel button the shaft starts at (9, 12), runs right to x = 16, bends
            // through (21, 16.5) and returns along y = 20 to x = 12. The second sub-path is the
            // head, with its tip on the shaft's start at (9, 12).
            arrow.startNewSubPath (box.getX() + 2.0f, cy - 2.0f);
            arrow.lineTo (box.getRight() - 5.0f, cy - 2.0f);
            arrow.quadraticTo (box.getRight(), cy - 2.0f, box.getRight(), cy + 2.5f);
            arrow.quadraticTo (box.getRight(), cy + 6.0f, box.getRight() - 5.0f, cy + 6.0f);
            arrow.lineTo (cx - 2.0f, cy + 6.0f);
            arrow.startNewSubPath (box.getX() + 5.5f, cy - 5.5f);
            arrow.lineTo (box.getX() + 2.0f, cy - 2.0f);
            arrow.lineTo (box.getX() + 5.5f, cy + 1.5f);
            // Scaling x by -1 about the centre keeps the arrow inside the same box: the tip at x =
            // 9 moves to x = 19.
            if (kind == redo)
                arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, cx, cy));
            g.strokePath (arrow, stroke);
            break;
        }
        case help:
        {
            g.drawEllipse (box, 1.3f);
            g.setFont (makeFont (11.0f));
            g.drawText ("?", box, juce::Justification::centred, false);
            break;
        }
        default:
        {
            // Three sliders: the settings.
            for (int i = 0; i < 3; ++i)
            {
                // The rows lie at 2.5, 7 and 11.5 in the 14 pixel box, evenly around its middle.
                // The centre row's knob sits at 9.5 and the others at 4, which makes the lines
                // read as sliders.
                const float y = box.getY() + 2.5f + 4.5f * static_cast<float> (i);
                g.drawLine (box.getX(), y, box.getRight(), y, 1.2f);
                const float knobX = box.getX() + (i == 1 ? 9.5f : 4.0f);
                g.fillEllipse (knobX - 2.0f, y - 2.0f, 4.0f, 4.0f);
            }
            break;
        }
    }
}

//==============================================================================
HeaderBar::PresetLookAndFeel::PresetLookAndFeel (const Theme& themeToUse, HeaderBar& ownerToUse)
    : LookAndFeel (themeToUse)
    , owner (ownerToUse)
{
}

void HeaderBar::PresetLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                         const juce::Colour& backgroundColour, bool isHighlighted,
                                                         bool isDown)
{
    // The skin is looked up through the owner at each paint, so replacing it needs a repaint but
    // no new look-and-feel. With no skin set, the base class draws the button.
    auto* skin = owner.presetSkin;
    if (skin == nullptr)
    {
        LookAndFeel::drawButtonBackground (g, button, backgroundColour, isHighlighted, isDown);
        return;
    }

    const auto bounds = button.getLocalBounds().toFloat();
    // Buttons are told apart by address. The direction is -1 for previous and +1 for next, and any
    // button that is neither arrow gets the box background.
    if (&button == &owner.prevButton)
        skin->drawArrowBackground (g, bounds, -1, isDown, isHighlighted);
    else if (&button == &owner.nextButton)
        skin->drawArrowBackground (g, bounds, +1, isDown, isHighlighted);
    else
        skin->drawBoxBackground (g, bounds, isDown, isHighlighted);
}

void HeaderBar::PresetLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted,
                                                   bool isDown)
{
    auto* skin = owner.presetSkin;
    if (skin == nullptr)
    {
        LookAndFeel::drawButtonText (g, button, isHighlighted, isDown);
        return;
    }

    const bool isArrow = &button == &owner.prevButton || &button == &owner.nextButton;
    if (skin->drawArrowText (g, button, isHighlighted) && isArrow)
        return;

    // The skin may draw the preset name itself and return true. On false, the plain centred text
    // below is drawn instead, in the skin's colour.
    const auto bounds = button.getLocalBounds().toFloat();
    if (&button == &owner.presetBox && skin->drawPresetName (g, bounds, button.getButtonText(), button.isEnabled()))
        return;

    auto colour = skin->textColour();
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    // A text height of zero or less means the skin has no size of its own, and the look-and-feel's
    // usual font for that button height applies.
    g.setFont (skin->textHeight() > 0.0f ? makeFont (skin->textHeight())
                                         : getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
HeaderBar::HeaderBar (core::ProcessorBase& processorToUse, const Theme& themeToUse)
    : openLink (links::openInDefaultHandler)
    , processor (processorToUse)
    , theme (themeToUse)
{
    prevButton.setButtonText ("<");
    nextButton.setButtonText (">");
    slotAButton.setButtonText ("a");
    slotBButton.setButtonText ("b");

    // Stable names for programs that find the controls (ControlMap), whatever the language.
    for (auto [button, id] :
         std::initializer_list<std::pair<juce::Component*, const char*>>{ { &prevButton, "preset-previous" },
                                                                          { &nextButton, "preset-next" },
                                                                          { &presetBox, "preset" },
                                                                          { &slotAButton, "slot-a" },
                                                                          { &slotBButton, "slot-b" },
                                                                          { &undoButton, "undo" },
                                                                          { &redoButton, "redo" },
                                                                          { &helpButton, "help" },
                                                                          { &settingsButton, "settings" } })
        button->setComponentID (id);

    auto& presets = processor.presetManager;
    auto& state = processor.stateManager;

    // The arrows do not call refresh() themselves; the new name reaches the preset box through the
    // change listener or, at the latest, the next timer tick.
    prevButton.onClick = [&presets] { presets.stepPreset (-1); };
    nextButton.onClick = [&presets] { presets.stepPreset (+1); };
    presetBox.onClick = [this]
    {
        if (onPresetBoxClicked)
            onPresetBoxClicked();
    };
    slotAButton.onClick = [this, &state]
    {
        // toggleAB() switches to the other slot whichever is current, so the check is what makes
        // this button mean "go to a". Without it, clicking a while a is active would switch to b.
        if (state.getCurrentSlot() != 0)
            state.toggleAB();
        refresh();
    };
    slotBButton.onClick = [this, &state]
    {
        if (state.getCurrentSlot() != 1)
            state.toggleAB();
        refresh();
    };
    undoButton.onClick = [this, &state]
    {
        state.undoManager.undo();
        refresh();
    };
    redoButton.onClick = [this, &state]
    {
        state.undoManager.redo();
        refresh();
    };
    helpButton.onClick = [this]
    {
        // The callbacks are optional, and calling an empty std::function would throw, hence the
        // test.
        if (onHelpClicked)
            onHelpClicked();
    };
    settingsButton.onClick = [this] { showSettingsMenu(); };
    presetBox.valueText = [this] { return presetBox.getButtonText(); };
    keepClicksFromFocusing (*this);

    for (auto* button :
         std::initializer_list<juce::Button*>{ &prevButton, &nextButton, &presetBox, &slotAButton, &slotBButton,
                                               &undoButton, &redoButton, &helpButton, &settingsButton })
        addAndMakeVisible (button);

    presets.addChangeListener (this);

    // Fills in the name, slots and history buttons at once, so the bar does not show blank values
    // until the first timer tick.
    refresh();
    startTimer (refreshIntervalMs);
}

HeaderBar::~HeaderBar()
{
    // The timer and the change listener go first, so that neither can call refresh() on a header
    // that is being taken apart.
    stopTimer();
    processor.presetManager.removeChangeListener (this);

    // An open menu's items point at this header: take it down with the header.
    if (settingsMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // The buttons are members and outlive this destructor's body, while the look-and-feels are
    // reset in it. JUCE expects no component to still use a LookAndFeel when it is deleted, so the
    // buttons let go first.
    for (auto* button :
         std::initializer_list<juce::Button*>{ &prevButton, &nextButton, &presetBox, &slotAButton, &slotBButton,
                                               &undoButton, &redoButton, &helpButton, &settingsButton })
        button->setLookAndFeel (nullptr);

    skinButtonLookAndFeel.reset();
    presetLookAndFeel.reset();
}

// Brings all changing parts of the bar in line with the processor. It runs on every timer tick as
// well as after clicks, so it must stay cheap and give the same result when nothing has changed.
void HeaderBar::refresh()
{
    auto& presets = processor.presetManager;
    auto name = presets.currentPresetName;
    if (name.isEmpty())
        name = "default";

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        // Compares the live value with the one in the preset's snapshot; parameters without an
        // entry there are ignored. The first difference settles it, so the loop stops and a preset
        // "Lead" shows as "lead *". The star goes onto a local copy of the name, not into the
        // preset manager.
        const auto stored = presets.snapshot.find (ranged->getParameterID());
        if (stored != presets.snapshot.end() && std::abs (ranged->getValue() - stored->second) > modifiedTolerance)
        {
            name << " *";
            break;
        }
    }

    presetBox.setButtonText (name.toLowerCase());

    const int slot = processor.stateManager.getCurrentSlot();
    // Without a notification, setting the state does not count as a click; otherwise it would run
    // the slot's onClick, which calls refresh() again.
    slotAButton.setToggleState (slot == 0, juce::dontSendNotification);
    slotBButton.setToggleState (slot == 1, juce::dontSendNotification);

    auto& undoManager = processor.stateManager.undoManager;
    const bool canUndo = undoManager.canUndo();
    const bool canRedo = undoManager.canRedo();

    // A focused button about to be disabled hands the keyboard on, instead of leaving the editor
    // with nothing focused: after the last undo step to redo, after the last redo to undo.
    if (canUndo)
        undoButton.setEnabled (true);
    if (canRedo)
        redoButton.setEnabled (true);
    // Focus can go only to an enabled button, so the enabling above has to come before this and
    // the disabling after it. After the last undo step, redo is enabled, takes the focus, and then
    // undo is disabled. With neither step available, help takes the focus.
    if (undoButton.hasKeyboardFocus (false) && ! canUndo)
        (canRedo ? static_cast<juce::Component&> (redoButton) : helpButton).grabKeyboardFocus();
    if (redoButton.hasKeyboardFocus (false) && ! canRedo)
        (canUndo ? static_cast<juce::Component&> (undoButton) : helpButton).grabKeyboardFocus();

    undoButton.setEnabled (canUndo);
    redoButton.setEnabled (canRedo);
}

void HeaderBar::setSkinLayout (const SkinRects& rects)
{
    // From here on resized() uses these rectangles and paint() leaves out the bar's background.
    // resized() is called directly because the header's own bounds have not changed, so JUCE would
    // not call it.
    skinRects = rects;
    skinLayout = true;
    resized();
    repaint();
}

void HeaderBar::setSkinLayout (juce::Rectangle<int> prev, juce::Rectangle<int> next,
                               juce::Rectangle<int> presetBoxBounds, juce::Rectangle<int> slotA,
                               juce::Rectangle<int> slotB, juce::Rectangle<int> undo, juce::Rectangle<int> redo,
                               juce::Rectangle<int> help, juce::Rectangle<int> settings)
{
    // The order has to match both SkinRects and the button array in resized(), as rectangles are
    // assigned to buttons purely by position.
    setSkinLayout (SkinRects{ prev, next, presetBoxBounds, slotA, slotB, undo, redo, help, settings });
}

void HeaderBar::setPresetSkin (PresetSkin* skin)
{
    // Kept as a plain pointer and not deleted here, so the skin must stay alive until it is
    // replaced or cleared with null.
    presetSkin = skin;
    if (skin != nullptr && presetLookAndFeel == nullptr)
        presetLookAndFeel = std::make_unique<PresetLookAndFeel> (theme, *this);

    // The look-and-feel is created once and kept. Going from one skin to another therefore leaves
    // the buttons' look-and-feel as it is and just repaints, while null returns the three preset
    // buttons to the inherited look.
    juce::LookAndFeel* wanted = skin != nullptr ? presetLookAndFeel.get() : nullptr;
    if (presetButtonsLookAndFeel != wanted)
    {
        presetButtonsLookAndFeel = wanted;
        for (auto* button : { &prevButton, &nextButton, &presetBox })
            button->setLookAndFeel (wanted);
    }

    repaint();
}

void HeaderBar::resized()
{
    // The order is a contract: index i belongs to skinRects[i], and slotARect, undoRect and the
    // other index constants pick from this array too.
    juce::Button* buttons[] = { &prevButton, &nextButton, &presetBox,  &slotAButton,   &slotBButton,
                                &undoButton, &redoButton, &helpButton, &settingsButton };

    if (skinLayout)
    {
        for (int i = 0; i < numSkinRects; ++i)
            buttons[i]->setBounds (skinRects[static_cast<size_t> (i)]);
        for (auto* button : { buttons[slotARect], buttons[slotBRect], buttons[undoRect], buttons[redoRect] })
            button->setVisible (true);
        return;
    }

    // Without a skin: the preset group on the left, the slots and history in the middle, help and
    // settings on the right, all vertically centred.
    const int h = getHeight();
    // Buttons are at most 28 pixels square and leave 8 pixels above and below in a lower bar. A
    // height of 56 gives side 28 and top 14, a height of 30 gives 14 and 8, and 16 or less gives
    // an empty square, never a negative size.
    const int side = juce::jmin (28, juce::jmax (0, h - 16));
    const int top = (h - side) / 2;
    // Each position builds on the one before, so the order matters. At side 28 the preset box
    // spans 46 to 236, next starts at 240 and redo ends at 424.
    prevButton.setBounds (14, top, side, side);
    presetBox.setBounds (14 + side + 4, top, 190, side);
    nextButton.setBounds (presetBox.getRight() + 4, top, side, side);
    slotAButton.setBounds (nextButton.getRight() + 18, top, side, side);
    slotBButton.setBounds (slotAButton.getRight() + 4, top, side, side);
    undoButton.setBounds (slotBButton.getRight() + 18, top, side, side);
    redoButton.setBounds (undoButton.getRight() + 4, top, side, side);
    // Placed from the right edge, settings first because help is measured from it. At side 28 and
    // width 900, settings starts at 858 and help at 826; help clears the end of redo from a width
    // of 498 up.
    settingsButton.setBounds (getWidth() - 14 - side, top, side, side);
    helpButton.setBounds (settingsButton.getX() - 4 - side, top, side, side);
}

void HeaderBar::paint (juce::Graphics& g)
{
    // With a skin layout the bar stays transparent, so the background painted behind it shows
    // through.
    if (skinLayout)
        return;

    g.fillAll (theme.barBackground);
    g.setColour (theme.line);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

std::unique_ptr<juce::AccessibilityHandler> HeaderBar::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

// Polling also catches parameter, slot and history changes made outside this header, without
// relying on a message for them.
void HeaderBar::onTimer() { refresh(); }

//==============================================================================
juce::PopupMenu HeaderBar::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // The menu is shown asynchronously and its items may be chosen later, so they hold a
    // SafePointer, which turns null if the header is deleted, instead of a bare this.
    const juce::Component::SafePointer<HeaderBar> safeThis (this);
    const auto separator = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const juce::String format (processor.formatName);
    menu.addSectionHeader (processor.info.name.toLowerCase() + separator + "v" + processor.info.version + separator
                           + format.toLowerCase());

    // The language section appears only when someone handles the choice.
    if (onLanguageChosen)
    {
        menu.addSeparator();
        menu.addSectionHeader (i18n::translate (language, "language"));
        // The last letter of the Turkish name is escaped as well, because a hex escape takes in
        // every hex digit that follows: a plain e would be read as part of the escape before it.
        const std::pair<const char*, i18n::Lang> languages[] = { { "english", i18n::Lang::english },
                                                                 { "deutsch", i18n::Lang::deutsch },
                                                                 { "t\xc3\xbcrk\xc3\xa7\x65", i18n::Lang::turkish } };
        for (const auto& [text, lang] : languages)
            menu.addItem (juce::String::fromUTF8 (text), true, language == lang,
                          [safeThis, chosen = lang]
                          {
                              if (safeThis != nullptr && safeThis->onLanguageChosen)
                                  safeThis->onLanguageChosen (chosen);
                          });
    }

    menu.addSeparator();
    menu.addSectionHeader (i18n::translate (language, "window size"));
    const float scale = processor.stateManager.editorScale.load();
    for (const int percent : { 100, 125, 150, 200 })
    {
        const float factor = static_cast<float> (percent) / 100.0f;
        // The tick allows for window sizes that miss the exact factor: a scale of 1.27 ticks 125
        // %, while 1.1 ticks nothing. The factors are at least 0.25 apart, so no two items can be
        // ticked at once.
        menu.addItem (juce::String (percent) + " %", true, std::abs (scale - factor) < 0.04f,
                      [safeThis, factor]
                      {
                          if (safeThis != nullptr && safeThis->onScaleChosen)
                              safeThis->onScaleChosen (factor);
                      });
    }

    menu.addSeparator();
    menu.addSectionHeader (i18n::translate (language, "info"));

    const int latency = processor.getLatencySamples();
    const double sampleRate = processor.getSampleRate();
    auto latencyText = i18n::translate (language, "latency") + ": " + juce::String (latency) + " "
                       + i18n::translate (language, "samples");
    // The rate can still be zero before the host has prepared the plug-in; the milliseconds are
    // then left out instead of dividing by zero. For example, 480 samples at 48000 Hz show as
    // 10.00 ms.
    if (sampleRate > 0.0)
        latencyText << "  (" << juce::String (static_cast<double> (latency) * 1000.0 / sampleRate, 2) << " ms)";
    // Disabled and without an action: the line is there to be read, not chosen.
    menu.addItem (latencyText, false, false, nullptr);

    juce::PopupMenu::Item web (links::webAddressText (processor.info.website));
    web.setImage (makeOutlineIcon (globePath(), theme.text));
    web.setAction (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->openWebPage();
        });
    menu.addItem (std::move (web));

    juce::PopupMenu::Item mail (i18n::translate (language, "support") + ": " + processor.info.supportEmail);
    mail.setImage (makeOutlineIcon (envelopePath(), theme.text));
    mail.setAction (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->openSupportMail();
        });
    menu.addItem (std::move (mail));

    return menu;
}

void HeaderBar::showSettingsMenu()
{
    auto menu = buildSettingsMenu();
    // Tells the destructor that a menu is up and must be dismissed. showMenuAsync returns at once,
    // so the flag is cleared in the callback, which also runs when the menu closes without a
    // choice.
    settingsMenuOpen = true;
    const juce::Component::SafePointer<HeaderBar> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton).withMinimumWidth (200),
                        [safeThis] (int)
                        {
                            if (safeThis != nullptr)
                                safeThis->settingsMenuOpen = false;
                        });
}

void HeaderBar::openWebPage()
{
    // The constructor sets openLink to the system's default handler; it can be replaced, and an
    // empty one makes both link items do nothing.
    if (openLink)
        openLink (links::webPage (processor.info.website));
}

void HeaderBar::openSupportMail()
{
    if (openLink)
        openLink (links::mailTo (processor.info.supportEmail));
}
} // namespace tamo::gui
