// Writes a gallery of the controls and look-and-feel widgets into PNG files.
// Usage: hushwell_gallery <output folder>

#include "ChromeGallery.h"
#include "FaceGallery.h"
#include "GalleryImages.h"
#include "gui/BottomBar.h"
#include "gui/I18n.h"
#include "gui/Knob.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"
#include "gui/Toggle.h"
#include "gui/TooltipLayer.h"
#include "gui/Typography.h"
#include "gui/ValueChip.h"
#include "plugins/Hushwell/EditorTheme.h"
#include "plugins/Hushwell/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
using namespace tamo::gui;

// Image pixels per canvas unit: a canvas of 620 x 130 becomes a PNG of 1240 x 260.
constexpr float galleryScale = 2.0f;

/** A themed canvas that owns the components placed on it and draws captions under them. */
class Canvas : public juce::Component
{
public:
    // The theme is copied, but the look-and-feel is only referred to and must outlive the canvas.
    Canvas (const Theme& themeToUse, LookAndFeel& look, int w, int h)
        : theme (themeToUse)
    {
        setLookAndFeel (&look);
        setBounds (0, 0, w, h);
        setVisible (true);
    }

    ~Canvas() override
    {
        // The children go first, while the look-and-feel is still set. Left to the member
        // destructors, they would be deleted only after it had been detached.
        owned.clear();
        setLookAndFeel (nullptr);
    }

    // Takes ownership and returns a reference of the concrete type, so callers can go on
    // configuring the component. The reference stays valid for the life of the canvas, because
    // moving the unique_ptr into the list does not move the component itself.
    template <typename ComponentType>
    ComponentType& place (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds,
                          const juce::String& caption = {})
    {
        auto& placed = *component;
        addAndMakeVisible (placed);
        placed.setBounds (bounds);
        if (caption.isNotEmpty())
            captions.push_back ({ caption, bounds });
        owned.push_back (std::move (component));
        return placed;
    }

    // For a caption that belongs to a group or to a chosen stretch of the canvas. The text goes
    // under the given area, which need not match a component.
    void addCaption (const juce::String& text, juce::Rectangle<int> above) { captions.push_back ({ text, above }); }

    // Optional drawing that runs after the captions. Child components are painted later still, so
    // they cover whatever this draws beneath them.
    std::function<void (juce::Graphics&)> extraPaint;

    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme.background);
        g.setColour (theme.textDim);
        g.setFont (makeTextFont (9.0f));
        // The text box is 20 wider than the component on each side and starts 2 below it. For
        // bounds of { 266, 14, 110, 150 } it runs from x 246 to 396 at y 166, so neighbours placed
        // close together can have overlapping boxes.
        for (const auto& caption : captions)
            g.drawText (caption.text, caption.area.getX() - 20, caption.area.getBottom() + 2,
                        caption.area.getWidth() + 40, 14, juce::Justification::centredTop, false);
        if (extraPaint)
            extraPaint (g);
    }

private:
    // The area is that of the captioned component, not of the text. The position of the text is
    // worked out in paint().
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    Theme theme;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Caption> captions;
};

// Painting happens inside this call, so whatever an extraPaint function refers to must still exist
// when it is made.
bool save (juce::Component& component, const juce::File& file)
{
    return tamo::gallery::writePng (component.createComponentSnapshot (component.getLocalBounds(), true, galleryScale),
                                    file);
}

template <typename ButtonType>
std::unique_ptr<ButtonType> button (const juce::String& text, bool on, bool enabled)
{
    auto b = std::make_unique<ButtonType> (text);
    // Set without notification, so preparing a button for its picture triggers no click or state
    // callbacks.
    b->setToggleState (on, juce::dontSendNotification);
    b->setEnabled (enabled);
    return b;
}

