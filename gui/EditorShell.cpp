#include "gui/EditorShell.h"

#include "core/Diagnostics.h"
#include "core/Platform.h"

#include <cmath>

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
void EditorShell::Scrim::setColour (juce::Colour newColour)
{
    if (colour == newColour)
        return;
    colour = newColour;
    repaint();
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

    headerBar.onPresetBoxClicked = [this]
    {
        presetPanel.setVisible (! presetPanel.isVisible());
        presetPanel.toFront (false);
    };
    presetPanel.onClose = [this] { presetPanel.setVisible (false); };
    headerBar.onHelpClicked = [this] { tooltipLayer.setHelpMode (! tooltipLayer.isHelpMode()); };
    headerBar.onScaleChosen = [this] (float factor)
    {
        setSize (static_cast<int> (static_cast<float> (baseWidth) * factor),
                 static_cast<int> (static_cast<float> (baseHeight) * factor));
    };

    language = loadLanguage();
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

    const float scale = initialScale();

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
}

EditorShell::~EditorShell()
{
    uiBeatTimer.stopTimer();
    scaleSaveTimer.stopTimer();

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
    tooltipLayer.setLanguage (lang);
    headerBar.setLanguage (lang);
    writeSettingsFile (languageFile(), lang == i18n::Lang::deutsch ? "de" : lang == i18n::Lang::turkish ? "tr" : "en");
    repaint();
}

void EditorShell::saveScale()
{
    if (getWidth() <= 0)
        return;
    writeSettingsFile (scaleFile(), juce::String (static_cast<float> (getWidth()) / static_cast<float> (baseWidth), 4));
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
    processor.stateManager.editorScale.store (scaleX);
    scaleSaveTimer.startTimer (scaleSaveDelayMs);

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

    auto* clicked = event.eventComponent;
    if (presetPanel.isVisible() && clicked != nullptr && clicked != &presetPanel && ! presetPanel.isParentOf (clicked)
        && clicked != &headerBar && ! headerBar.isParentOf (clicked))
        presetPanel.setVisible (false);
}
} // namespace tamo::gui
