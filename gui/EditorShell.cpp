#include "gui/EditorShell.h"

#include "core/Diagnostics.h"
#include "core/Platform.h"
#include "gui/Accessibility.h"
#include "gui/Knob.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace tamo::gui
{
namespace
{
constexpr float minScale = 0.75f;
constexpr float maxScale = 2.0f;
constexpr int cornerSize = 16;
constexpr int cornerInset = 18;
// Settings files are a few bytes; anything larger is not ours.
constexpr std::size_t maxSettingsFileBytes = 256;

juce::String readSettingsFile (const juce::File& file)
{
    std::string text;
    if (! core::platform::readRegularFile (file.getFullPathName().toStdString(), maxSettingsFileBytes, text))
        return {};
    // Malformed UTF-8 would make JUCE's decoder read past the end: such a file counts as unreadable.
    if (! juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size())))
        return {};
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// A VST3 host asks the wrapper to check every size; the wrapper divides the width by the ratio in
// single precision and takes the smallest whole height that contains the result, so 560 / (7 / 6)
// comes out a hair above 480 and the window opens one pixel too tall. The next float above the
// ratio keeps that quotient at or below the true height for every exact size from 75 % to 200 %,
// while rounding in double precision (JUCE's own constrainer) still gives the same sizes.
double hostSafeAspectRatio (int width, int height)
{
    const auto ratio = static_cast<float> (static_cast<double> (width) / static_cast<double> (height));
    return static_cast<double> (std::nextafter (ratio, 2.0f * ratio));
}

void writeSettingsFile (const juce::File& file, const juce::String& text)
{
    // Failures are ignored: the editor goes on with what it has. A folder in the file's place is
    // left alone rather than replaced.
    if (! file.isDirectory() && file.getParentDirectory().createDirectory())
        file.replaceWithText (text, false, false, nullptr);
}
} // namespace

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> EditorShell::Group::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

EditorShell::Order::Order (bool keyboard)
    : forKeyboard (keyboard)
{
}

std::vector<juce::Component*> EditorShell::Order::getAllComponents (juce::Component* parent)
{
    std::vector<juce::Component*> found;
    if (parent == nullptr)
        return found;

    std::function<void (juce::Component&)> collect = [&] (juce::Component& container)
    {
        std::vector<juce::Component*> children;
        for (auto* child : container.getChildren())
            if (child->isVisible() && (child->isEnabled() || ! forKeyboard))
                children.push_back (child);

        const auto placeInOrder = [] (const juce::Component* c)
        {
            const int order = c->getExplicitFocusOrder();
            return std::make_tuple (order > 0 ? order : std::numeric_limits<int>::max(), c->getY(), c->getX());
        };
        std::stable_sort (children.begin(), children.end(),
                          [&] (const juce::Component* a, const juce::Component* b)
                          { return placeInOrder (a) < placeInOrder (b); });

        for (auto* child : children)
        {
            found.push_back (child);
            // A container of its own (the preset panel) keeps its controls to itself, and for the
            // keyboard a control stands for what is inside it (a knob for its chip's text field).
            const bool keepsItsOwn = forKeyboard ? child->isKeyboardFocusContainer() || child->getWantsKeyboardFocus()
                                                 : child->isFocusContainer();
            if (! keepsItsOwn)
                collect (*child);
        }
    };
    collect (*parent);

    if (forKeyboard)
        found.erase (std::remove_if (found.begin(), found.end(),
                                     [] (juce::Component* c) { return ! c->getWantsKeyboardFocus(); }),
                     found.end());
    return found;
}

juce::Component* EditorShell::Order::getDefaultComponent (juce::Component* parent)
{
    // The keyboard names no default: a container that is asked for the focus passes it up to the
    // editor itself, never to a control the user did not choose.
    if (forKeyboard)
        return nullptr;
    const auto all = getAllComponents (parent);
    return all.empty() ? nullptr : all.front();
}