// Draws one column per state, with a text button above a toggle. Five columns 120 apart start at x
// 16, so the last one covers 496 to 596 of the 620 available. A sixth state needs a wider canvas.
bool writeButtons (const Theme& theme, LookAndFeel& look, const juce::File& folder)
{
    Canvas canvas (theme, look, 620, 130);
    // "on" is the lasting toggle state, while "state" is the passing mouse state that is forced
    // for the picture. They are separate, so a button can be on and still be drawn as normal.
    struct State
    {
        const char* caption;
        bool on;
        juce::Button::ButtonState state;
        bool enabled;
    };
    const State states[] = { { "normal", false, juce::Button::buttonNormal, true },
                             { "highlighted", false, juce::Button::buttonOver, true },
                             { "down", false, juce::Button::buttonDown, true },
                             { "on", true, juce::Button::buttonNormal, true },
                             { "disabled", false, juce::Button::buttonNormal, false } };

    int x = 16;
    for (const auto& s : states)
    {
        // The state is set after placing: becoming visible resets it from the mouse position.
        canvas
            .place (button<juce::TextButton> ("Save", s.on, s.enabled), { x, 14, 100, 26 },
                    juce::String ("text button ") + s.caption)
            .setState (s.state);
        canvas
            .place (button<juce::ToggleButton> ("LISTEN", s.on, s.enabled), { x, 70, 100, 26 },
                    juce::String ("toggle ") + s.caption)
            .setState (s.state);
        x += 120;
    }
    return save (canvas, folder.getChildFile ("buttons-and-toggles.png"));
}

// Paints a made-up menu directly through the look-and-feel, without opening a pop-up. The rows are
// measured once to size the canvas and again while painting, both times with the same call, so the
// rows exactly fill the background.
bool writePopupMenu (const Theme& theme, LookAndFeel& look, const juce::File& folder)
{
    // Each flag goes to the matching argument of the drawing call, except header, which selects a
    // different call altogether.
    struct Item
    {
        const char* text;
        bool separator, header, active, highlighted, ticked, subMenu, icon;
        const char* shortcut;
    };
    const Item items[] = {
        { "WINDOW SIZE", false, true, true, false, false, false, false, "" },
        { "75 %", false, false, true, false, false, false, false, "" },
        { "100 %", false, false, true, false, true, false, false, "" },
        { "125 %", false, false, true, true, false, false, false, "" },
        { "", true, false, true, false, false, false, false, "" },
        { "language", false, false, true, false, false, true, false, "" },
        { "info", false, false, true, false, true, false, true, "" },
        { "latency: 0 samples", false, false, false, true, false, false, false, "" },
        { "support", false, false, true, false, false, false, false, "Ctrl+H" },
    };

    // A plain disc in the accent colour, enough to show where an icon sits in its row.
    juce::DrawablePath icon;
    juce::Path iconPath;
    iconPath.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (iconPath);
    icon.setFill (theme.accent);

    // The 8 covers a margin of 4 above the first row and 4 below the last, and painting therefore
    // starts at y 4.
    int width = 0, height = 8;
    for (const auto& item : items)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
        width = juce::jmax (width, w);
        height += h;
    }

    Canvas canvas (theme, look, width + 40, height + 40);
    // Items, icon and look are captured by reference. That holds because save() paints the canvas
    // before this function returns. Width and height are copied.
    canvas.extraPaint = [&, width, height] (juce::Graphics& g)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The canvas is 40 larger than the menu in both directions, so this shift leaves a margin
        // of 20 on every side.
        g.setOrigin (20, 20);
        look.drawPopupMenuBackgroundWithOptions (g, width, height, juce::PopupMenu::Options());
        int y = 4;
        for (const auto& item : items)
        {
            // Only the height is used here. Every row is drawn at the full menu width, whatever
            // its own text needs.
            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
            const juce::Rectangle<int> area (0, y, width, h);
            if (item.header)
                look.drawPopupMenuSectionHeader (g, area, item.text);
            else
                look.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked,
                                        item.subMenu, item.text, item.shortcut, item.icon ? &icon : nullptr, nullptr);
            y += h;
        }
    };
    return save (canvas, folder.getChildFile ("popup-menu.png"));
}

