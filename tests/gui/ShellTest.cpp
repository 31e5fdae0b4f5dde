/*
 * Tests the editor shell as a whole: layout and stacking of its parts, the scale and language
 * files, the bypass scrim, the preset panel, tooltips, timers and the independence of two editors.
 * Tests act on a real editor through its members, with synthetic mouse events, direct callbacks
 * and hand-made timerCallback() calls, so no quiet period has to pass. Opening an editor reads the
 * settings files and closing it writes the scale, so the order of writing files, opening and
 * closing decides what a test sees. An editor has to go before its processor.
 */
#include "ChromeFixture.h"
#include "core/Diagnostics.h"
#include "core/Platform.h"
#include "gui/GuiTestSupport.h"
#include "gui/I18n.h"
#include "gui/Typography.h"
#include "support/Parameters.h"

#if ! defined(_WIN32)
#    include <sys/stat.h>
#endif

using namespace tamo;
using tamo::test::ChromeFixture;

namespace
{
class ShellTest : public ChromeFixture
{
};

/** A face that fills with one colour and counts its paints. */
struct FlatFace : gui::EditorShell::Face
{
    void paintFace (juce::Graphics& g, juce::Rectangle<int> bounds) override
    {
        ++paints;
        // An opaque colour, so a probed pixel can be compared exactly to show that the face was
        // painted.
        g.setColour (juce::Colours::darkseagreen);
        g.fillRect (bounds);
    }
    int paints = 0;
};

// Goes through the parameter, so the editor has to notice the change by itself.
void setBypass (core::ProcessorBase& processor, bool on) { test::setPlain (processor, "bypass", on ? 1.0f : 0.0f); }
} // namespace

TEST_F (ShellTest, BuildsTheChromeAtTheBaseSize)
{
    // The counter is shared by the whole process, so tests compare it with its earlier value and
    // not with zero.
    const int openBefore = core::Diagnostics::instance().editorCount.load();
    auto editor = openEditor();

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 560, 480));
    EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 560, 480));
    EXPECT_TRUE (static_cast<bool> (editor->content.getProperties()["tamoRoot"]));
    // The three bands fill the height without a gap: 56 + 380 = 436, and 436 + 44 = 480.
    EXPECT_EQ (editor->headerBar.getBounds(), juce::Rectangle<int> (0, 0, 560, 56));
    EXPECT_EQ (editor->body.getBounds(), juce::Rectangle<int> (0, 56, 560, 380));
    EXPECT_EQ (editor->bottomBar.getBounds(), juce::Rectangle<int> (0, 436, 560, 44));
    // Centred across the width, (560 - 290) / 2 = 135, and 6 below the header: 56 + 6 = 62.
    EXPECT_EQ (editor->presetPanel.getBounds(), juce::Rectangle<int> (135, 62, 290, 260));
    EXPECT_EQ (editor->scrim.getBounds(), editor->body.getBounds());
    // Keeps 2 pixels from the right and lower edges: 560 - 16 - 2 = 542 and 480 - 16 - 2 = 462.
    EXPECT_EQ (editor->corner->getBounds(), juce::Rectangle<int> (542, 462, 16, 16));
    EXPECT_EQ (editor->corner->getParentComponent(), editor.get()) << "the corner is not scaled with the content";

    // z-order, lowest first
    auto& content = editor->content;
    ASSERT_EQ (content.getNumChildComponents(), 8); // plus the tooltip's shadow caster and the focus ring
    EXPECT_EQ (content.getIndexOfChildComponent (&editor->headerBar), 0);
    EXPECT_EQ (content.getIndexOfChildComponent (&editor->body), 1);
    EXPECT_EQ (content.getIndexOfChildComponent (&editor->scrim), 2);
    EXPECT_EQ (content.getIndexOfChildComponent (&editor->bottomBar), 3);
    // From here on just the relative order is checked, so the shadow caster may sit anywhere among
    // the upper children.
    EXPECT_LT (content.getIndexOfChildComponent (&editor->bottomBar),
               content.getIndexOfChildComponent (&editor->presetPanel));
    EXPECT_LT (content.getIndexOfChildComponent (&editor->presetPanel),
               content.getIndexOfChildComponent (&editor->focusRing));
    EXPECT_LT (content.getIndexOfChildComponent (&editor->focusRing),
               content.getIndexOfChildComponent (&editor->tooltipLayer));

    EXPECT_FALSE (editor->presetPanel.isVisible());
    EXPECT_FALSE (editor->tooltipLayer.isVisible());
    EXPECT_FALSE (editor->scrim.isVisible());
    EXPECT_FALSE (editor->focusRing.isVisible());
    // Both start as true, so the checks can pass only if the scrim's own answer is false.
    bool scrimClicks = true, childClicks = true;
    editor->scrim.getInterceptsMouseClicks (scrimClicks, childClicks);
    EXPECT_FALSE (scrimClicks || childClicks);
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ (&editor->presetPanel.getLookAndFeel(), &editor->lookAndFeel) << "children inherit it";
    EXPECT_NE (processor->editorResources, nullptr);
    EXPECT_EQ (core::Diagnostics::instance().editorCount.load(), openBefore + 1);

    // Plainly in the body: the knobs and the listen switch.
    EXPECT_EQ (editor->freqKnob.getParentComponent(), &editor->body);
    EXPECT_EQ (editor->listenToggle.getParentComponent(), &editor->body);

    editor.reset();
    EXPECT_EQ (core::Diagnostics::instance().editorCount.load(), openBefore);

    // The processor keeps the parsed typefaces after its editor has closed: this look-up is not the only user.
    const juce::SharedResourcePointer<gui::TypefaceCache> typefaces;
    EXPECT_GE (typefaces.getReferenceCount(), 2);
}

