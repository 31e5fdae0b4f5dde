/*
 * Photographs the editor after a live feed has played through its processor, so the displays have
 * signal to show. Four short-lived editors cover the sizes, then one editor at 100 % goes through
 * listen, bypass, help mode and the preset panel. Each of these is switched back before the next,
 * as the processor and feed are shared throughout.
 */
#include "FaceGallery.h"

#include "GalleryImages.h"
#include "signals/LiveFeed.h"

#include <iostream>

namespace
{
using tamo::gallery::windowImage;
using tamo::gallery::writePng;
using tamo::plugins::hushwell::Editor;
using tamo::plugins::hushwell::Processor;

// The base size is 560 x 480, so a scale of 0.75 gives 420 x 360 and 1.5 gives 840 x 720.
std::unique_ptr<Editor> openEditor (Processor& processor, float scale)
{
    auto editor = std::make_unique<Editor> (processor);
    editor->setSize (juce::roundToInt (560.0f * scale), juce::roundToInt (480.0f * scale));
    return editor;
}
} // namespace

bool writeFaceGallery (const juce::File& folder)
{
    bool ok = true;
    Processor processor;
    tamo::test::signals::LiveFeed feed (processor);
    processor.presetManager.loadPreset ("Vocals - Female Strong");

    for (const auto& [scale, name] : { std::pair<float, const char*>{ 0.75f, "face-075.png" },
                                       { 1.0f, "face-100.png" },
                                       { 1.5f, "face-150.png" },
                                       { 2.0f, "face-200.png" } })
    {
        auto editor = openEditor (processor, scale);
        feed.play (editor.get(), 3.1);
        ok = writePng (windowImage (*editor), folder.getChildFile (name)) && ok;
    }

    auto editor = openEditor (processor, 1.0f);
    feed.play (editor.get(), 3.1);

    auto& state = processor.stateManager;
    state.getParameter ("listen").setValueNotifyingHost (1.0f);
    // Plays on for half a second after the switch, so the picture shows the new state and not the
    // moment of change.
    feed.play (editor.get(), 0.5);
    ok = writePng (windowImage (*editor), folder.getChildFile ("face-listen.png")) && ok;
    state.getParameter ("listen").setValueNotifyingHost (0.0f);

    state.getParameter ("bypass").setValueNotifyingHost (1.0f);
    feed.play (editor.get(), 0.5);
    ok = writePng (windowImage (*editor), folder.getChildFile ("face-bypassed.png")) && ok;
    state.getParameter ("bypass").setValueNotifyingHost (0.0f);
    // Runs the feed with bypass off again before the help picture is set up.
    feed.play (editor.get(), 0.5);

    editor->headerBar.onHelpClicked();
    // Index 1 is the second knob, so the front must have at least two.
    editor->tooltipLayer.componentEntered (*editor->front.getKnobs()[1]);
    feed.play (editor.get(), 0.2);
    ok = writePng (windowImage (*editor), folder.getChildFile ("face-help-tooltip.png")) && ok;
    editor->headerBar.onHelpClicked();
    editor->tooltipLayer.componentLeftOrPressed();

    editor->headerBar.onPresetBoxClicked();
    feed.play (editor.get(), 0.2);
    ok = writePng (windowImage (*editor), folder.getChildFile ("face-preset-panel.png")) && ok;
    editor->headerBar.onPresetBoxClicked();
    return ok;
}