// The knobs and chips are tied to parameters by ID and show the values that main() has set, such
// as the threshold of -12. The state must outlive the canvas.
bool writeKnobsAndChips (const Theme& theme, LookAndFeel& look, tamo::core::StateManager& state,
                         const juce::File& folder)
{
    Canvas canvas (theme, look, 560, 280);

    canvas.place (std::make_unique<Knob> (state, "freq", "Frequency", theme, false, "", Knob::Size::Large),
                  { 16, 14, 110, 150 }, "knob, plain look");
    canvas.place (std::make_unique<Knob> (state, "threshold", "Threshold", theme, false, "", Knob::Size::Large),
                  { 136, 14, 110, 150 }, "knob, plain look");

    // A skinned knob: the skin's painter draws the dial, the chip draws glyphs at a baseline.
    auto& skinned = canvas.place (std::make_unique<Knob> (state, "range", "Range", theme, false, "", Knob::Size::Large),
                                  { 266, 14, 110, 150 }, "knob, skinned");
    // The rectangles are relative to the knob, not the canvas. In a knob of 110 x 150 the dial
    // takes 100 x 100 from (5, 5), which puts its centre at (55, 55), the same point the painter
    // below uses. The chip ends at y 142, inside the knob.
    Knob::SkinGeometry geometry;
    geometry.sliderBounds = { 5, 5, 100, 100 };
    geometry.chipBounds = { 5, 112, 100, 30 };
    geometry.hitCentre = { 55.0f, 55.0f };
    skinned.setSkinGeometry (geometry, 46.0f);
    // The theme is captured by value, so the painter keeps its own copy for as long as the knob
    // holds it.
    skinned.customPaint = [theme] (juce::Graphics& g, float position)
    {
        const juce::Point<float> centre (55.0f, 55.0f);
        g.setColour (theme.knobBody);
        g.fillEllipse (juce::Rectangle<float> (80.0f, 80.0f).withCentre (centre));
        // Angles run clockwise from the top. Position 0 gives 1.25 pi, which is lower left, 0.5
        // gives 2 pi, straight up, and 1 gives 2.75 pi, lower right: a sweep of 270 degrees.
        const float angle = 1.25f * juce::MathConstants<float>::pi + position * 1.5f * juce::MathConstants<float>::pi;
        g.setColour (theme.pointer);
        // The pointer runs from 12 to 36 units from the centre, so it stays within the body, whose
        // radius is 40.
        g.drawLine (juce::Line<float> (centre.getPointOnCircumference (12.0f, angle),
                                       centre.getPointOnCircumference (36.0f, angle)),
                    3.0f);
    };
    auto* chip = skinned.getValueChip();
    chip->skinned = true;
    chip->skin.font = makeFont (17.0f);
    chip->skin.colour = theme.text;
    // Relative to the chip: 50 is the middle of its width of 100, and 20 lies within its height of
    // 30.
    chip->skin.origin = { 50.0f, 20.0f };

    canvas.place (std::make_unique<ValueChip> (state, "threshold", theme, ""), { 400, 30, 72, 22 }, "chip, plain");

    auto& narrow = canvas.place (std::make_unique<ValueChip> (state, "threshold", theme, ""), { 400, 80, 72, 30 },
                                 "chip, skin, max width 50");
    narrow.skinned = true;
    narrow.skin.font = makeFont (20.0f);
    narrow.skin.colour = theme.text;
    narrow.skin.origin = { 36.0f, 21.0f };
    // Narrower than the chip's own width of 72, to show how a value is drawn when the skin leaves
    // it less room.
    narrow.skin.maxWidth = 50.0f;

    auto& editing =
        canvas.place (std::make_unique<ValueChip> (state, "freq", theme, ""), { 400, 140, 72, 24 }, "chip, typing");
    const auto at = juce::Point<float> (30.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    // A made-up single click: press and release share one position and one time, and the drag flag
    // is false. The point (30, 10) lies inside the 72 x 24 chip.
    const juce::MouseEvent clickEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &editing, &editing, now, at, now, 1, false);
    // Both halves of the click are delivered by hand, as no real mouse is involved. The chip has
    // to be on the canvas by then.
    editing.mouseDown (clickEvent);
    editing.mouseUp (clickEvent);

    auto rotary = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // A new slider runs from 0 to 10, so 6 puts it at 60 % of its travel. The value is set before
    // the pointer is moved into the canvas.
    rotary->setValue (6.0);
    canvas.place (std::move (rotary), { 16, 190, 56, 56 }, "rotary slider");

    auto& label = canvas.place (std::make_unique<juce::Label> ("", "label text"), { 100, 200, 100, 20 }, "label");
    label.setFont (juce::Font (13.0f));

    return save (canvas, folder.getChildFile ("knobs-and-chips.png"));
}

