/*
 * Exercises a knob bound to the "threshold" parameter by sending mouse events to its slider and
 * reading the parameter back as a proportion from 0 to 1. The fixture starts each test with an
 * empty undo history, and its helpers move parameter values into the state tree at known moments,
 * so undo results do not hang on timing. The tests cover construction, layout, drag distance,
 * reset gestures and undo grouping, then apply a skin geometry to check hit testing and painting.
 */
#include "gui/Knob.h"
#include "GuiTestSupport.h"
#include "gui/I18n.h"
#include "gui/LookAndFeel.h"
#include "support/TempFolder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

using namespace tamo::gui;
using tamo::test::pumpMessages;

namespace
{
class KnobTest : public ::testing::Test
{
protected:
    KnobTest()
    {
        knob.setBounds (0, 0, 120, 150);
        // JUCE components start out invisible, and getComponentAt() finds nothing in an invisible
        // one, so the hit tests depend on this.
        knob.setVisible (true);
        settle();
        processor.stateManager.undoManager.clearUndoHistory();
    }

    /** Delivers pending messages, then moves the parameter values into the state tree now: the
        framework does that on a timer whose interval grows while idle, so under load the undo
        history would otherwise depend on when that timer happens to fire. */
    void settle (int milliseconds = 20)
    {
        pumpMessages (milliseconds);
        // Called for its side effect of flushing the parameters into the tree; the returned copy
        // is dropped.
        processor.stateManager.apvts.copyState();
    }

    // Reads the parameter itself, not the tree, so a result can be checked right after a gesture
    // without settling.
    float proportion (const char* id) { return processor.stateManager.getParameter (id).getValue(); }

    void setProportion (const char* id, float value)
    {
        processor.stateManager.getParameter (id).setValueNotifyingHost (value);
        settle();
        // Clearing comes after settling, otherwise the flushed value would still enter the history
        // and a test would find an extra step to undo.
        processor.stateManager.undoManager.clearUndoHistory();
    }

    /** The skin's layout: dial at (10, 20, 100, 100) with a hit circle of radius 40 around its centre. */
    void skin()
    {
        Knob::SkinGeometry geometry;
        geometry.sliderBounds = { 10, 20, 100, 100 };
        geometry.chipBounds = { 20, 122, 80, 22 };
        // Given in the knob's coordinates; in the slider's own it is (50, 50), because the slider
        // starts at (10, 20).
        geometry.hitCentre = { 60.0f, 70.0f };
        knob.setSkinGeometry (geometry, 40.0f);
    }

    tamo::test::TestProcessor processor;
    Theme theme = tamo::test::makeTestTheme();
    // Declared last so that it is destroyed before the processor whose state it is attached to.
    Knob knob{ processor.stateManager, "threshold", "Threshold", theme, false, tamo::gui::i18n::tooltip::threshold,
               Knob::Size::Large };
};
} // namespace

TEST_F (KnobTest, UnknownIdGivesADisabledEmptyKnob)
{
    Knob unknown (processor.stateManager, "nope", "Nope", theme, false, "tip", Knob::Size::Small);
    EXPECT_FALSE (unknown.isEnabled());
    EXPECT_EQ (unknown.getValueChip(), nullptr);
    EXPECT_EQ (unknown.getNumChildComponents(), 0);
    // The tooltip text passed in must not be stored either when the parameter does not exist.
    EXPECT_FALSE (unknown.getProperties().contains ("tamoTooltip"));
}

