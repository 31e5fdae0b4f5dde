/*
 * Checks the Hushwell face: where its controls lie, what its state boxes show and which pixels it
 * paints. State goes from the processor and the header to pollStateBoxes, which updates the boxes
 * on the plate; the views take their values in tick. The tests call both by hand, with times of
 * their own, so that little depends on running timers. BrokenFaceTest builds a Front in a bare
 * shell from damaged data, where the other face tests use the whole Editor.
 */
#include "EditorFixture.h"
#include "gui/GuiTestSupport.h"
#include "gui/zirivirez/WindowFixture.h"

#include "gui/Toggle.h"
#include "gui/zirivirez/Front.h"
#include "gui/zirivirez/GainReductionView.h"
#include "gui/zirivirez/Lanczos.h"
#include "plugins/Hushwell/EditorTheme.h"
#include "plugins/Hushwell/resources/SkinResources.h"
#include "signals/SibilantSignal.h"

namespace tamo::test
{
using gui::zirivirez::Front;
using juce::Rectangle;

namespace
{
/** True when the plate has the box and already shows it in that state (setting it again changes
    nothing, setting the other state would). */
bool boxIs (Front& front, const juce::String& id, bool on)
{
    // There is no getter here, so the state is found by setting it. For a box that is on, asking
    // for on changes nothing, setting off reports a change, and the last call turns it on again.
    // When the first call does report a change, the box was in the other state and now stays in
    // the one asked for.
    auto& plate = front.getPlate();
    if (plate.setStateBoxOn (id, on))
        return false;
    // An id the plate does not know reports no change in either direction, so this second call
    // tells a missing box from one that is already right.
    const bool known = plate.setStateBoxOn (id, ! on);
    plate.setStateBoxOn (id, on);
    return known;
}
} // namespace

TEST_F (EditorFixture, ControlsSitOnTheirPicturedPlaces)
{
    auto editor = openEditor();
    auto& header = editor->headerBar;
    const std::pair<juce::Component*, Rectangle<int>> headerRects[] = {
        { &header.prevButton, { 136, 13, 23, 23 } },     { &header.nextButton, { 311, 13, 23, 23 } },
        { &header.presetBox, { 159, 12, 152, 25 } },     { &header.slotAButton, { 350, 15, 20, 20 } },
        { &header.slotBButton, { 373, 15, 20, 20 } },    { &header.undoButton, { 410, 15, 20, 20 } },
        { &header.redoButton, { 432, 15, 21, 20 } },     { &header.helpButton, { 486, 14, 22, 22 } },
        { &header.settingsButton, { 513, 14, 22, 22 } },
    };
    // Bounds are relative to each button's parent, not to the editor window.
    for (const auto& [button, rect] : headerRects)
        EXPECT_EQ (button->getBounds(), rect) << button->getName();

    EXPECT_EQ (editor->bottomBar.bypassToggle->getBounds(), Rectangle<int> (21, 2, 25, 25));
    ASSERT_EQ (editor->front.getFooterToggles().size(), 1u);
    EXPECT_EQ (editor->front.getFooterToggles()[0]->getBounds(), Rectangle<int> (245, 4, 70, 21));
    // The front holds the toggle, but it is a child of the bottom bar, so its bounds above are in
    // the bar's coordinates.
    EXPECT_EQ (editor->front.getFooterToggles()[0]->getParentComponent(), &editor->bottomBar);

    const Rectangle<int> knobBounds[] = { { 130, 230, 92, 108 }, { 234, 230, 92, 108 }, { 338, 230, 92, 108 } };
    // The components have whole-pixel bounds, while the round hit area keeps the fraction of the
    // pictured centre: three dials of equal size differ by a tenth of a pixel.
    const float centres[] = { 46.1f, 46.0f, 45.9f };
    ASSERT_EQ (editor->front.getKnobs().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        auto& knob = *editor->front.getKnobs()[i];
        EXPECT_EQ (knob.getBounds(), knobBounds[i]);
        EXPECT_EQ (knob.getSlider().getBounds(), Rectangle<int> (0, 0, 92, 92));
        // The chip starts at 89 while the dial reaches to 92, so they overlap by 3 pixels; 89 + 19
        // gives the knob's full height of 108.
        EXPECT_EQ (knob.getValueChip()->getBounds(), Rectangle<int> (0, 89, 92, 19));
        EXPECT_NEAR (knob.getSlider().hitRadius, 45.53f, 0.01f);
        EXPECT_NEAR (knob.getSlider().hitCentre.x, centres[i], 0.06f);
        EXPECT_NEAR (knob.getSlider().hitCentre.y, 46.2f, 0.06f);
        EXPECT_TRUE (knob.getValueChip()->skinned);
    }

    EXPECT_EQ (grView (*editor).getBounds(), Rectangle<int> (19, 0, 442, 173));
    EXPECT_EQ (metersView (*editor).getBounds(), Rectangle<int> (471, 0, 70, 173));

    // Z-order in the body: windows below the knobs, in creation order.
    const auto& children = editor->body.getChildren();
    // JUCE paints children in list order, so a lower index lies further back.
    const auto indexOf = [&children] (juce::Component* c) { return children.indexOf (c); };
    EXPECT_LT (indexOf (&grView (*editor)), indexOf (&metersView (*editor)));
    EXPECT_LT (indexOf (&metersView (*editor)), indexOf (editor->front.getKnobs()[0].get()));
    EXPECT_LT (indexOf (editor->front.getKnobs()[1].get()), indexOf (editor->front.getKnobs()[2].get()));

    EXPECT_EQ (editor->getFace(), &editor->front.getPlate());
    EXPECT_NE (header.getPresetSkin(), nullptr);
    EXPECT_FALSE (editor->corner->isGripVisible());
}

TEST_F (EditorFixture, StateBoxesFollowSlotUndoHelpListenAndBypassWithinOnePoll)
{
    auto editor = openEditor();
    auto& front = editor->front;
    // No poll has run by hand yet: the boxes have to be right as soon as the editor is built.
    EXPECT_TRUE (boxIs (front, "a", true));
    EXPECT_TRUE (boxIs (front, "b", false));
    EXPECT_TRUE (boxIs (front, "undo", false));
    EXPECT_TRUE (boxIs (front, "power", true));

    // The handler is called directly, without a mouse event, and the poll that normally follows on
    // a timer is run by hand on the next line.
    editor->headerBar.slotBButton.onClick();
    front.pollStateBoxes();
    EXPECT_TRUE (boxIs (front, "a", false));
    EXPECT_TRUE (boxIs (front, "b", true));

    // The first edit lights "undo" and the header's button follows at once.
    auto& slider = front.getKnobs()[1]->getSlider();
    // The start lies at the middle of the 92-pixel dial, well inside its hit circle. The drag goes
    // 30 pixels up, and the release carries no button any more.
    const juce::Point<float> start (46.0f, 46.0f);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    slider.mouseDown (mouseEvent (slider, start, start, held));
    slider.mouseDrag (mouseEvent (slider, start.translated (0.0f, -30.0f), start, held, 1, true));
    slider.mouseUp (mouseEvent (slider, start.translated (0.0f, -30.0f), start, {}, 1, true));
    pumpMessages (120); // the parameter tree takes the value on its own timer
    // Without this the box check below could fail merely because the edit had not reached the undo
    // history yet.
    ASSERT_TRUE (processor->stateManager.undoManager.canUndo());
    front.pollStateBoxes();
    EXPECT_TRUE (boxIs (front, "undo", true));
    EXPECT_TRUE (editor->headerBar.undoButton.isEnabled());

    editor->headerBar.onHelpClicked();
    front.pollStateBoxes();
    EXPECT_TRUE (boxIs (front, "help", true));

    processor->stateManager.getParameter ("listen").setValueNotifyingHost (1.0f);
    front.pollStateBoxes();
    EXPECT_TRUE (boxIs (front, "listen", true));

    processor->stateManager.getParameter ("bypass").setValueNotifyingHost (1.0f);
    front.pollStateBoxes();
    // The box is the inverse of the parameter: bypass at 1 means power off.
    EXPECT_TRUE (boxIs (front, "power", false));
    EXPECT_TRUE (editor->scrim.isVisible());
    // Bypass uses a lighter veil than the theme's own scrim: alpha 0x4C, about 30 percent, against
    // 0x8C, about 55 percent.
    EXPECT_EQ (editor->scrim.getColour(), juce::Colour (0x4C3E6B5Eu));
}

TEST_F (EditorFixture, KnobLayoutIdsPickTheirSpecOrGiveAZeroSizeKnob)
{
    auto editor = openEditor();
    // With an empty layout id the knob is placed by its own id, so it lands exactly on the
    // existing frequency knob.
    auto& same = editor->front.addKnob ("freq", "freq", {}, {});
    EXPECT_EQ (same.getBounds(), editor->front.getKnobs()[0]->getBounds());
    // The parameter exists but no knob spec is called "x"; zero size keeps such a knob from being
    // seen or clicked.
    auto& missing = editor->front.addKnob ("freq", "freq", {}, "x");
    EXPECT_TRUE (missing.getBounds().isEmpty());
    // The reverse case: the layout id is valid and only the parameter is missing.
    auto& unknown = editor->front.addKnob ("nope", "nope", {}, "range");
    EXPECT_FALSE (unknown.isEnabled()) << "an unknown parameter disables the knob";
    auto& toggle = editor->front.addFooterToggle ("nope", {});
    EXPECT_TRUE (toggle.getBounds().isEmpty());
}

TEST_F (EditorFixture, ClosingWithThePresetPanelOpenLeavesNothingBehind)
{
    auto editor = openEditor();
    editor->headerBar.onPresetBoxClicked();
    ASSERT_TRUE (editor->presetPanel.isVisible());
    auto* toggle = editor->front.getFooterToggles()[0].get();
    // The toggle is a child of the bottom bar but is held by the front, so its destruction crosses
    // two owners. A SafePointer turns null when its component is deleted, which makes this check
    // possible after the editor is gone.
    juce::Component::SafePointer<juce::Component> watched (toggle);
    editor.reset();
    EXPECT_EQ (watched.getComponent(), nullptr);

    // A second editor on the same processor builds and paints as the first did.
    auto again = openEditor();
    EXPECT_TRUE (again->createComponentSnapshot (again->getLocalBounds()).isValid());
}

TEST_F (EditorFixture, TwoInstancesWithOpenEditorsAreIndependent)
{
    // Declared before the editors, so that it is destroyed after the second editor, which works on
    // it.
    plugins::hushwell::Processor other;
    auto first = openEditor();
    auto second = std::make_unique<Editor> (other);

    second->headerBar.slotBButton.onClick();
    first->front.pollStateBoxes();
    second->front.pollStateBoxes();
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 0);
    EXPECT_EQ (other.stateManager.getCurrentSlot(), 1);
    EXPECT_TRUE (boxIs (first->front, "a", true));
    EXPECT_TRUE (boxIs (second->front, "b", true));