TEST_F (ShellTest, TheScaleFileWinsOverTheStateWhenItIsPlausible)
{
    struct Case
    {
        const char* fileText; // null: no file
        float stateScale;
        int width, height;
    };
    // A state of 5.0 is pulled down to 2.0 (1120 by 960) and 0.1 up to 0.75 (420 by 360). File
    // values just past a limit, 2.01 and 0.74, are pulled in likewise, but 0.5 and 3 are too far
    // out and the state decides: "3" with a state of 1.25 gives 700. Text with no leading number
    // also falls back to the state, while "1.2500 and more" is read up to the blank.
    const Case cases[] = {
        { nullptr, 1.0f, 560, 480 },
        { nullptr, 5.0f, 1120, 960 },
        { nullptr, 0.1f, 420, 360 },
        { "1.5", 1.0f, 840, 720 },
        { "1.5", 0.8f, 840, 720 },
        { "2.01", 1.0f, 1120, 960 },
        { "0.74", 1.0f, 420, 360 },
        { "0.5", 1.0f, 560, 480 },
        { "3", 1.25f, 700, 600 },
        { "abc", 1.0f, 560, 480 },
        { "1.2500 and more", 1.0f, 700, 600 },
        { "\x01\xff\xfe garbage", 1.0f, 560, 480 },
    };

    for (const auto& c : cases)
    {
        // The editor of the previous case may have written its scale here when it closed at the
        // end of the loop body, and that file would win over this case's state.
        scaleFile().deleteFile();
        if (c.fileText != nullptr)
            writeFile (scaleFile(), c.fileText);
        processor->stateManager.editorScale = c.stateScale;

        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width)
            << (c.fileText != nullptr ? c.fileText : "no file") << " / " << c.stateScale;
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->content.getTransform(),
                   juce::AffineTransform::scale (static_cast<float> (c.width) / 560.0f,
                                                 static_cast<float> (c.height) / 480.0f))
            << "the chrome is scaled to the size it opens at";
        // Ends a pending save, so that the timer does not write the file during the loop.
        editor->scaleSaveTimer.stopTimer();
        scaleFile().deleteFile(); // closing writes the scale
    }
}

TEST_F (ShellTest, ASettingsFileThatIsNotAFileFallsBackWithoutWaiting)
{
    // Folders now stand where the two files are expected, so the scale has to come from the state
    // (1.25 * 560 = 700) and the language from the default.
    scaleFile().createDirectory();
    languageFile().createDirectory();
    processor->stateManager.editorScale = 1.25f;
    {
        // Opened in an inner scope so that the save on closing has already run into the folder
        // when it is checked below.
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), 700);
        EXPECT_EQ (editor->getLanguage(), gui::i18n::Lang::english);
    }
    EXPECT_TRUE (scaleFile().isDirectory()) << "a folder in the way stays as it is";