bool writeRoundTogglesAndFooter (const Theme& theme, LookAndFeel& look, tamo::core::ProcessorBase& processor,
                                 const juce::File& folder)
{
    auto& state = processor.stateManager;
    Canvas canvas (theme, look, 560, 150);

    int x = 16;
    for (auto icon : { RoundToggle::Icon::Power, RoundToggle::Icon::Delta, RoundToggle::Icon::Headphones })
    {
        canvas.place (std::make_unique<RoundToggle> (state, "listen", icon, theme, ""), { x, 14, 34, 34 });
        x += 50;
    }
    // One caption for all three toggles: they start at x 16, 66 and 116 and are 34 wide, so
    // together they span 16 to 150, a width of 134.
    canvas.addCaption ("round toggles (listen)", { 16, 14, 134, 34 });
    // No call here disables this toggle. It differs from the ones before it only in the parameter
    // ID it is given.
    canvas.place (std::make_unique<RoundToggle> (state, "nope", RoundToggle::Icon::Power, theme, ""),
                  { 180, 14, 34, 34 }, "disabled");

    canvas.place (std::make_unique<BottomBar> (processor, theme), { 0, 90, 560, 44 });
    // The area is centred under the bar, from 200 to 360 of 560. The text box starts at y 136 and
    // is 14 high, so it just fits the canvas height of 150.
    canvas.addCaption ("footer bar, before a skin takes it over", { 200, 90, 160, 44 });

    canvas.place (std::make_unique<Toggle> (state, "listen", "Listen", ""), { 260, 14, 90, 28 }, "toggle (listen)");

    return save (canvas, folder.getChildFile ("round-toggles-and-footer.png"));
}

// Makes one picture per language, each with three tooltips at once. For that, every hovered target
// gets a tooltip layer of its own.
bool writeTooltips (const Theme& theme, LookAndFeel& look, const juce::File& folder)
{
    bool ok = true;
    const struct
    {
        i18n::Lang lang;
        const char* suffix;
    } languages[] = { { i18n::Lang::english, "en" }, { i18n::Lang::deutsch, "de" }, { i18n::Lang::turkish, "tr" } };

    for (const auto& language : languages)
    {
        Canvas canvas (theme, look, 560, 230);
        auto& frequency = canvas.place (std::make_unique<juce::Component>(), { 60, 20, 80, 40 });
        // The text is attached as a property of the component and has to be there before the layer
        // is told that the component was entered.
        frequency.getProperties().set ("tamoTooltip", tamo::gui::i18n::tooltip::frequency);
        auto& threshold = canvas.place (std::make_unique<juce::Component>(), { 380, 20, 80, 40 });
        threshold.getProperties().set ("tamoTooltip", tamo::gui::i18n::tooltip::threshold);
        auto& listen = canvas.place (std::make_unique<juce::Component>(), { 220, 190, 80, 30 });
        listen.getProperties().set ("tamoTooltip", tamo::gui::i18n::tooltip::listen);

        // The targets are bare components that paint nothing, so their outlines are drawn here.
        // The captured pointers stay valid because the canvas owns the targets.
        canvas.extraPaint =
            [theme, targets = std::vector<juce::Component*> ({ &frequency, &threshold, &listen })] (juce::Graphics& g)
        {
            g.setFont (makeTextFont (9.0f));
            for (auto* target : targets)
            {
                g.setColour (theme.line);
                // Pulling the outline in by half a unit keeps the 1 unit stroke inside the
                // target's bounds.
                g.drawRoundedRectangle (target->getBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
                g.setColour (theme.textDim);
                g.drawText ("hovered", target->getBounds(), juce::Justification::centred);
            }
        };

        std::vector<std::unique_ptr<TooltipLayer>> layers;
        for (auto* target : { &frequency, &threshold, &listen })
        {
            layers.push_back (std::make_unique<TooltipLayer> (theme));
            auto& layer = *layers.back();
            // Added directly and not through place(), because the vector above owns the layers.
            // Added this way, a layer is not made visible by the canvas.
            canvas.addChildComponent (layer);
            layer.setLanguage (language.lang);
            layer.setHelpMode (true);
            // Comes last, once the layer has its place on the canvas, its language and help mode.
            layer.componentEntered (*target);
        }
        ok = save (canvas, folder.getChildFile (juce::String ("tooltip-") + language.suffix + ".png")) && ok;
        // Takes the layers off the canvas before the vector deletes them at the end of the pass.
        for (auto& layer : layers)
            canvas.removeChildComponent (layer.get());
    }
    return ok;
}

bool writeTypefaces (const Theme& theme, LookAndFeel& look, const juce::File& folder)
{
    Canvas canvas (theme, look, 760, 150);
    canvas.extraPaint = [theme] (juce::Graphics& g)
    {
        // The literal is split after the first escape because a hex escape takes in all hex digits
        // that follow: without the break, the 1 and 2 of "12.0" would become part of it.
        const auto sample = juce::String::fromUTF8 ("\xe2\x88\x92"
                                                    "12.0 dB  6.5 kHz  H\xc3\xb6hen-Band abh\xc3\xb6ren "
                                                    "Fenstergr\xc3\xb6\xc3\x9f\x65 \xc3\x84\xc3\x96\xc3\x9c  "
                                                    "ay\xc4\xb1rma \xc4\xb0\xc5\x9f\x6c\x65 \xc3\xa7\xc4\x9f\xc5\x9f");
        g.setColour (theme.text);
        int y = 14;
        // Each font takes 34 units: a heading of 12 and a sample line of 20, plus a gap of 2. The
        // four blocks start at 14, 48, 82 and 116, and the last sample ends at 148 of the 150
        // available. A fifth font needs a taller canvas.
        for (const auto& [name, font] :
             { std::pair<const char*, juce::Font> ("makeFont 16 (display)", makeFont (16.0f)),
               { "makeTextFont 16 (text)", makeTextFont (16.0f) },
               { "makeMediumFont 16", makeMediumFont (16.0f) },
               { "makeTextFont 11.5", makeTextFont (11.5f) } })
        {
            g.setColour (theme.textDim);
            g.setFont (makeTextFont (9.0f));
            g.drawText (juce::String (name) + " - " + font.getTypefaceName(), 16, y, 520, 12,
                        juce::Justification::left);
            g.setColour (theme.text);
            g.setFont (font);
            g.drawText (sample, 16, y + 12, 730, 20, juce::Justification::left);
            y += 34;
        }
    };
    return save (canvas, folder.getChildFile ("typefaces.png"));
}
} // namespace