juce::Component* EditorShell::Order::step (juce::Component* current, int direction)
{
    if (current == nullptr)
        return nullptr;
    auto* container = forKeyboard ? current->findKeyboardFocusContainer() : current->findFocusContainer();
    const auto all = getAllComponents (container);
    const auto found = std::find (all.begin(), all.end(), current);
    if (found == all.end())
        return nullptr;
    const auto index = std::distance (all.begin(), found) + direction;
    return index >= 0 && index < static_cast<long> (all.size()) ? all[static_cast<size_t> (index)] : nullptr;
}

juce::Component* EditorShell::Order::getNextComponent (juce::Component* current) { return step (current, 1); }

juce::Component* EditorShell::Order::getPreviousComponent (juce::Component* current) { return step (current, -1); }

EditorShell::FocusRing::FocusRing() { setInterceptsMouseClicks (false, false); }

void EditorShell::FocusRing::showAround (juce::Component* newTarget)
{
    target = newTarget;
    auto* parent = getParentComponent();
    if (newTarget == nullptr || parent == nullptr)
    {
        setVisible (false);
        return;
    }

    // Knobs and round switches get a circle around their dial; everything else a rounded box.
    juce::Rectangle<int> area = newTarget->getLocalBounds();
    round = false;
    if (auto* knob = dynamic_cast<Knob*> (newTarget))
    {
        area = knob->getSlider().getBounds();
        round = true;
    }
    else if (dynamic_cast<RoundToggle*> (newTarget) != nullptr)
    {
        round = true;
    }

    // A circle hugs the dial closely, clear of the caption above it.
    setBounds (parent->getLocalArea (newTarget, area).expanded (round ? 2 : 4));
    setVisible (true);
    repaint();
}

void EditorShell::FocusRing::paint (juce::Graphics& g)
{
    if (theme == nullptr)
        return;

    const auto outer = getLocalBounds().toFloat().reduced (1.0f);
    const auto inner = outer.reduced (2.0f);
    const auto corner = [this] (juce::Rectangle<float> r)
    { return round ? juce::jmin (r.getWidth(), r.getHeight()) / 2.0f : theme->radiusSmall; };

    // A light halo under a dark line: visible on the light and the dark parts of the picture.
    g.setColour (theme->accent);
    g.drawRoundedRectangle (outer, corner (outer), 2.0f);
    g.setColour (theme->text);
    g.drawRoundedRectangle (inner, corner (inner), 2.0f);
}

std::unique_ptr<juce::AccessibilityHandler> EditorShell::FocusRing::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

//==============================================================================
void EditorShell::Scrim::setColour (juce::Colour newColour)
{
    if (colour == newColour)
        return;
    colour = newColour;
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> EditorShell::Scrim::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

void EditorShell::Scrim::paint (juce::Graphics& g)
{
    if (theme == nullptr)
        return;
    g.fillAll (colour.getAlpha() != 0 ? colour : theme->scrim);
}

EditorShell::Corner::Corner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer)
    : juce::ResizableCornerComponent (componentToResize, boundsConstrainer)
{
}