#if ! defined(_WIN32)
    // A pipe in a settings file's place would block a plain read for good.
    scaleFile().deleteRecursively();
    languageFile().deleteRecursively();
    // Nobody opens the other end of the pipes, so a blocking read would hang the test instead of
    // failing it. mkfifo is POSIX, hence the platform check around this part.
    ASSERT_EQ (::mkfifo (scaleFile().getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::mkfifo (languageFile().getFullPathName().toRawUTF8(), 0600), 0);
    auto editor = openEditor();
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getLanguage(), gui::i18n::Lang::english);
    editor->setLanguage (gui::i18n::Lang::deutsch); // replaces the pipe with a file
    EXPECT_EQ (editor->getLanguage(), gui::i18n::Lang::deutsch);
#endif
}

TEST_F (ShellTest, AnUnwritableSettingsFolderIsIgnored)
{
    // APPDATA names a file: no folder can be made below it.
    const auto blocker = folder.get().getChildFile ("not-a-folder");
    writeFile (blocker, "x");
    test::ScopedAppData blocked (blocker);

    auto editor = openEditor();
    EXPECT_EQ (editor->getWidth(), 560);
    // The choice has to take effect in the open editor even though it cannot be stored; the same
    // holds for the scale below.
    editor->setLanguage (gui::i18n::Lang::turkish);
    EXPECT_EQ (editor->getLanguage(), gui::i18n::Lang::turkish);
    editor->headerBar.onScaleChosen (1.5f);
    EXPECT_EQ (editor->getWidth(), 840);
    // Tries the explicit save and then the one on closing; neither may throw or replace the
    // blocking file.
    editor->saveScale();
    editor.reset();
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (ShellTest, ChoosingAWindowSizeScalesTheContentAndSavesTheScaleAfterAQuietPeriod)
{
    auto editor = openEditor();
    editor->headerBar.onScaleChosen (1.25f);

    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 560, 480)) << "laid out once at base size";
    const auto transform = editor->content.getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, 1.25f);
    EXPECT_FLOAT_EQ (transform.mat11, 1.25f);
    // No shear and no offset: the transform is a pure scaling from the top left corner.
    EXPECT_EQ (transform.mat01, 0.0f);
    EXPECT_EQ (transform.mat02, 0.0f);
    EXPECT_FLOAT_EQ (processor->stateManager.editorScale.load(), 1.25f);
    // The corner keeps its 16 pixels at the larger size and moves with the edge: 700 - 16 - 2 =
    // 682 and 600 - 16 - 2 = 582.
    EXPECT_EQ (editor->corner->getBounds(), juce::Rectangle<int> (682, 582, 16, 16));

    EXPECT_TRUE (editor->scaleSaveTimer.isTimerRunning());
    EXPECT_EQ (editor->scaleSaveTimer.getTimerInterval(), 600);
    // Choosing a size starts the timer and writes nothing yet.
    EXPECT_FALSE (scaleFile().exists());
    // Called by hand in place of waiting 600 ms. It stops its own timer, so one quiet period leads
    // to one write.
    editor->scaleSaveTimer.timerCallback(); // the quiet period is over
    EXPECT_FALSE (editor->scaleSaveTimer.isTimerRunning());
    EXPECT_EQ (scaleFile().loadFileAsString(), "1.2500");

    // Removed so that its return can be put down to the closing editor.
    scaleFile().deleteFile();
    editor.reset();
    EXPECT_EQ (scaleFile().loadFileAsString(), "1.2500") << "written again on closing";

    // and read back by the next editor, whatever the state says
    processor->stateManager.editorScale = 1.0f;
    // The state says 1.0, so a width of 700 can come only from the file.
    EXPECT_EQ (openEditor()->getWidth(), 700);
}