    // Both entries are set, though the view reads only the first; the second belongs to another
    // reader. The other processor is left untouched.
    processor->gainReductionDb[0] = -10.0f;
    processor->gainReductionDb[1] = -10.0f;
    // The time is counted from each view's own last tick, so it moves forward by one 33 ms frame
    // whatever the clock says.
    grView (*first).tick (grView (*first).getLastTickMs() + 33.0);
    grView (*second).tick (grView (*second).getLastTickMs() + 33.0);
    EXPECT_EQ (grView (*first).getDisplayDb(), -10.0f);
    EXPECT_EQ (grView (*second).getDisplayDb(), 0.0f);
}

TEST_F (EditorFixture, IdleEditorStopsRepaintingItsWindowsOnceTheHistoryHasDrained)
{
    auto editor = openEditor();
    signals::LiveFeed feed (*processor);
    feed.play (editor.get(), 2.0);
    // Proves that reduction took place before the silence; otherwise the test would also pass with
    // windows that had never moved.
    ASSERT_LT (grView (*editor).getDisplayDb() + processor->gainReductionDb[1].load(), -1.0f);

    // Silence: the history scrolls flat (200 points at 50 Hz), the meters fall to the floor.
    for (int i = 0; i < 300; ++i)
        feed.play (editor.get(), 0.033, 0.0f);
    // The loop above played 300 steps of 33 ms, 9.9 s of silence, while 200 points at 50 Hz scroll
    // out in 4 s. The counts are therefore taken at rest, and another 9.9 s must not add a single
    // request.
    const auto gr = grView (*editor).getRepaintRequests();
    const auto meters = metersView (*editor).getRepaintRequests();
    for (int i = 0; i < 300; ++i)
        feed.play (editor.get(), 0.033, 0.0f);
    EXPECT_EQ (grView (*editor).getRepaintRequests(), gr);
    EXPECT_EQ (metersView (*editor).getRepaintRequests(), meters);
}