void EditorShell::Corner::setGripVisible (bool shouldBeVisible)
{
    if (gripVisible == shouldBeVisible)
        return;
    gripVisible = shouldBeVisible;
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> EditorShell::Corner::createAccessibilityHandler()
{
    return makeIgnoredHandler (*this);
}

void EditorShell::Corner::paint (juce::Graphics& g)
{
    if (! gripVisible || theme == nullptr)
        return;

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (theme->textMuted.withAlpha (static_cast<juce::uint8> (0x8c)));
    for (int i = 0; i < 2; ++i)
    {
        const auto step = 4.0f * static_cast<float> (i);
        g.drawLine (w - 9.0f + step, h - 3.0f, w - 3.0f, h - 9.0f + step, 1.1f);
    }
}

void EditorShell::UiBeatTimer::onTimer() { core::Diagnostics::instance().lastUiBeatMs = core::platform::tickMs(); }

void EditorShell::DebounceTimer::onTimer()
{
    stopTimer();
    if (callback)
        callback();
}

//==============================================================================
EditorShell::EditorShell (core::ProcessorBase& processorToUse, Theme themeToUse, int baseWidthToUse,
                          int baseHeightToUse)
    : juce::AudioProcessorEditor (processorToUse)
    , processor (processorToUse)
    , theme (std::move (themeToUse))
    , lookAndFeel (theme)
    , baseWidth (baseWidthToUse)
    , baseHeight (baseHeightToUse)
    , headerBar (processor, theme)
    , bottomBar (processor, theme)
    , presetPanel (processor.presetManager, theme)
    , tooltipLayer (theme)
{
    core::ProcessExit::arm();

    // The processor keeps the typefaces once an editor has been open, so reopening does not parse them again.
    if (processor.editorResources == nullptr)
        processor.editorResources = std::make_shared<juce::SharedResourcePointer<TypefaceCache>>();

    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (content);
    content.getProperties().set ("tamoRoot", true);

    content.addAndMakeVisible (headerBar);
    content.addAndMakeVisible (body);
    content.addChildComponent (scrim);
    content.addAndMakeVisible (bottomBar);
    content.addChildComponent (presetPanel);
    content.addChildComponent (focusRing);
    content.addChildComponent (tooltipLayer);

    content.setBounds (0, 0, baseWidth, baseHeight);
    headerBar.setBounds (0, 0, baseWidth, headerHeight);
    headerBar.setVisible (headerHeight > 0);
    body.setBounds (0, headerHeight, baseWidth, juce::jmax (0, baseHeight - headerHeight - footerHeight));
    layoutScrim();
    bottomBar.setBounds (0, baseHeight - footerHeight, baseWidth, footerHeight);
    bottomBar.setVisible (footerHeight > 0);
    presetPanel.setBounds (baseWidth / 2 - 145, headerHeight + 6, 290, 260);

    scrim.theme = &theme;
    scrim.setInterceptsMouseClicks (false, false);
    scrim.setVisible (false);
    focusRing.theme = &theme;

    // The keyboard and a screen reader meet the chrome in this order: the header from left to
    // right, the open preset panel below it, the body, the footer.
    headerBar.setExplicitFocusOrder (1);
    presetPanel.setExplicitFocusOrder (2);
    body.setExplicitFocusOrder (3);
    bottomBar.setExplicitFocusOrder (4);
    int headerOrder = 0;
    for (auto* button : std::initializer_list<juce::Component*>{
             &headerBar.prevButton, &headerBar.presetBox, &headerBar.nextButton, &headerBar.slotAButton,
             &headerBar.slotBButton, &headerBar.undoButton, &headerBar.redoButton, &headerBar.helpButton,
             &headerBar.settingsButton })
        button->setExplicitFocusOrder (++headerOrder);

    // Reached by the keyboard, but never focused by a click: the host keeps its shortcuts.
    makeKeyboardFocusable (*this);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    keepClicksFromFocusing (content);
    keepClicksFromFocusing (body);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    headerBar.onPresetBoxClicked = [this]
    {
        const bool fromKeyboard = headerBar.presetBox.hasKeyboardFocus (false);
        presetPanel.setVisible (! presetPanel.isVisible());
        presetPanel.toFront (false);
        if (fromKeyboard && presetPanel.isVisible())
            presetPanel.focusCurrentRow();
    };
    presetPanel.onClose = [this]
    {
        // Closed from the keyboard (Enter on a row, Escape): the focus goes back to the preset box.
        const bool hadFocus = presetPanel.hasKeyboardFocus (true);
        presetPanel.setVisible (false);
        if (hadFocus)
            headerBar.presetBox.grabKeyboardFocus();
    };
    headerBar.onHelpClicked = [this]
    {
        tooltipLayer.setHelpMode (! tooltipLayer.isHelpMode());
        headerBar.helpButton.setToggleState (tooltipLayer.isHelpMode(), juce::dontSendNotification);
    };
    headerBar.onScaleChosen = [this] (float factor)
    {
        setSize (static_cast<int> (static_cast<float> (baseWidth) * factor),
                 static_cast<int> (static_cast<float> (baseHeight) * factor));
    };

    language = loadLanguage();
    getProperties().set ("tamoLanguage", static_cast<int> (language));
    tooltipLayer.setLanguage (language);
    headerBar.setLanguage (language);
    headerBar.onLanguageChosen = [this] (i18n::Lang lang) { setLanguage (lang); };

    if (auto* bypass = dynamic_cast<juce::RangedAudioParameter*> (processor.getBypassParameter()))
    {
        bypassAttachment = std::make_unique<juce::ParameterAttachment> (
            *bypass, [this] (float value) { scrim.setVisible (value > 0.5f); }, nullptr);
        bypassAttachment->sendInitialUpdate();
    }

    addMouseListener (this, true);

    float scale = initialScale();
    if (scale > minScale && opensAtTheSmallestSizeFirst())
    {
        pendingScale = scale;
        scale = minScale;
        openingSizeTimer.callback = [this]
        {
            if (getPeer() == nullptr || ! isShowing())
            {
                openingSizeTimer.startTimer (openingSizeCheckMs);
                return;
            }
            const float ownScale = std::exchange (pendingScale, 0.0f);
            setSize (juce::roundToInt (static_cast<float> (baseWidth) * ownScale),
                     juce::roundToInt (static_cast<float> (baseHeight) * ownScale));
        };
        openingSizeTimer.startTimer (openingSizeCheckMs);
    }

    constructing = true;
    setResizable (true, false);
    // The smallest height is one pixel lower than 75 %: the VST3 wrapper's size check takes the
    // height of the smallest width as width / ratio in single precision, which the fixed ratio
    // below (hostSafeAspectRatio) puts a hair under 360; were that below the limit, the wrapper would take the limit
    // and give back a width of 360 x ratio, 420.00003, rounded up to 421. With the width held at 420 or more, neither
    // that check nor JUCE's constrainer gives a height below 360.
    setResizeLimits (juce::roundToInt (static_cast<float> (baseWidth) * minScale),
                     juce::roundToInt (static_cast<float> (baseHeight) * minScale) - 1,
                     juce::roundToInt (static_cast<float> (baseWidth) * maxScale),
                     juce::roundToInt (static_cast<float> (baseHeight) * maxScale));
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio (hostSafeAspectRatio (baseWidth, baseHeight));
    corner = std::make_unique<Corner> (this, getConstrainer());
    corner->theme = &theme;
    corner->setComponentID ("resize-corner");
    keepClicksFromFocusing (*corner);
    addAndMakeVisible (*corner);
    constructing = false;

    // Setting the limits has already grown the empty editor to the smallest size while resized()
    // was held back; at that size setSize() changes nothing and would not lay the window out.
    const int initialWidth = juce::roundToInt (static_cast<float> (baseWidth) * scale);
    const int initialHeight = juce::roundToInt (static_cast<float> (baseHeight) * scale);
    if (getWidth() == initialWidth && getHeight() == initialHeight)
        resized();
    else
        setSize (initialWidth, initialHeight);

    auto& diagnostics = core::Diagnostics::instance();
    const int open = ++diagnostics.editorCount;
    diagnostics.log ("editor OPEN  (now %d)", open);
    diagnostics.lastUiBeatMs = core::platform::tickMs();

    uiBeatTimer.startTimer (uiBeatIntervalMs);
    scaleSaveTimer.callback = [this] { saveScale(); };
    controlMap = ControlMap::fromEnvironment (*this, processor.formatName);
}

EditorShell::~EditorShell()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    controlMap.reset();
    uiBeatTimer.stopTimer();
    scaleSaveTimer.stopTimer();
    openingSizeTimer.stopTimer();

    auto& diagnostics = core::Diagnostics::instance();
    const int open = --diagnostics.editorCount;
    diagnostics.log ("editor CLOSE (now %d)", open);

    saveScale();
    setLookAndFeel (nullptr);
    bypassAttachment.reset();
    corner.reset();
}