// Exits with 2 when no folder is given, 1 when the folder cannot be created or some picture
// failed, and 0 otherwise. Arguments after the first are ignored.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: hushwell_gallery <output folder>\n";
        return 2;
    }

    // Must come before any component, font or image is made, and is destroyed after all of them
    // because it is declared first.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // An existing folder counts as success, so the gallery can be written again into the same
    // place.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto theme = tamo::plugins::hushwell::makeTheme();
    LookAndFeel look (theme);
    // Reaches components that are given no look-and-feel of their own. It has to be unset again
    // before "look" goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    bool ok = true;
    {
        // The scope ends this processor before the two window galleries run, as each of them
        // creates its own.
        tamo::plugins::hushwell::Processor processor;
        auto& state = processor.stateManager;
        // Parameters are set on a scale of 0 to 1, so the threshold of -12 is converted from its
        // own units first.
        state.getParameter ("threshold")
            .setValueNotifyingHost (state.getParameter ("threshold").convertTo0to1 (-12.0f));
        // Switched on before any canvas is built, so the toggles tied to "listen" are pictured in
        // their on state.
        state.getParameter ("listen").setValueNotifyingHost (1.0f);

        // The writer is called first and combined with the flag second, so one failed picture does
        // not stop the ones after it.
        ok = writeButtons (theme, look, folder) && ok;
        ok = writePopupMenu (theme, look, folder) && ok;
        ok = writeKnobsAndChips (theme, look, state, folder) && ok;
        ok = writeRoundTogglesAndFooter (theme, look, processor, folder) && ok;
        ok = writeTooltips (theme, look, folder) && ok;
        ok = writeTypefaces (theme, look, folder) && ok;
    }
    ok = writeChromeGallery (folder) && ok;
    ok = writeFaceGallery (folder) && ok;

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return ok ? 0 : 1;
}
