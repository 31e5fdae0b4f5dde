/*
 * Puts one plugin window through a series of states off screen and saves a picture of each. A
 * single processor and a single editor serve the whole series, so scale, language, help mode and
 * bypass are set, photographed and put back before the next state. The settings menu is painted by
 * hand onto a snapshot of the window, because a real pop-up is not part of the editor's own image.
 * Failures are collected in one flag, and the series carries on after them.
 */
#include "ChromeGallery.h"

#include "plugins/Hushwell/PlainEditor.h"
#include "plugins/Hushwell/Processor.h"

#include "GalleryImages.h"

#include <iostream>

namespace
{
using tamo::gallery::windowImage;
using tamo::gallery::writePng;
using tamo::plugins::hushwell::PlainEditor;
using tamo::plugins::hushwell::Processor;

/** Draws a pop-up menu the way the look-and-feel draws the real one, with its top-right corner at topRight. */
void drawMenu (juce::Graphics& g, juce::LookAndFeel& look, const juce::PopupMenu& menu, juce::Point<int> topRight,
               float scale)
{
    // Points into the menu that is being drawn, so the menu has to stay alive until the last row
    // is painted.
    struct Row
    {
        const juce::PopupMenu::Item* item;
        int height;
    };
    std::vector<Row> rows;
    // The width starts at 200 and grows to the widest item. The 8 in the height is 4 above the
    // first row, matching the starting y below, and 4 under the last.
    int width = 200, height = 8;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, 0, w, h);
        width = juce::jmax (width, w);
        height += h;
        rows.push_back ({ &it.getItem(), h });
    }

    juce::Graphics::ScopedSaveState state (g);
    // Scaling comes first and the shift second, so topRight is in unscaled image coordinates. With
    // width 200, scale 2 and topRight.x 500, the left edge lands at 500 - 400 = 100.
    g.addTransform (juce::AffineTransform::scale (scale).translated (static_cast<float> (topRight.x) - width * scale,
                                                                     static_cast<float> (topRight.y)));
    look.drawPopupMenuBackgroundWithOptions (g, width, height, juce::PopupMenu::Options());
    int y = 4;
    for (const auto& row : rows)
    {
        const auto& item = *row.item;
        const juce::Rectangle<int> area (0, y, width, row.height);
        if (item.isSectionHeader)
            look.drawPopupMenuSectionHeader (g, area, item.text);
        else
            look.drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, false, item.isTicked, false, item.text,
                                    {}, item.image.get(), nullptr);
        y += row.height;
    }
}
} // namespace

bool writeChromeGallery (const juce::File& folder)
{
    bool ok = true;
    // The settings menu names the format the host loaded: show it as a VST3 host would.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    // The wrapper type is picked up during construction, so it must be set before this line. It is
    // reset right after, so that processors created later in the run are not labelled VST3.
    Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // These two names give the panel user presets to list. The same names are deleted at the end,
    // so a change here has to be repeated there.
    processor.presetManager.saveUserPreset ("My Podcast Voice");
    processor.presetManager.saveUserPreset ("Night Take 2");
    processor.presetManager.loadPreset ("Vocals - Airy Pop");

    {
        // The editor refers to the processor, so it lives in an inner scope and is gone before the
        // presets are deleted and the processor ends.
        auto editor = std::make_unique<PlainEditor> (processor);
        editor->headerBar.onScaleChosen (1.0f);
        // The call stands to the left of && so that it still runs when an earlier picture has
        // failed.
        ok = writePng (windowImage (*editor), folder.getChildFile ("window-100.png")) && ok;
        editor->headerBar.onScaleChosen (1.5f);
        ok = writePng (windowImage (*editor), folder.getChildFile ("window-150.png")) && ok;
        // Back to 100 %, which the remaining pictures use and which matches the scale of 1.0
        // passed to drawMenu.
        editor->headerBar.onScaleChosen (1.0f);

        // The preset panel open with a row selected, then after a refused name.
        editor->headerBar.onPresetBoxClicked();
        auto& panel = editor->presetPanel;
        panel.list.selectRow (panel.names.indexOf ("Vocals - Airy Pop"));
        ok = writePng (windowImage (*editor), folder.getChildFile ("preset-panel.png")) && ok;
        // The text is set without a change message, and the save is then called directly, as no
        // key or button is pressed here.
        panel.nameEditor.setText ("../outside", false);
        panel.saveTypedName();
        ok = writePng (windowImage (*editor), folder.getChildFile ("preset-panel-refused.png")) && ok;
        editor->headerBar.onPresetBoxClicked();

        // The settings menu in each language, where it opens: under the settings button.
        const std::pair<tamo::gui::i18n::Lang, const char*> languages[] = { { tamo::gui::i18n::Lang::english, "en" },
                                                                            { tamo::gui::i18n::Lang::deutsch, "de" },
                                                                            { tamo::gui::i18n::Lang::turkish, "tr" } };
        for (const auto& [lang, suffix] : languages)
        {
            editor->headerBar.language = lang;
            auto image = windowImage (*editor);
            {
                // The inner scope ends the Graphics before the image is saved, since a context may
                // finish its drawing only when it is destroyed.
                juce::Graphics g (image);
                // Converts the button's bounds into editor coordinates. These are also pixel
                // positions in the snapshot, which has one pixel per unit.
                const auto button = editor->getLocalArea (&editor->headerBar.settingsButton,
                                                          editor->headerBar.settingsButton.getLocalBounds());
                drawMenu (g, editor->lookAndFeel, editor->headerBar.buildSettingsMenu(),
                          { button.getRight(), button.getBottom() + 2 }, 1.0f);
            }
            ok = writePng (image, folder.getChildFile (juce::String ("settings-menu-") + suffix + ".png")) && ok;
        }
        editor->headerBar.language = tamo::gui::i18n::Lang::english;

        // Help mode with a tooltip over the threshold knob.
        editor->headerBar.onHelpClicked();
        // Stands in for the mouse moving onto the knob. Help mode is switched on first.
        editor->tooltipLayer.componentEntered (editor->thresholdKnob);
        ok = writePng (windowImage (*editor), folder.getChildFile ("help-tooltip.png")) && ok;
        editor->headerBar.onHelpClicked();

        // Bypassed: the scrim dims the body.
        processor.stateManager.getParameter ("bypass").setValueNotifyingHost (1.0f);
        ok = writePng (windowImage (*editor), folder.getChildFile ("bypass-scrim.png")) && ok;
        processor.stateManager.getParameter ("bypass").setValueNotifyingHost (0.0f);
    }

    processor.presetManager.deleteUserPreset ("My Podcast Voice");
    processor.presetManager.deleteUserPreset ("Night Take 2");
    return ok;
}