float EditorShell::initialScale() const
{
    auto stateScale = processor.stateManager.editorScale.load();
    if (! std::isfinite (stateScale))
        stateScale = 1.0f;
    auto scale = juce::jlimit (minScale, maxScale, stateScale);

    const auto file = scaleFile();
    if (file.existsAsFile())
    {
        const auto stored = readSettingsFile (file).getFloatValue();
        if (stored >= 0.74f && stored <= 2.01f)
            scale = juce::jlimit (minScale, maxScale, stored);
    }
    return scale;
}

juce::File EditorShell::languageFile() const
{
    return juce::File (juce::String (core::platform::userDataFolder()))
        .getChildFile (processor.info.brand)
        .getChildFile ("language.txt");
}

juce::File EditorShell::scaleFile() const
{
    return juce::File (juce::String (core::platform::userDataFolder()))
        .getChildFile (processor.info.brand)
        .getChildFile (processor.info.name)
        .getChildFile ("ui-scale.txt");
}

i18n::Lang EditorShell::loadLanguage() const
{
    const auto file = languageFile();
    if (! file.existsAsFile())
        return i18n::Lang::english;

    const auto text = readSettingsFile (file).trim().toLowerCase();
    if (text.startsWith ("de"))
        return i18n::Lang::deutsch;
    if (text.startsWith ("tr"))
        return i18n::Lang::turkish;
    return i18n::Lang::english;
}