/** A face built from data of a test's own: what a broken resource or layout shows. */
class BrokenFaceTest : public EditorFixture
{
protected:
    // Builds one control of each kind on the given data, feeds the views, paints at two sizes and
    // keeps the resulting bounds for the test to check. Getting to the end is part of the test:
    // damaged data must neither crash the building nor the painting.
    void buildAndPaint (gui::zirivirez::Data data)
    {
        // The front works on the shell, so the shell comes first and is destroyed last.
        gui::EditorShell shell (*processor, plugins::hushwell::makeTheme(), 560, 480);
        Front front (shell, *processor, std::move (data));
        auto& gr = front.addGainReductionWindow ("gr", processor->gainReductionDb);
        auto& meters = front.addLevelMetersWindow ("meters", &processor->inputMeter, &processor->outputMeter);
        auto& knob = front.addKnob ("threshold", "threshold", {});
        auto& listen = front.addFooterToggle ("listen", {});
        // A reduction and a lit clip give the views something to draw, so their painting code runs
        // past the idle picture.
        processor->gainReductionDb[0] = -5.0f;
        processor->inputMeter.clip = true;
        gr.tick (gr.getLastTickMs() + 33.0);
        meters.tick (meters.getLastTickMs() + 33.0);
        front.pollStateBoxes();

        for (float scale : { 1.0f, 2.0f })
        {
            shell.setSize (juce::roundToInt (560 * scale), juce::roundToInt (480 * scale));
            const auto image = shell.createComponentSnapshot (shell.getLocalBounds(), true, 1.0f);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (560 * scale));
        }
        // Copied because the controls end with this function. The shell is at 1120 by 960 by now,
        // yet an intact layout still gives the knob its size at 560 by 480: scaling does not touch
        // a control's own bounds.
        knobBounds = knob.getBounds();
        listenBounds = listen.getBounds();
        grBounds = gr.getBounds();
    }

    Rectangle<int> knobBounds, listenBounds, grBounds;
};

