/*
 * Checks the settings menu without showing it: the header bar builds a juce::PopupMenu, and the
 * helpers copy it into plain rows or run an item's action directly. The menu is built anew for
 * each look at it, so a language, scale or latency set just before appears in the rows. The
 * fixture swaps the header's link opener for one that records addresses, which keeps browsers and
 * mail programs from starting. A last test covers the link helpers alone, without an editor.
 */
#include "ChromeFixture.h"
#include "gui/Links.h"

using namespace tamo;

namespace
{
// Copies what the tests compare out of a menu item, so that rows outlive the temporary menu they
// came from.
struct Row
{
    juce::String text;
    bool header = false, enabled = false, ticked = false;
};

std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // Walks the top level; without its second argument the iterator does not enter submenus.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are left out so that the positions of headers and items can be counted on
        // below.
        if (item.isSeparator)
            continue;
        rows.push_back ({ item.text, item.isSectionHeader, item.isEnabled, item.isTicked });
    }
    return rows;
}

/** The first row starting with the text; an empty row when there is none. */
Row findRow (const std::vector<Row>& rows, const juce::String& startingWith)
{
    for (const auto& row : rows)
        if (row.text.startsWith (startingWith))
            return row;
    // The empty row reads as neither enabled nor ticked, so a check that a flag is false also
    // passes for a missing row.
    return {};
}

// juce::String's constructor for plain char pointers expects ASCII; text with bytes above 127 has
// to come in this way.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

class SettingsMenuTest : public test::ChromeFixture
{
protected:
    SettingsMenuTest()
    {
        editor = openEditor();
        editor->headerBar.openLink = [this] (const juce::URL& url)
        {
            opened.add (url.toString (false));
            return true;
        };
    }

    std::vector<Row> menuRows() { return rowsOf (editor->headerBar.buildSettingsMenu()); }

    /** Runs the action of the item with this text, as a click on it would. */
    void choose (const juce::String& text)
    {
        // Kept in a variable because the iterator refers to the menu's items while it walks them.
        auto menu = editor->headerBar.buildSettingsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
            {
                // Calling an empty std::function throws, so an item without an action is reported
                // as a failure first.
                ASSERT_TRUE (it.getItem().action != nullptr) << text;
                it.getItem().action();
                return;
            }
        FAIL() << "no item " << text;
    }

    std::unique_ptr<test::TestEditor> editor;
    juce::StringArray opened;
};
} // namespace

TEST_F (SettingsMenuTest, SectionsFollowTheLanguageAndLanguageNamesDoNot)
{
    struct Case
    {
        gui::i18n::Lang lang;
        const char *language, *windowSize, *info, *latency, *samples, *support;
    };
    // The final e of two words is written as \x65 because a hex escape takes in as many hex digits
    // as follow: "\x9fe" would be read as one oversized character.
    const Case cases[] = {
        { gui::i18n::Lang::english, "language", "window size", "info", "latency: ", " samples", "support: " },
        { gui::i18n::Lang::deutsch, "sprache", "fenstergr\xc3\xb6\xc3\x9f\x65", "info", "latenz: ", " samples",
          "support: " },
        { gui::i18n::Lang::turkish, "dil", "pencere boyutu", "bilgi", "gecikme: ", " \xc3\xb6rnek", "destek: " },
    };

    for (const auto& c : cases)
    {
        editor->setLanguage (c.lang);
        const auto rows = menuRows();
        juce::StringArray headers, items;
        for (const auto& row : rows)
            (row.header ? headers : items).add (row.text);

        ASSERT_EQ (headers.size(), 4);
        // Just the start is compared, since the line ends with the plugin format.
        EXPECT_TRUE (headers[0].startsWith (utf8 ("testwell  \xc2\xb7  v" HUSHWELL_VERSION "  \xc2\xb7  ")));
        EXPECT_EQ (headers[1], utf8 (c.language));
        EXPECT_EQ (headers[2], utf8 (c.windowSize));
        EXPECT_EQ (headers[3], utf8 (c.info));

        // Three languages, four window sizes, then latency, website and support: 3 + 4 + 3 = 10,
        // with the sizes at 3 to 6.
        ASSERT_EQ (items.size(), 10);
        // The first three items stand in the order of the Lang values; the tick check below
        // compares the enum's number with the row index.
        EXPECT_EQ (items[0], "english");
        EXPECT_EQ (items[1], "deutsch");
        EXPECT_EQ (items[2], utf8 ("t\xc3\xbcrk\xc3\xa7\x65"));
        EXPECT_EQ (items[3], "100 %");
        EXPECT_EQ (items[6], "200 %");
        EXPECT_TRUE (items[7].startsWith (utf8 (c.latency))) << items[7];
        EXPECT_TRUE (items[7].contains (utf8 (c.samples))) << items[7];
        EXPECT_EQ (items[8], gui::links::webAddressText (processor->info.website));
        EXPECT_EQ (items[9], utf8 (c.support) + processor->info.supportEmail);

        // Only the current language is ticked; every item but the latency line is enabled.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (findRow (rows, items[i]).ticked, static_cast<int> (c.lang) == i);
        EXPECT_FALSE (findRow (rows, items[7]).enabled);
        EXPECT_TRUE (findRow (rows, items[8]).enabled);
    }
}