void EditorShell::setLanguage (i18n::Lang lang)
{
    language = lang;
    getProperties().set ("tamoLanguage", static_cast<int> (lang));
    tooltipLayer.setLanguage (lang);
    headerBar.setLanguage (lang);
    writeSettingsFile (languageFile(), lang == i18n::Lang::deutsch ? "de" : lang == i18n::Lang::turkish ? "tr" : "en");
    repaint();
}

void EditorShell::saveScale()
{
    if (getWidth() <= 0)
        return;
    const float scale =
        pendingScale > 0.0f ? pendingScale : static_cast<float> (getWidth()) / static_cast<float> (baseWidth);
    writeSettingsFile (scaleFile(), juce::String (scale, 4));
}

bool EditorShell::opensAtTheSmallestSizeFirst() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_VST3 && juce::PluginHostType().isArdour();
}

void EditorShell::setFace (Face* newFace)
{
    face = newFace;
    layoutScrim();
    if (face != nullptr)
        scrim.toBehind (&presetPanel);
    else
        scrim.toBehind (&bottomBar);
    repaint();
}

void EditorShell::layoutScrim()
{
    if (face != nullptr)
        scrim.setBounds (0, 0, baseWidth, baseHeight);
    else
        scrim.setBounds (body.getBounds());
}

void EditorShell::paint (juce::Graphics& g)
{
    if (face != nullptr)
    {
        face->paintFace (g, getLocalBounds());
        return;
    }
    g.fillAll (theme.background);
}

void EditorShell::resized()
{
    if (constructing || getWidth() < 1 || getHeight() < 1)
        return;

    const auto scaleX = static_cast<float> (getWidth()) / static_cast<float> (baseWidth);
    const auto scaleY = static_cast<float> (getHeight()) / static_cast<float> (baseHeight);
    content.setTransform (juce::AffineTransform::scale (scaleX, scaleY));
    if (pendingScale <= 0.0f) // the smallest size while opening is not the user's
    {
        processor.stateManager.editorScale.store (scaleX);
        scaleSaveTimer.startTimer (scaleSaveDelayMs);
    }

    if (corner != nullptr)
        corner->setBounds (getWidth() - cornerInset, getHeight() - cornerInset, cornerSize, cornerSize);
}