TEST_F (BrokenFaceTest, MissingResourcesGiveAnEmptyFaceWithoutHittableControls)
{
    // With no data at all the controls are still created, but empty bounds leave nothing to hit.
    buildAndPaint (gui::zirivirez::loadData (nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_TRUE (knobBounds.isEmpty());
    EXPECT_TRUE (listenBounds.isEmpty());
    EXPECT_TRUE (grBounds.isEmpty());
}

TEST_F (BrokenFaceTest, AnUnparsableLayoutKeepsThePlatesAndHidesTheControls)
{
    // The text stops inside the windows array, so the parser fails after it has already read a
    // valid start.
    const char broken[] = "{ \"design\": [701, 601], \"windows\": [ ";
    int size0 = 0, size1 = 0;
    const auto* plate0 =
        gui::zirivirez::resources::getNamedResource (plugins::hushwell::skinResources(), "plate0_jpg", size0);
    const auto* plate1 =
        gui::zirivirez::resources::getNamedResource (plugins::hushwell::skinResources(), "plate1_jpg", size1);
    // The plates are the real ones, so the layout is the only broken part. The - 1 leaves out the
    // string's terminating zero, which is not part of the JSON.
    auto data = gui::zirivirez::loadData (plate0, size0, plate1, size1, broken, (int) sizeof (broken) - 1);
    // Checked before the data is moved into buildAndPaint.
    EXPECT_TRUE (data.error.isNotEmpty());
    buildAndPaint (std::move (data));
    EXPECT_TRUE (knobBounds.isEmpty());
}

TEST_F (BrokenFaceTest, WindowsAndKnobsMissingFromTheLayoutAreBuiltWithoutGeometry)
{
    // Unlike the test before, this layout parses without trouble; only the entries looked up by id
    // are gone.
    auto data = gui::zirivirez::loadData (plugins::hushwell::skinResources());
    data.layout.windows.clear();
    data.layout.knobs.clear();
    data.layout.footerItems.clear();
    buildAndPaint (std::move (data));
    EXPECT_TRUE (knobBounds.isEmpty());
    EXPECT_TRUE (listenBounds.isEmpty());
    EXPECT_TRUE (grBounds.isEmpty());
}

TEST_F (BrokenFaceTest, AnUndecodablePlateFallsBackAndTheLayoutStillPlacesTheControls)
{
    int layoutSize = 0;
    const auto* layout =
        gui::zirivirez::resources::getNamedResource (plugins::hushwell::skinResources(), "layout_json", layoutSize);
    const char notJpeg[] = "this is not a picture";
    // These bytes are present but are no picture, and the layout is the real one. The terminating
    // zeros counted in the sizes make no difference to that.
    auto data =
        gui::zirivirez::loadData (notJpeg, (int) sizeof (notJpeg), notJpeg, (int) sizeof (notJpeg), layout, layoutSize);
    // Bytes that cannot be decoded are reported in the same words as a plate that is not there.
    EXPECT_EQ (data.error, "plate0.jpg / plate1.jpg not embedded");
    buildAndPaint (std::move (data));
    // The position comes from the layout alone, so the knob sits where it does with intact plates.
    EXPECT_EQ (knobBounds, Rectangle<int> (234, 230, 92, 108));
}

/** Every pixel outside the live controls and the preset name is the plate's own resampled picture. */
TEST_F (EditorFixture, NoChromePaintsOverThePhotograph)
{
    for (float scale : { 1.0f, 2.0f })
    {
        auto editor = openEditor (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // The reference is resampled from the plate's composite straight to the snapshot's size,
        // so the comparison can ask for equal pixels instead of a tolerance.
        const auto reference = gui::zirivirez::Lanczos3::resampled (editor->front.getPlate().getComposite(),
                                                                    image.getWidth(), image.getHeight());

        juce::RectangleList<int> live;
        auto exclude = [&] (juce::Component& c)
        {
            const auto area = editor->getLocalArea (&c, c.getLocalBounds().toFloat());
            // Scaled edges can fall between pixels, so the area is rounded outwards and widened by
            // one pixel for what antialiasing spreads over the edge.
            live.add (area.getSmallestIntegerContainer().expanded (1));
        };
        for (auto& knob : editor->front.getKnobs())
            exclude (*knob);
        for (auto& window : editor->front.getWindows())
            exclude (*window);
        // The other header buttons and the footer toggles are not excluded: with the editor at
        // rest they must leave the photograph as it is.
        exclude (editor->headerBar.presetBox);

        int compared = 0, differing = 0;
        juce::Point<int> firstDifference;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (live.containsPoint ({ x, y }))
                    continue;
                ++compared;
                // The counter goes up only for pixels that differ, because && skips its right side
                // otherwise; the old value is 0 just once, which records the first difference.
                if (image.getPixelAt (x, y) != reference.getPixelAt (x, y) && differing++ == 0)
                    firstDifference = { x, y };
            }
        // Guards against excluded areas growing so large that hardly anything is compared.
        EXPECT_GT (compared, image.getWidth() * image.getHeight() / 2);
        EXPECT_EQ (differing, 0) << "at scale " << scale << ", first at " << firstDifference.toString();
    }
}
namespace
{
/** Where every live part of the editor lies, in the editor window's own coordinates. */
std::vector<juce::Rectangle<float>> liveAreas (plugins::hushwell::Editor& editor)
{
    // The order is fixed by this code, so entry i is the same part in two editors of the same
    // make. The chips are listed besides their knobs, to catch one that is displaced inside its
    // knob.
    std::vector<juce::Component*> parts;
    for (auto& knob : editor.front.getKnobs())
    {
        parts.push_back (knob.get());
        parts.push_back (knob->getValueChip());
    }
    for (auto& window : editor.front.getWindows())
        parts.push_back (window.get());
    for (auto& toggle : editor.front.getFooterToggles())
        parts.push_back (toggle.get());
    parts.push_back (&editor.headerBar.presetBox);

    std::vector<juce::Rectangle<float>> areas;
    // getLocalArea follows the parents' transforms, so the results include the editor's scale, and
    // floats keep the fractions it produces.
    for (auto* part : parts)
        areas.push_back (editor.getLocalArea (part, part->getLocalBounds().toFloat()));
    return areas;
}

/** Mean difference per colour channel of two images of one size, 0 … 255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // The second image must be at least as large as the first, and neither may be empty. If one
    // channel is off by 3 in every pixel, the result is 3 / 3 = 1.0.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}
} // namespace

TEST_F (EditorFixture, EverySizeOpensAsTheBaseEditorScaledWhereverTheScaleComesFrom)
{
    const auto scaleFile =
        folder.get().getChildFile ("Tamo Audio").getChildFile ("Hushwell").getChildFile ("ui-scale.txt");
    std::vector<juce::Rectangle<float>> baseAreas;
    juce::Image baseImage;
    {
        // The editor is built directly instead of through openEditor, which would set a size and
        // hide what the constructor chose.
        auto base = std::make_unique<Editor> (*processor);
        ASSERT_EQ (base->getBounds(), Rectangle<int> (0, 0, 560, 480));
        baseAreas = liveAreas (*base);
        baseImage = snapshot (*base);
        // No save is left pending, so that the next opening finds only the scale this test sets
        // up.
        base->scaleSaveTimer.stopTimer();
    }

    // The order matters twice: the values index the array of names below, and menu has to run
    // first because its picture is what the other three are compared with.
    enum class Source
    {
        menu,
        drag,
        file,
        state
    };
    for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
    {
        juce::Image resizedImage; // the editor opened at 100 % and then resized, as the menu does
        for (const auto source : { Source::menu, Source::drag, Source::file, Source::state })
        {
            const auto what =
                juce::String (scale) + " from the " + std::array{ "menu", "drag", "file", "state" }[(size_t) source];
            // Both stores of the scale are reset for each case, so that just the source under test
            // can supply it.
            scaleFile.deleteFile();
            processor->stateManager.editorScale = 1.0f;
            if (source == Source::file)
            {
                ASSERT_TRUE (scaleFile.getParentDirectory().createDirectory());
                // Written before the editor is built, since the constructor has to pick it up;
                // 0.75 is stored as "0.7500".
                ASSERT_TRUE (scaleFile.replaceWithText (juce::String (scale, 4)));
            }
            if (source == Source::state)
                processor->stateManager.editorScale = scale;

            auto editor = std::make_unique<Editor> (*processor);
            // At 0.75 this gives 420 by 360, at 1.25 it gives 700 by 600.
            const int width = juce::roundToInt (560.0f * scale), height = juce::roundToInt (480.0f * scale);
            // Menu and drag act on an editor that opened at 100 percent; file and state were set
            // before it was built, so for them nothing is left to do here.
            if (source == Source::menu)
                editor->headerBar.onScaleChosen (scale);
            if (source == Source::drag)
                editor->setBoundsConstrained ({ 0, 0, width, height });
            ASSERT_EQ (editor->getBounds(), Rectangle<int> (0, 0, width, height)) << what;

            const auto areas = liveAreas (*editor);
            ASSERT_EQ (areas.size(), baseAreas.size());
            for (size_t i = 0; i < areas.size(); ++i)
            {
                // At 1.5 the preset box of 152 by 25 becomes 228 by 37.5, so the areas are
                // compared as floats with a small tolerance.
                const auto expected = baseAreas[i] * scale;
                EXPECT_NEAR (areas[i].getX(), expected.getX(), 0.01f) << what << ", part " << i;
                EXPECT_NEAR (areas[i].getY(), expected.getY(), 0.01f) << what << ", part " << i;
                EXPECT_NEAR (areas[i].getWidth(), expected.getWidth(), 0.01f) << what << ", part " << i;
                EXPECT_NEAR (areas[i].getHeight(), expected.getHeight(), 0.01f) << what << ", part " << i;
            }

            // The picture equals the resized editor's, and is the base editor's resampled to this
            // size but for fine detail (a misplaced live layer at 75 % measured 2.2, a right one 0.8).
            const auto image = snapshot (*editor);
            if (source == Source::menu)
                resizedImage = image;
            else
                EXPECT_LT (meanDifference (image, resizedImage), 0.01) << what;
            EXPECT_LT (
                meanDifference (image, baseImage.rescaled (width, height, juce::Graphics::highResamplingQuality)), 3.0)
                << what;

            // Stopped before the editor goes, so that this case's scale is not saved into the next
            // one.
            editor->scaleSaveTimer.stopTimer();
            editor.reset();
        }
    }
    scaleFile.deleteFile();
}

TEST (GainReductionView, ReadsTheProcessorsFirstReaderAndLeavesTheSecondAlone)
{
    TempFolder folder;
    ScopedAppData appData (folder.get());
    plugins::hushwell::Processor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    auto buffer = signals::SibilantSignal (48000.0).speechLike (0.5, 2);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Read before the view ticks, because the tick takes the value out of the first entry.
    const auto published = processor.gainReductionDb[0].load();
    // Without real reduction both entries would be 0 and the checks below could not tell a read
    // entry from an untouched one.
    ASSERT_LT (published, -1.0f);

    auto layout = WindowLayouts::embedded();
    gui::zirivirez::GainReductionView view (layout, *layout.findWindow ("gr"), processor.gainReductionDb);
    view.tick (view.getLastTickMs() + 33.0);
    EXPECT_EQ (view.getDisplayDb(), published);
    // Reading resets the view's own entry to 0, while the second keeps its value for the other
    // reader. A view that read the wrong entry would fail one of these two checks.
    EXPECT_EQ (processor.gainReductionDb[0].load(), 0.0f);
    EXPECT_EQ (processor.gainReductionDb[1].load(), published);
    // The readout shows one decimal: a reduction of -6.04 would read "-6.0 dB".
    EXPECT_EQ (view.maxReadoutText(), juce::String (published, 1) + " dB");
}
} // namespace tamo::test