TEST_F (KnobTest, ConstructionStoresCaptionTooltipAndSliderSettings)
{
    EXPECT_EQ (knob.getLabel(), "threshold");
    EXPECT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_NE (knob.getValueChip(), nullptr);
    for (juce::Component* c :
         { static_cast<juce::Component*> (&knob), static_cast<juce::Component*> (&knob.getSlider()) })
        EXPECT_EQ (c->getProperties()["tamoTooltip"].toString(), tamo::gui::i18n::tooltip::threshold);

    const auto rotary = knob.getSlider().getRotaryParameters();
    // 1.25 pi to 2.75 pi, a sweep of 270 degrees. JUCE measures clockwise from twelve o'clock, so
    // the dial runs from lower left over the top to lower right.
    EXPECT_NEAR (rotary.startAngleRadians, 3.9269909f, 1e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.6393805f, 1e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST_F (KnobTest, LayoutBeforeTheSkinArrives)
{
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (0, 15, 120, 110));
    // Centred, as (120 - 64) / 2 = 28, and ending at the knob's bottom edge, 130 + 20 = 150.
    EXPECT_EQ (knob.getValueChip()->getBounds(), juce::Rectangle<int> (28, 130, 64, 20));
}

TEST_F (KnobTest, OneHundredSeventyPixelsCoverTheWholeRange)
{
    setProportion ("threshold", 0.0f);
    // 85 pixels upwards, half of 170, so the value goes from 0 to 0.5.
    tamo::test::drag (knob.getSlider(), { 50.0f, 100.0f }, { 50.0f, 15.0f });
    EXPECT_NEAR (proportion ("threshold"), 0.5f, 0.01f);

    setProportion ("threshold", 0.0f);
    // The full 170 pixels; the pointer ends above the slider, as a real drag may.
    tamo::test::drag (knob.getSlider(), { 50.0f, 100.0f }, { 50.0f, -70.0f });
    EXPECT_FLOAT_EQ (proportion ("threshold"), 1.0f);
}

TEST_F (KnobTest, ShiftDragMovesFinely)
{
    setProportion ("threshold", 0.5f);
    // The same 85 pixels as the normal half-range drag, so the two results can be compared
    // directly.
    tamo::test::drag (knob.getSlider(), { 50.0f, 100.0f }, { 50.0f, 15.0f }, juce::ModifierKeys::shiftModifier);
    const float moved = proportion ("threshold") - 0.5f;
    EXPECT_GT (moved, 0.0f);
    EXPECT_LT (moved, 0.2f) << "far less than the 0.5 of a normal drag";
}

TEST_F (KnobTest, DoubleClickAndAltClickReturnToTheDefault)
{
    setProportion ("threshold", 0.9f);
    knob.getSlider().mouseDoubleClick (
        tamo::test::mouseEvent (knob.getSlider(), { 50.0f, 50.0f }, { 50.0f, 50.0f }, {}, 2));
    EXPECT_NEAR (processor.stateManager.getParameter ("threshold").convertFrom0to1 (proportion ("threshold")), -30.0f,
                 0.01f);

    // Moved away from the default again, so that the Alt-click has to do the reset by itself.
    setProportion ("threshold", 0.9f);
    tamo::test::click (knob.getSlider(), { 50.0f, 50.0f }, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (processor.stateManager.getParameter ("threshold").convertFrom0to1 (proportion ("threshold")), -30.0f,
                 0.01f);
}

TEST_F (KnobTest, ADragIsOneUndoStep)
{
    setProportion ("threshold", 0.2f);
    auto& slider = knob.getSlider();
    const juce::Point<float> start (50.0f, 100.0f);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // The gesture is spelled out instead of using drag(), because the state has to settle between
    // the moves and the dragging flag is checked on the way.
    slider.mouseDown (tamo::test::mouseEvent (slider, start, start, held));
    EXPECT_TRUE (knob.isDragging());
    for (float y : { 90.0f, 80.0f, 70.0f, 60.0f })
    {
        slider.mouseDrag (tamo::test::mouseEvent (slider, { 50.0f, y }, start, held, 1, true));
        settle (60); // the state records the intermediate values, all in the drag's step
    }
    slider.mouseUp (tamo::test::mouseEvent (slider, { 50.0f, 60.0f }, start, {}, 1, true));
    EXPECT_FALSE (knob.isDragging());
    settle();
    // From y 100 to y 60 is 40 pixels: 0.2 + 40 / 170 is about 0.435.
    EXPECT_NEAR (proportion ("threshold"), 0.2f + 40.0f / 170.0f, 0.01f);

    auto& undo = processor.stateManager.undoManager;
    ASSERT_TRUE (undo.undo());
    settle (60);
    EXPECT_NEAR (proportion ("threshold"), 0.2f, 1e-4f);
    // One undo has used up the history, so the four recorded moves formed a single step.
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (KnobTest, SkinnedKnobTakesClicksOnlyInsideItsCircle)
{
    skin();
    auto& slider = knob.getSlider();
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (10, 20, 100, 100));
    EXPECT_EQ (knob.getValueChip()->getBounds(), juce::Rectangle<int> (20, 122, 80, 22));

    EXPECT_TRUE (slider.hitTest (50, 50));
    // Exactly 40 pixels from the centre, so the edge of the circle still counts as inside.
    EXPECT_TRUE (slider.hitTest (50, 10));
    EXPECT_FALSE (slider.hitTest (2, 2)) << "corner of the slider's rectangle";
    EXPECT_FALSE (slider.hitTest (95, 95));
    // This is (2, 2) in the slider, about 68 pixels from its centre, so the hit falls through to
    // the knob behind.
    EXPECT_EQ (knob.getComponentAt (12, 22), &knob) << "a click there does not reach the slider";
    EXPECT_EQ (knob.getComponentAt (60, 70), &slider);
}

TEST_F (KnobTest, SkinnedPaintCallsOnlyThePainterWithTheProportion)
{
    skin();
    setProportion ("threshold", 0.25f);
    // Starts outside the 0 to 1 range, so a painter that is never called fails the check.
    float painted = -1.0f;
    knob.customPaint = [&painted] (juce::Graphics& g, float position)
    {
        painted = position;
        g.fillAll (juce::Colours::red);
    };

    const auto image = tamo::test::snapshot (knob);
    EXPECT_NEAR (painted, 0.25f, 1e-4f);
    // The point lies outside both the slider and the value chip, so only the knob's own painting
    // can reach it.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::red) << "no caption over the painter";
}