void EditorShell::mouseEnter (const juce::MouseEvent& event)
{
    if (event.eventComponent != nullptr)
        tooltipLayer.componentEntered (*event.eventComponent);
}

void EditorShell::mouseExit (const juce::MouseEvent&) { tooltipLayer.componentLeftOrPressed(); }

void EditorShell::mouseDown (const juce::MouseEvent& event)
{
    tooltipLayer.componentLeftOrPressed();

    // A click hides the focus ring and leaves no control with the keyboard focus (the editor
    // itself keeps it, when it had it), so the host's shortcuts go on working. A click into the
    // text field being typed in keeps it.
    setKeyboardFocusVisible (false);
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool typingHere = dynamic_cast<juce::TextEditor*> (focused) != nullptr
                            && (event.eventComponent == focused || focused->isParentOf (event.eventComponent));
    if (focused != nullptr && focused != this && isParentOf (focused) && ! typingHere)
        grabKeyboardFocus();

    auto* clicked = event.eventComponent;
    if (presetPanel.isVisible() && clicked != nullptr && clicked != &presetPanel && ! presetPanel.isParentOf (clicked)
        && clicked != &headerBar && ! headerBar.isParentOf (clicked))
        presetPanel.setVisible (false);
}

bool EditorShell::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! key.isKeyCode (juce::KeyPress::tabKey) || mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;

    setKeyboardFocusVisible (true);
    moveFocus (! mods.isShiftDown());
    return true;
}

bool EditorShell::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown)
        setKeyboardFocusVisible (true);
    return false;
}

std::vector<juce::Component*> EditorShell::keyboardOrder()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    juce::Component* container = this;
    if (presetPanel.isVisible() && focused != nullptr && presetPanel.isParentOf (focused))
        container = &presetPanel;

    auto order = Order (true).getAllComponents (container);
    order.erase (std::remove_if (order.begin(), order.end(), [] (juce::Component* c) { return ! c->isShowing(); }),
                 order.end());
    return order;
}

void EditorShell::moveFocus (bool forwards)
{
    const auto order = keyboardOrder();
    if (order.empty())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto n = static_cast<long> (order.size());
    long index = -1;
    for (long i = 0; i < n && focused != nullptr; ++i)
        if (order[static_cast<size_t> (i)] == focused || order[static_cast<size_t> (i)]->isParentOf (focused))
            index = i;

    long next = 0;
    if (index < 0)
        next = forwards ? 0 : n - 1;
    else
        next = (index + (forwards ? 1 : n - 1)) % n;

    order[static_cast<size_t> (next)]->grabKeyboardFocus();
    updateFocusRing();
}

std::unique_ptr<juce::ComponentTraverser> EditorShell::createKeyboardFocusTraverser()
{
    return std::make_unique<Order> (true);
}

std::unique_ptr<juce::ComponentTraverser> EditorShell::createFocusTraverser()
{
    return std::make_unique<Order> (false);
}

std::unique_ptr<juce::AccessibilityHandler> EditorShell::createAccessibilityHandler()
{
    return std::make_unique<ControlAccessibilityHandler> (*this, juce::AccessibilityRole::group, processor.info.name);
}

void EditorShell::globalFocusChanged (juce::Component*) { updateFocusRing(); }

void EditorShell::setKeyboardFocusVisible (bool shouldBeVisible)
{
    if (keyboardFocusVisible == shouldBeVisible)
        return;
    keyboardFocusVisible = shouldBeVisible;
    updateFocusRing();
}

void EditorShell::updateFocusRing()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    juce::Component* target = nullptr;
    if (keyboardFocusVisible && focused != nullptr && focused != this && isParentOf (focused))
    {
        // The control itself, also while its value is being typed into its chip.
        target = focused;
        for (auto* control : keyboardOrder())
            if (control == focused || control->isParentOf (focused))
                target = control;
    }

    focusRing.showAround (target);
    if (target != nullptr)
        focusRing.toBehind (&tooltipLayer);
}
} // namespace tamo::gui
