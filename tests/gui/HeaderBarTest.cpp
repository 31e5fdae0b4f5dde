/*
 * Drives a header bar with synthetic clicks and checks both what it shows and what it changes in
 * the test processor behind it. A fixture lays the header out and presses its buttons; the tests
 * then compare button texts, toggle states and enablement with the preset and state managers. Some
 * changes reach the header late, so the tests either pump the message loop, for change messages
 * and timers, or call refresh() in place of the header's own poll. The skin test instead plugs in
 * a recording painter and inspects layout and pixels.
 */
#include "gui/HeaderBar.h"
#include "ChromeFixture.h"
#include "gui/GuiTestSupport.h"
#include "support/Parameters.h"

using namespace tamo;

namespace
{
class HeaderBarTest : public test::ChromeFixture
{
protected:
    HeaderBarTest() { header.setBounds (0, 0, 560, 56); }

    // The mouse events go straight to the button in its own coordinates, so the click takes effect
    // before press() returns; only what follows by message or timer needs pumping.
    void press (juce::Button& button) { test::click (button, button.getLocalBounds().getCentre().toFloat()); }

    /** A knob turn as the knob makes it: its own undo step. */
    void turn (const char* id, float plain)
    {
        // Opening a transaction first keeps this change apart from earlier ones in the undo
        // history, so one undo takes back exactly this turn.
        processor->stateManager.beginUndoTransaction();
        test::setPlain (*processor, id, plain);
    }

    // The base class creates the processor before this member is built and destroys it afterwards,
    // so the header can refer to it for its whole life.
    gui::HeaderBar header{ *processor, test::makeTestTheme() };
};

/** Records what the header asks the skin to draw. */
struct RecordingSkin : gui::HeaderBar::PresetSkin
{
    void drawBoxBackground (juce::Graphics&, juce::Rectangle<float>, bool, bool) override { ++boxBackgrounds; }
    void drawArrowBackground (juce::Graphics&, juce::Rectangle<float>, int direction, bool, bool) override
    {
        // Directions are collected rather than counted, so a test can tell one call for each arrow
        // from two calls for the same one.
        arrowDirections.add (direction);
    }
    bool drawPresetName (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, bool) override
    {
        names.add (text);
        g.setColour (juce::Colours::red);
        // The inset of 4 leaves a bare rim around the mark, which lets the pixel check notice a
        // background drawn behind it.
        g.fillRect (bounds.reduced (4.0f));
        return true;
    }

    int boxBackgrounds = 0;
    juce::Array<int> arrowDirections;
    juce::StringArray names;
};
} // namespace

TEST_F (HeaderBarTest, ShowsTheLowerCasedPresetNameAndMarksItModified)
{
    EXPECT_EQ (header.presetBox.getButtonText(), "default");

    ASSERT_TRUE (processor->presetManager.loadPreset ("Bright"));
    test::pumpMessages (20); // the preset manager's change message
    EXPECT_EQ (header.presetBox.getButtonText(), "bright");

    // Kept so that the exact loaded value can be put back later: the mark has to vanish when the
    // values match again, not only when a preset is loaded.
    const float stored = test::plainValue (*processor, "threshold");
    test::setPlain (*processor, "threshold", -20.0f);
    EXPECT_EQ (header.presetBox.getButtonText(), "bright") << "seen at the next poll";
    EXPECT_TRUE (header.isTimerRunning());
    EXPECT_EQ (header.getTimerInterval(), 600);
    header.refresh(); // what the poll does
    EXPECT_EQ (header.presetBox.getButtonText(), "bright *");

    test::setPlain (*processor, "threshold", stored);
    header.refresh();
    EXPECT_EQ (header.presetBox.getButtonText(), "bright");

    // Only parameters the snapshot holds count.
    processor->presetManager.snapshot.erase ("freq");
    // With "freq" gone from the snapshot there is nothing to compare this value with, so the name
    // must stay unmarked.
    test::setPlain (*processor, "freq", 9000.0f);
    header.refresh();
    EXPECT_EQ (header.presetBox.getButtonText(), "bright");
}

TEST_F (HeaderBarTest, ArrowsStepThroughThePresets)
{
    // The first step lands on "Default" itself, although the box shows that name from the start;
    // the second reaches "Bright".
    press (header.nextButton);
    EXPECT_EQ (processor->presetManager.currentPresetName, "Default");
    press (header.nextButton);
    EXPECT_EQ (processor->presetManager.currentPresetName, "Bright");
    press (header.prevButton);
    // Two steps back from "Bright" pass "Default" and go round to the end of the list.
    press (header.prevButton);
    const auto names = processor->presetManager.getAllPresetNames();
    EXPECT_EQ (processor->presetManager.currentPresetName, names[names.size() - 1]) << "wraps";
    // The preset name in the manager changes at once, but the box text follows only after the
    // change message is delivered.
    test::pumpMessages (20);
    EXPECT_EQ (header.presetBox.getButtonText(), names[names.size() - 1].toLowerCase());
}