TEST_F (SettingsMenuTest, NamesTheFormatTheHostLoaded)
{
    // The processor picks this type up while it is constructed. It is set back right after, so
    // that later processors are not taken for VST3 as well.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    test::TestProcessor vst3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    gui::HeaderBar header (vst3, editor->theme);
    EXPECT_EQ (rowsOf (header.buildSettingsMenu()).front().text,
               utf8 ("testwell  \xc2\xb7  v" HUSHWELL_VERSION "  \xc2\xb7  vst3"));
}

TEST_F (SettingsMenuTest, TheLatencyLineShowsMillisecondsOnceThereIsASampleRate)
{
    EXPECT_EQ (findRow (menuRows(), "latency").text, "latency: 0 samples");

    // Stores the rate on the processor without preparing it to play.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    EXPECT_EQ (findRow (menuRows(), "latency").text, "latency: 0 samples  (0.00 ms)");
    processor->setLatencySamples (64);
    // 64 samples / 48000 Hz = 1.333 ms, shown with two decimals.
    EXPECT_EQ (findRow (menuRows(), "latency").text, "latency: 64 samples  (1.33 ms)");
}

TEST_F (SettingsMenuTest, TicksTheWindowSizeNearestTheScaleAndResizesOnChoice)
{
    // 1.22 is 0.03 away from 1.25 and still gets the tick, while 1.2 is 0.05 away and gets none.
    const std::pair<float, const char*> cases[] = {
        { 1.0f, "100 %" }, { 1.25f, "125 %" }, { 1.22f, "125 %" }, { 1.2f, nullptr }, { 2.0f, "200 %" }
    };
    for (const auto& [scale, ticked] : cases)
    {
        processor->stateManager.editorScale = scale;
        juce::StringArray tickedSizes;
        for (const auto& row : menuRows())
            if (row.text.endsWith (" %") && row.ticked)
                tickedSizes.add (row.text);
        // Comparing the whole list also catches two sizes ticked at once.
        EXPECT_EQ (tickedSizes, ticked != nullptr ? juce::StringArray (ticked) : juce::StringArray()) << scale;
    }

    choose ("150 %");
    // 560 * 1.5 = 840 and 480 * 1.5 = 720; the 125 % below gives 700 by 600 in the same way.
    EXPECT_EQ (editor->getWidth(), 840);
    EXPECT_EQ (editor->getHeight(), 720);
    choose ("125 %");
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 700, 600));

    editor->headerBar.onScaleChosen = nullptr;
    choose ("200 %"); // nothing to call: nothing happens
    EXPECT_EQ (editor->getWidth(), 700);
}

TEST_F (SettingsMenuTest, LanguageItemsSwitchAndStoreTheLanguage)
{
    choose ("deutsch");
    EXPECT_EQ (editor->getLanguage(), gui::i18n::Lang::deutsch);
    EXPECT_EQ (languageFile().loadFileAsString(), "de");

    choose (utf8 ("t\xc3\xbcrk\xc3\xa7\x65"));
    EXPECT_EQ (editor->getLanguage(), gui::i18n::Lang::turkish);
    EXPECT_EQ (findRow (menuRows(), "dil").text, "dil");

    choose ("english");
    // English is current and its file is gone, so the file can come back only if choosing the same
    // language again writes it.
    languageFile().deleteFile();
    choose ("english"); // already current: stored again all the same
    EXPECT_EQ (languageFile().loadFileAsString(), "en");
}

TEST_F (SettingsMenuTest, LinksGoThroughTheReplaceableOpener)
{
    // The item is found by its text without a scheme, yet the address that reaches the opener has
    // one.
    choose (gui::links::webAddressText (processor->info.website));
    choose ("support: " + processor->info.supportEmail);
    ASSERT_EQ (opened.size(), 2);
    EXPECT_TRUE (opened[0].startsWith ("https://"));
    EXPECT_EQ (opened[0], gui::links::webPage (processor->info.website).toString (false));
    EXPECT_EQ (opened[1], "mailto:" + processor->info.supportEmail);
    EXPECT_TRUE (processor->info.supportEmail.containsChar ('@')) << "the product fills in its address";
}

TEST (Links, WebAddressesOpenOverHttpsAndShowWithoutTheScheme)
{
    using namespace gui::links;
    EXPECT_EQ (webAddressText ("https://example.org/"), "example.org");
    EXPECT_EQ (webAddressText ("example.org"), "example.org");
    EXPECT_EQ (webAddressText ("https://example.org/hushwell"), "example.org/hushwell");
    // A bare host gains a closing slash as an address, while the display text above drops it. A
    // plain http address is raised to https.
    EXPECT_EQ (webPage ("example.org").toString (false), "https://example.org/");
    EXPECT_EQ (webPage ("http://example.org").toString (false), "https://example.org/");
    EXPECT_EQ (webPage ("https://example.org/hushwell").toString (false), "https://example.org/hushwell");
    EXPECT_EQ (mailTo (" help@example.org ").toString (false), "mailto:help@example.org");
}