TEST_F (ShellTest, ReadsAndWritesTheLanguageFile)
{
    struct Case
    {
        const char* text;
        gui::i18n::Lang expected;
    };
    // Blanks around the text and letter case do not matter, and longer forms such as "Deutsch" and
    // "tr-TR" are understood. Unknown, empty or unreadable text gives English. Read as a C string,
    // the last text ends at its \x00, after two bytes.
    const Case cases[] = { { "  Deutsch \n", gui::i18n::Lang::deutsch },
                           { "TR", gui::i18n::Lang::turkish },
                           { "tr-TR", gui::i18n::Lang::turkish },
                           { "fr", gui::i18n::Lang::english },
                           { "", gui::i18n::Lang::english },
                           { "\xff\xfe\x00\x01", gui::i18n::Lang::english } };
    for (const auto& c : cases)
    {
        writeFile (languageFile(), c.text);
        auto editor = openEditor();
        EXPECT_EQ (editor->getLanguage(), c.expected) << c.text;
        // The shell has to hand its language on to the tooltips and the header, which keep their
        // own.
        EXPECT_EQ (editor->tooltipLayer.getLanguage(), c.expected);
        EXPECT_EQ (editor->headerBar.getLanguage(), c.expected);
    }

    auto editor = openEditor();
    // The last case above left English, so with English at the end each entry is a real change of
    // language.
    const std::pair<gui::i18n::Lang, const char*> written[] = { { gui::i18n::Lang::turkish, "tr" },
                                                                { gui::i18n::Lang::deutsch, "de" },
                                                                { gui::i18n::Lang::english, "en" } };
    for (const auto& [lang, text] : written)
    {
        editor->headerBar.onLanguageChosen (lang);
        EXPECT_EQ (languageFile().loadFileAsString(), text);
        EXPECT_EQ (editor->tooltipLayer.getLanguage(), lang);
        EXPECT_EQ (editor->headerBar.getLanguage(), lang);
    }
}

