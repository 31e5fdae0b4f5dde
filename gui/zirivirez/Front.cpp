/*
 * Fits a picture-based skin over an existing editor shell: a plate becomes the shell's face, the
 * shell's own controls are moved under the pictured ones, and knobs, toggles and windows are added
 * at places read from the layout. Placements go from design units to base coordinates and then to
 * those of the parent component. One timer drives the rest, ticking the windows and asking a
 * predicate per state box whether the plate should show it on. The shell, its header and the
 * components hold pointers into this object, so the destructor undoes those links before anything
 * is freed.
 */
#include "gui/zirivirez/Front.h"

#include "gui/Toggle.h"
#include "gui/Typography.h"
#include "gui/zirivirez/KnobPainter.h"

namespace tamo::gui::zirivirez
{
namespace
{
// Written as "greater than zero" so that a NaN size also counts as no area.
bool hasArea (juce::Rectangle<float> r) { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }
} // namespace

// The plate is built from layout.design, so the layout has to be initialised before it. The state
// boxes are registered and polled once before the timer starts, so the first picture already shows
// the real states instead of waiting for a tick.
Front::Front (EditorShell& shellToUse, core::ProcessorBase& processorToUse, Data data)
    : shell (shellToUse)
    , processor (processorToUse)
    , layout (std::move (data.layout))
    , plate (data.plate0, data.plate1, layout.design)
    , invisibleLook (shellToUse.theme)
{
    plate.onRepaintNeeded = [this] { shell.repaint(); };
    shell.setFace (&plate);

    shell.scrim.setColour (juce::Colour (scrimArgb));
    shell.scrim.repaint();
    if (shell.corner != nullptr)
    {
        shell.corner->setGripVisible (false);
        shell.corner->repaint();
    }

    applyHeaderLayout();

    // The pictured power lever takes the footer's bypass switch; the footer then draws nothing.
    const auto powerArea = basePlacement (layout.power).translated (0, -shell.bottomBar.getY());
    // The bar's children are placed relative to the bar, while the layout counts from the top of
    // the editor. With the bar at y = 600, a lever at y = 610 ends up at y = 10 within it.
    shell.bottomBar.setSkinLayout (powerArea);
    if (shell.bottomBar.bypassToggle != nullptr)
        shell.bottomBar.bypassToggle->invisible = true;
    if (shell.bottomBar.deltaToggle != nullptr)
        shell.bottomBar.deltaToggle->setVisible (false);

    registerStateBoxes();
    pollStateBoxes();
    startTimer (pollIntervalMs);
}

// The order matters. The timer stops first so that no tick meets half-destroyed parts, then the
// shell and the header drop their pointers to the plate and the preset skin. The toggles let go of
// invisibleLook while both still exist, because a look-and-feel must not be destroyed while a
// component uses it.
Front::~Front()
{
    stopTimer();
    plate.onRepaintNeeded = nullptr;
    shell.setFace (nullptr);
    shell.headerBar.setPresetSkin (nullptr);
    for (auto& toggle : footerToggles)
        toggle->setLookAndFeel (nullptr);

    stateBoxPredicates.clear();
    windows.clear();
    footerToggles.clear();
    knobs.clear();
    presetSkin.reset();
}

juce::Rectangle<int> Front::basePlacement (const ItemSpec& item) const
{
    const auto rect = hasArea (item.hit) ? item.hit : item.box;
    return layout.toBase (rect).getSmallestIntegerContainer();
}

void Front::applyHeaderLayout()
{
    auto& header = shell.headerBar;
    const auto prev = basePlacement (layout.prev);
    const auto next = basePlacement (layout.next);
    auto preset = basePlacement (layout.preset);

    // The name box stops where the arrows begin.
    const auto left = std::max (preset.getX(), prev.getRight());
    const auto right = std::min (preset.getRight(), next.getX());
    // If the arrows leave no room, the box gets width zero rather than a negative one. A preset
    // from 100 to 300 with arrows ending at 110 and starting at 290 becomes x = 110, width 180;
    // with left = 120 and right = 115 it becomes x = 115, width 0.
    preset = { std::min (left, right), preset.getY(), right - left >= 1 ? right - left : 0, preset.getHeight() };

    header.setSkinLayout (prev, next, preset, basePlacement (layout.a), basePlacement (layout.b),
                          basePlacement (layout.undo), basePlacement (layout.redo), basePlacement (layout.help),
                          basePlacement (layout.settings));

    if (header.skinButtonLookAndFeel == nullptr)
        header.skinButtonLookAndFeel = std::make_unique<InvisibleButtonLookAndFeel> (header.theme);
    for (auto* slot : { &header.slotAButton, &header.slotBButton })
        if (&slot->getLookAndFeel() != header.skinButtonLookAndFeel.get())
            slot->setLookAndFeel (header.skinButtonLookAndFeel.get());

    for (auto* icon : { &header.undoButton, &header.redoButton, &header.helpButton, &header.settingsButton })
        icon->setSkinDrawn (true);
    header.resized();
    header.repaint();

    const auto scale = layout.meanScale();
    const auto colourName = layout.preset.color.isNotEmpty() ? layout.preset.color : juce::String ("ink");
    const auto fontSpec = layout.font (layout.preset.font.isNotEmpty() ? layout.preset.font : juce::String ("preset"));
    // The text centre, width limit and font size are in design units, so each is converted here.
    // The skin stays owned by this object and the header gets a plain pointer, which the
    // destructor takes back.
    presetSkin = std::make_unique<PresetTextSkin> (
        &header.presetBox, layout.toBase (layout.preset.textCenter), layout.preset.maxTextW * scale,
        makeFontForWeight (fontSpec.weight, fontSpec.px * scale), layout.colour (colourName));
    header.setPresetSkin (presetSkin.get());
}

void Front::registerStateBoxes()
{
    for (const auto* item : { &layout.a, &layout.b, &layout.undo, &layout.redo, &layout.help })
        if (item->hasStateBox)
            plate.registerStateBox (item->id, item->stateBox);
    if (layout.power.hasStateBox)
        plate.registerStateBox ("power", layout.power.stateBox);
    for (const auto& item : layout.footerItems)
        if (item.hasStateBox)
            plate.registerStateBox (item.id, item.stateBox);

    // The lambdas refer to the processor's own state manager, not to this local name, so they stay
    // valid after the function returns for as long as the processor lives.
    auto& state = processor.stateManager;
    addStateBox ("a", [&state] { return state.getCurrentSlot() == 0; });
    addStateBox ("b", [&state] { return state.getCurrentSlot() == 1; });
    addStateBox ("undo", [&state] { return state.undoManager.canUndo(); });
    addStateBox ("redo", [&state] { return state.undoManager.canRedo(); });
    addStateBox ("help", [this] { return shell.tooltipLayer.isHelpMode(); });
    // The lever shows the opposite of the parameter: bypass at 0.0 lights it, bypass at 1.0 turns
    // it off. Without a bypass parameter no predicate is added and polling leaves this box alone.
    if (auto* bypass = processor.getBypassParameter())
        addStateBox ("power", [bypass] { return bypass->getValue() < 0.5f; });
}

// Keeps at most one predicate per id: a second call with the same id replaces the first, so two
// conditions can't fight over one box on every poll.
void Front::addStateBox (const juce::String& id, std::function<bool()> isOn)
{
    for (auto& entry : stateBoxPredicates)
    {
        if (entry.id == id)
        {
            entry.isOn = std::move (isOn);
            return;
        }
    }
    stateBoxPredicates.push_back ({ id, std::move (isOn) });
}

bool Front::isHidden() const
{
    // Headless (no window of its own) counts as shown: the state boxes are still kept in step.
    const auto* peer = shell.getPeer();
    return peer != nullptr && (peer->isMinimised() || ! shell.isShowing());
}

void Front::onTimer()
{
    // Whether the window is minimised is a question to the window server: asked once a second,
    // and four times a second while hidden, when nothing is drawn or ticked.
    if (--framesUntilShownCheck <= 0)
    {
        hidden = isHidden();
        // While hidden, each tick checks again, so drawing resumes on the first tick after the
        // window returns. While shown, the count spreads the check over about a second: an
        // interval of 20 ms would give 50 ticks.
        framesUntilShownCheck = hidden ? 1 : 1000 / pollIntervalMs;
        const auto interval = hidden ? hiddenPollIntervalMs : pollIntervalMs;
        if (getTimerInterval() != interval)
            startTimer (interval);
    }
    if (hidden)
        return;

    // The windows follow this one clock, so the message thread wakes once a frame for all of them.
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    for (auto& window : windows)
        window->tick (nowMs);
    pollStateBoxes();

#if JUCE_WINDOWS
    // On Windows the framework holds every repaint until the display's next vertical blank, which
    // it learns from DXGI; where none ever comes (Wine), nothing asked since a window was shown
    // would reach the screen. The frame hands over what is waiting itself, for the editor and for
    // the windows it opened (menus, tooltips).
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        juce::ComponentPeer::getPeer (i)->performAnyPendingRepaintsNow();
#endif
}

void Front::pollStateBoxes()
{
    bool historyChanged = false;
    for (auto& entry : stateBoxPredicates)
    {
        // The repaint is limited to the box's own area and happens only when setStateBoxOn returns
        // true, so a tick without changes costs no drawing.
        if (plate.setStateBoxOn (entry.id, entry.isOn()))
        {
            shell.repaint (plate.stateBoxArea (entry.id, shell.getLocalBounds()));
            historyChanged = historyChanged || entry.id == "undo" || entry.id == "redo";
        }
    }

    // The header's buttons follow at once instead of at its own slower refresh.
    if (historyChanged)
        shell.headerBar.refresh();
}

Knob& Front::addKnob (const juce::String& paramId, const juce::String& label, const juce::String& tooltip,
                      const juce::String& layoutId)
{
    // layoutId lets a knob use a layout entry named differently from its parameter. The first
    // matching entry wins; without one, spec keeps its default values.
    const auto name = layoutId.isNotEmpty() ? layoutId : paramId;
    KnobSpec spec;
    for (const auto& candidate : layout.knobs)
    {
        if (candidate.id == name)
        {
            spec = candidate;
            break;
        }
    }

    auto knob = std::make_unique<Knob> (processor.stateManager, paramId, label, shell.theme, spec.bipolar, tooltip,
                                        Knob::Size::Medium);

    const auto scale = layout.meanScale();
    const auto centre = layout.toBase (spec.center);
    // Half the side of the square that takes the mouse. With hitR = 40 and a scale of 0.5, r is
    // 20, and a centre at (100, 200) gives a square from (80, 180) to (120, 220).
    const auto r = spec.hitR * scale;
    const juce::Rectangle<float> hitSquare (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    // The value's y is a text baseline, so the strip reaches 16 design units above it for the
    // digits and 7 below. A baseline at 300 gives 284 to 307, converted to base coordinates as a
    // whole.
    const auto valueArea = layout.toBase (
        juce::Rectangle<float> (spec.valueCenter.x - spec.hitR, spec.valueCenter.y - 16.0f, 2.0f * spec.hitR, 23.0f));

    juce::Rectangle<float> bounds;
    if (! hasArea (valueArea))
        bounds = hitSquare;
    else if (! (2.0f * r > 0.0f))
        bounds = valueArea;
    else
        bounds = hitSquare.getUnion (valueArea);

    const auto bodyOrigin = shell.body.getPosition().toFloat();
    const auto knobBounds = (bounds - bodyOrigin).getSmallestIntegerContainer();
    knob->setBounds (knobBounds);

    // Base coordinates of the knob's own top-left: its parts are placed relative to it.
    const auto knobOrigin = knobBounds.getPosition().toFloat() + bodyOrigin;
    Knob::SkinGeometry geometry;
    geometry.sliderBounds = (hitSquare - knobOrigin).getSmallestIntegerContainer();
    geometry.chipBounds = (valueArea - knobOrigin).getSmallestIntegerContainer();
    geometry.hitCentre = centre - knobOrigin;
    geometry.needleCentre = centre - knobOrigin;
    knob->setSkinGeometry (geometry, std::max (r, 0.0f));

    // Shared ownership because std::function needs a copyable callable, which a lambda holding a
    // unique_ptr is not. The painter lives as long as the knob's callback.
    auto painter = std::make_shared<KnobPainter> (layout, spec, centre - knobOrigin);
    knob->customPaint = [painter] (juce::Graphics& g, float proportion) { painter->paint (g, proportion); };
    knob->repaint();

    if (auto* chip = knob->getValueChip())
    {
        const auto valueFont = layout.font ("value");
        // The chip draws in its own coordinates, so both the knob's origin and the chip's position
        // inside the knob are subtracted. The chip must already be in its place when this runs.
        chip->skin.origin = layout.toBase (spec.valueCenter) - knobOrigin - chip->getPosition().toFloat();
        chip->skin.centred = true;
        chip->skin.font = makeFontForWeight (valueFont.weight, valueFont.px * scale);
        chip->skin.colour = layout.colour ("ink");
        chip->skin.maxWidth = valueArea.getWidth();
        chip->skin.unicodeMinus = true;
        chip->skinned = true;
        chip->repaint();
    }

    knob->setVisible (true);
    shell.body.addAndMakeVisible (*knob);
    knobs.push_back (std::move (knob));
    // The vector holds pointers, so this reference stays valid when later knobs make it grow,
    // until the destructor clears the list.
    return *knobs.back();
}

juce::Button& Front::addFooterToggle (const juce::String& paramId, const juce::String& tooltip)
{
    ItemSpec item;
    for (const auto& candidate : layout.footerItems)
    {
        if (candidate.id == paramId)
        {
            item = candidate;
            break;
        }
    }
    const auto text = item.text.isNotEmpty() ? item.text : paramId;

    auto toggle = std::make_unique<Toggle> (processor.stateManager, paramId, text, tooltip);
    toggle->setComponentID (paramId);
    if (&toggle->getLookAndFeel() != &invisibleLook)
        toggle->setLookAndFeel (&invisibleLook);
    toggle->setBounds (basePlacement (item).translated (0, -shell.bottomBar.getY()));
    toggle->setVisible (true);
    shell.bottomBar.addAndMakeVisible (*toggle);

    // getRawParameterValue gives null for an unknown id, and then no predicate is added. The
    // atomic is read afresh at each poll, so the box follows host automation as well as clicks.
    if (auto* parameter = processor.stateManager.apvts.getRawParameterValue (paramId))
        addStateBox (item.id, [parameter] { return parameter->load() > 0.5f; });

    footerToggles.push_back (std::move (toggle));
    return *footerToggles.back();
}

void Front::placeWindow (const juce::String& id, std::unique_ptr<WindowView> view)
{
    view->setComponentID (id);
    view->placeIn (shell.body.getPosition().toFloat(), shell.body.getLocalBounds());
    // onTimer ticks every entry in windows with a shared time, so a clock of the view's own would
    // be a second source of updates. Adding the view to the body does not hand over ownership; the
    // list keeps it alive.
    view->stopOwnClock();
    view->setVisible (true);
    shell.body.addAndMakeVisible (*view);
    windows.push_back (std::move (view));
}

GainReductionView& Front::addGainReductionWindow (const juce::String& id, std::atomic<float>* gainReduction)
{
    const auto* found = layout.findWindow (id);
    auto view = std::make_unique<GainReductionView> (layout, found != nullptr ? *found : WindowSpec(), gainReduction);
    // The reference is taken before the pointer is moved away. The move changes the owner and not
    // the object's address, so it is still valid to return.
    auto& result = *view;
    placeWindow (id, std::move (view));
    return result;
}

LevelMetersView& Front::addLevelMetersWindow (const juce::String& id, dsp::LevelMeterState* in,
                                              dsp::LevelMeterState* out)
{
    // An id the layout doesn't know still yields a view, built from a default WindowSpec, so
    // callers always get a usable reference and need no null check.
    const auto* found = layout.findWindow (id);
    auto view = std::make_unique<LevelMetersView> (layout, found != nullptr ? *found : WindowSpec(), in, out);
    auto& result = *view;
    placeWindow (id, std::move (view));
    return result;
}
} // namespace tamo::gui::zirivirez