TEST_F (HeaderBarTest, SlotButtonsSwitchOnlyToTheOtherSlot)
{
    EXPECT_TRUE (header.slotAButton.getToggleState());
    EXPECT_FALSE (header.slotBButton.getToggleState());

    test::setPlain (*processor, "freq", 4000.0f);
    press (header.slotAButton);
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 0) << "A while A is current does nothing";

    press (header.slotBButton);
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 1);
    EXPECT_FALSE (header.slotAButton.getToggleState());
    EXPECT_TRUE (header.slotBButton.getToggleState());

    test::setPlain (*processor, "freq", 9000.0f);
    // Pressing B while B is current must not toggle back to A: the slot stays 1 and the 9000 just
    // set survives. Going to A afterwards has to bring back its own 4000.
    press (header.slotBButton);
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 1);
    EXPECT_NEAR (test::plainValue (*processor, "freq"), 9000.0f, 1.0f);

    press (header.slotAButton);
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 0);
    EXPECT_NEAR (test::plainValue (*processor, "freq"), 4000.0f, 1.0f);
    EXPECT_TRUE (header.slotAButton.getToggleState());
}

TEST_F (HeaderBarTest, UndoAndRedoAreEnabledExactlyWhenPossible)
{
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    const float before = test::plainValue (*processor, "threshold");
    turn ("threshold", -3.0f);
    test::pumpMessages (150); // the tree takes the value over on its own timer
    header.refresh();
    // Asserted, because a disabled button ignores clicks and the undo checks below would then mean
    // nothing.
    ASSERT_TRUE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    press (header.undoButton);
    EXPECT_NEAR (test::plainValue (*processor, "threshold"), before, 0.01f);
    // No refresh() or message pumping comes between the click and this check, so the click itself
    // has to update both buttons.
    EXPECT_FALSE (header.undoButton.isEnabled()) << "after the last undo step";
    EXPECT_TRUE (header.redoButton.isEnabled());

    press (header.redoButton);
    EXPECT_NEAR (test::plainValue (*processor, "threshold"), -3.0f, 0.01f);
    EXPECT_TRUE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());
}

TEST_F (HeaderBarTest, HelpAndPresetBoxCallTheirCallbacksWhenSet)
{
    press (header.helpButton); // not set: nothing happens
    press (header.presetBox);

    int help = 0, box = 0;
    header.onHelpClicked = [&] { ++help; };
    header.onPresetBoxClicked = [&] { ++box; };
    press (header.helpButton);
    press (header.presetBox);
    EXPECT_EQ (help, 1);
    EXPECT_EQ (box, 1);
}

TEST_F (HeaderBarTest, ASkinPlacesTheButtonsAndDrawsOnlyThePresetName)
{
    gui::HeaderBar::SkinRects rects;
    // Nine 40-pixel squares with gaps of 10, the last one spanning x 410 to 450, so they neither
    // overlap nor leave the 560 by 56 header.
    for (int i = 0; i < gui::HeaderBar::numSkinRects; ++i)
        rects[static_cast<size_t> (i)] = { 10 + 50 * i, 8, 40, 40 };
    // Hidden beforehand so that the visibility check below proves that applying the layout shows
    // the button again.
    header.slotAButton.setVisible (false);
    header.setSkinLayout (rects);

    // The sequence must match the indices of the skin rectangles, since the loop pairs button i
    // with rectangle i.
    const juce::Button* order[] = { &header.prevButton,  &header.nextButton,  &header.presetBox,
                                    &header.slotAButton, &header.slotBButton, &header.undoButton,
                                    &header.redoButton,  &header.helpButton,  &header.settingsButton };
    for (int i = 0; i < gui::HeaderBar::numSkinRects; ++i)
        EXPECT_EQ (order[i]->getBounds(), rects[static_cast<size_t> (i)]) << i;
    EXPECT_TRUE (header.slotAButton.isVisible());

    // The skin's parts: invisible slot buttons, skin-drawn icons, the name painter.
    const auto theme = test::makeTestTheme();
    // Handed to the header to own, because the buttons only refer to a look-and-feel and do not
    // keep it alive.
    header.skinButtonLookAndFeel = std::make_unique<gui::InvisibleButtonLookAndFeel> (theme);
    header.slotAButton.setLookAndFeel (header.skinButtonLookAndFeel.get());
    header.slotBButton.setLookAndFeel (header.skinButtonLookAndFeel.get());
    for (auto* icon : { &header.undoButton, &header.redoButton, &header.helpButton, &header.settingsButton })
        icon->setSkinDrawn (true);
    RecordingSkin skin;
    header.setPresetSkin (&skin);

    const auto image = test::snapshot (header);
    EXPECT_EQ (skin.names, juce::StringArray ("default"));
    EXPECT_EQ (skin.arrowDirections.size(), 2);
    EXPECT_TRUE (skin.arrowDirections.contains (-1) && skin.arrowDirections.contains (1));
    EXPECT_EQ (skin.boxBackgrounds, 1);

    // Nothing but the name painter's mark is drawn.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // The name rectangle starts at (110, 8), so the mark covers x 114 to 145 and y 12 to
            // 43; every other pixel must stay fully transparent.
            const bool inName = rects[gui::HeaderBar::presetBoxRect].reduced (4).contains (x, y);
            ASSERT_EQ (pixel.getAlpha() != 0, inName) << x << ", " << y;
        }

    // The skin is a local while the header belongs to the fixture and outlives it, so it must be
    // detached before the test ends. The box then falls back to the look-and-feel it inherits from
    // the header.
    header.setPresetSkin (nullptr);
    EXPECT_EQ (&header.presetBox.getLookAndFeel(), &header.getLookAndFeel());
}