TEST_F (ShellTest, TheScrimFollowsBypassAndLetsClicksThrough)
{
    // Set before the editor exists, so the scrim has to read the state when it is built and cannot
    // rely on a change arriving.
    setBypass (*processor, true);
    auto editor = openEditor();
    EXPECT_TRUE (editor->scrim.isVisible()) << "matches the bypass state at once";

    setBypass (*processor, false);
    EXPECT_FALSE (editor->scrim.isVisible());
    setBypass (*processor, true);
    EXPECT_TRUE (editor->scrim.isVisible());

    // Without a face it dims the body only, below the footer.
    auto& content = editor->content;
    EXPECT_EQ (editor->scrim.getBounds(), editor->body.getBounds());
    // One index apart means directly below, with nothing between the two.
    EXPECT_EQ (content.getIndexOfChildComponent (&editor->scrim) + 1,
               content.getIndexOfChildComponent (&editor->bottomBar));

    // With a face it covers everything, just below the preset panel.
    FlatFace face;
    editor->setFace (&face);
    EXPECT_EQ (editor->scrim.getBounds(), juce::Rectangle<int> (0, 0, 560, 480));
    EXPECT_EQ (content.getIndexOfChildComponent (&editor->scrim) + 1,
               content.getIndexOfChildComponent (&editor->presetPanel));

    // The footer's bypass switch under the scrim still takes the click.
    auto& power = *editor->bottomBar.bypassToggle;
    // getComponentAt expects coordinates of the component it is called on, so the switch's centre
    // is converted to those of the content.
    const auto powerCentre = content.getLocalPoint (&power, power.getLocalBounds().getCentre());
    auto* hit = content.getComponentAt (powerCentre);
    // The hit may be a child of the switch. What matters is that it is not the scrim, which now
    // lies above the footer.
    EXPECT_TRUE (hit == &power || power.isParentOf (hit));
    test::click (power, power.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (test::plainValue (*processor, "bypass"), 0.0f);
    EXPECT_FALSE (editor->scrim.isVisible());

    // The scrim's colour: the theme's, or the skin's own.
    setBypass (*processor, true);
    // The scrim is see-through, and drawing a colour with alpha into an image can round its
    // channels, so the comparison allows a small difference.
    const auto plain = test::snapshot (editor->scrim).getPixelAt (10, 10);
    EXPECT_TRUE (test::coloursClose (plain, editor->theme.scrim)) << plain.toString();
    editor->scrim.setColour (juce::Colour (0x80102030));
    EXPECT_TRUE (test::coloursClose (test::snapshot (editor->scrim).getPixelAt (10, 10), juce::Colour (0x80102030)));

    // The face paints the editor's background.
    setBypass (*processor, false);
    // Bypass is off again, so no scrim tints the probed pixel.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f);
    // How often a face is painted is not fixed, so one call is enough.
    EXPECT_GE (face.paints, 1);
    EXPECT_EQ (image.getPixelAt (5, 100), juce::Colour (juce::Colours::darkseagreen));

    // The face is a local declared after the editor and so is destroyed before it. Taking it off
    // here keeps the shell from using a dead pointer, and also shows that the scrim shrinks back
    // to the body.
    editor->setFace (nullptr);
    EXPECT_EQ (editor->scrim.getBounds(), editor->body.getBounds());
}

TEST_F (ShellTest, ThePresetPanelClosesOnAClickElsewhereButNotInTheHeader)
{
    auto editor = openEditor();
    auto& panel = editor->presetPanel;
    auto& box = editor->headerBar.presetBox;

    test::click (box, box.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (panel.isVisible());

    // Clicks inside the panel or in the header leave it to them.
    editor->mouseDown (test::mouseEvent (panel.nameEditor, { 5, 5 }, { 5, 5 }));
    EXPECT_TRUE (panel.isVisible());
    editor->mouseDown (test::mouseEvent (editor->headerBar.undoButton, { 5, 5 }, { 5, 5 }));
    EXPECT_TRUE (panel.isVisible());

    // A knob in the body closes it.
    editor->mouseDown (test::mouseEvent (editor->freqKnob, { 5, 5 }, { 5, 5 }));
    EXPECT_FALSE (panel.isVisible());

    // The preset box toggles it, through the header only.
    test::click (box, box.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (panel.isVisible());
    // If the editor closed the panel on a press in the box, the box's own click would find it
    // closed and open it again, and the box could never close it.
    editor->mouseDown (test::mouseEvent (box, { 5, 5 }, { 5, 5 }));
    EXPECT_TRUE (panel.isVisible());
    test::click (box, box.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (ShellTest, TooltipsAndHelpModeRunThroughTheShell)
{
    writeFile (languageFile(), "de");
    auto editor = openEditor();
    auto& layer = editor->tooltipLayer;
    auto& help = editor->headerBar.helpButton;

    test::click (help, help.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (layer.isHelpMode());

    // Hovering is simulated by handing the editor the event with the knob as its component.
    editor->mouseEnter (test::mouseEvent (editor->thresholdKnob, { 5, 5 }, { 5, 5 }));
    EXPECT_TRUE (layer.isVisible()) << "help mode shows it at once";
    // The English text doubles as the key for a translation, which is why the English check below
    // compares with the constant itself.
    EXPECT_EQ (layer.getShownText(), gui::i18n::translate (gui::i18n::Lang::deutsch, gui::i18n::tooltip::threshold));

    editor->setLanguage (gui::i18n::Lang::english);
    // The language has changed since the last hover; entering another control brings up a text in
    // the new one.
    editor->mouseEnter (test::mouseEvent (*editor->bottomBar.bypassToggle, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (layer.getShownText(), tamo::gui::i18n::tooltip::bypass);
    editor->mouseEnter (test::mouseEvent (editor->freqKnob, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (layer.getShownText(), "Frequency: split frequency 2-12 kHz");

    test::click (help, help.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (layer.isHelpMode());
    EXPECT_FALSE (layer.isVisible()) << "switching help off hides it at once";
}

TEST_F (ShellTest, TwoEditorsOfTwoInstancesAreIndependent)
{
    auto otherProcessor = std::make_unique<test::TestProcessor>();
    const int openBefore = core::Diagnostics::instance().editorCount.load();

    auto first = openEditor();
    // Built directly because openEditor() is tied to the fixture's processor.
    auto second = std::make_unique<test::TestEditor> (*otherProcessor);
    EXPECT_EQ (core::Diagnostics::instance().editorCount.load(), openBefore + 2);

    auto& slotB = first->headerBar.slotBButton;
    test::click (slotB, slotB.getLocalBounds().getCentre().toFloat());
    // Slots count from 0, so B is 1.
    EXPECT_EQ (processor->stateManager.getCurrentSlot(), 1);
    EXPECT_EQ (otherProcessor->stateManager.getCurrentSlot(), 0);
    EXPECT_TRUE (first->headerBar.slotBButton.getToggleState());
    EXPECT_FALSE (second->headerBar.slotBButton.getToggleState());

    first->headerBar.onPresetBoxClicked();
    EXPECT_TRUE (first->presetPanel.isVisible());
    EXPECT_FALSE (second->presetPanel.isVisible());

    setBypass (*otherProcessor, true);
    EXPECT_TRUE (second->scrim.isVisible());
    EXPECT_FALSE (first->scrim.isVisible());

    // The first editor's new size must not reach the second, which is already open and stays at
    // the base width.
    first->headerBar.onScaleChosen (1.5f);
    EXPECT_EQ (second->getWidth(), 560);

    // Closing the first with its panel open leaves the second working.
    first.reset();
    EXPECT_EQ (core::Diagnostics::instance().editorCount.load(), openBefore + 1);
    second->headerBar.onPresetBoxClicked();
    EXPECT_TRUE (second->presetPanel.isVisible());
    // An editor refers to its processor, so it is destroyed first.
    second.reset();
    otherProcessor.reset();
    EXPECT_EQ (core::Diagnostics::instance().editorCount.load(), openBefore);
}

TEST_F (ShellTest, KeysGoOnToTheHost)
{
    auto editor = openEditor();
    // Returning false tells JUCE that the key was not used, so it can be passed on. The command
    // modifier is Ctrl on Windows and Linux and Cmd on macOS.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (ShellTest, TheCornerGripCanBeHiddenAndTheUiHeartbeatTicks)
{
    auto editor = openEditor();
    auto inked = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };
    EXPECT_TRUE (inked (test::snapshot (*editor->corner)));
    // Hides the drawing alone; the component stays in place to be dragged.
    editor->corner->setGripVisible (false);
    EXPECT_FALSE (inked (test::snapshot (*editor->corner))) << "an invisible drag handle";

    auto& diagnostics = core::Diagnostics::instance();
    EXPECT_TRUE (editor->uiBeatTimer.isTimerRunning());
    EXPECT_EQ (editor->uiBeatTimer.getTimerInterval(), 500);
    // Set to zero so that a value above it can come only from the callback on the next line.
    diagnostics.lastUiBeatMs = 0;
    editor->uiBeatTimer.timerCallback();
    EXPECT_GT (diagnostics.lastUiBeatMs, 0u);

    // Every resize restarts the quiet period; the file is written once at its end.
    editor->setSize (700, 600);
    editor->setSize (840, 720);
    EXPECT_EQ (editor->scaleSaveTimer.getTimerInterval(), 600);
    EXPECT_FALSE (scaleFile().exists());
    editor->scaleSaveTimer.timerCallback();
    // The two resizes led to one write, and it holds the last size: 840 / 560 = 1.5, stored with
    // four decimals.
    EXPECT_EQ (scaleFile().loadFileAsString(), "1.5000");
}

TEST_F (ShellTest, SettingsFilesAreReadOnlyFromSmallRegularFiles)
{
    const auto base = folder.get();
    writeFile (base.getChildFile ("small"), "1.25");
    // 300 characters, above the limit of 256 that is passed in below.
    writeFile (base.getChildFile ("large"), juce::String::repeatedString ("9", 300).toRawUTF8());
    base.getChildFile ("folder").createDirectory();

    struct Case
    {
        const char* name;
        bool readable;
        const char* text;
    };
    const Case cases[] = {
        { "small", true, "1.25" }, { "large", false, "" }, { "folder", false, "" }, { "missing", false, "" }
    };
    for (const auto& c : cases)
    {
        // Filled beforehand to show that a refused read empties the string and does not leave the
        // old text in it.
        std::string text = "left over";
        EXPECT_EQ (
            core::platform::readRegularFile (base.getChildFile (c.name).getFullPathName().toStdString(), 256, text),
            c.readable)
            << c.name;
        EXPECT_EQ (text, c.text) << c.name;
    }

#if ! defined(_WIN32)
    const auto pipe = base.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    std::string text;
    // A pipe is not a regular file, so the call has to return false at once without waiting for a
    // writer.
    EXPECT_FALSE (core::platform::readRegularFile (pipe.getFullPathName().toStdString(), 256, text));
#endif
}
