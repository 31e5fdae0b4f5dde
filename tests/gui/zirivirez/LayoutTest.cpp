/*
 * Feeds JSON texts to parseLayout and checks the Layout that comes back, from the embedded design
 * down to broken documents. Three outcomes are told apart. A text that cannot be parsed gives an
 * error and an entirely empty layout; a document without usable design and base sizes gives an
 * error but keeps the other fields it could read; a value of the wrong type falls back to its
 * default without an error of its own. Lookups by name, such as font and colour, give a fallback
 * for unknown names, while findWindow gives a null pointer.
 */
#include "gui/zirivirez/Layout.h"
#include "support/TestResources.h"

#include <gtest/gtest.h>

using namespace tamo::gui::zirivirez;

namespace
{
juce::String embeddedLayoutText() { return tamo::test::testResource ("layout.json").loadFileAsString(); }

Layout parse (const juce::String& json, juce::String& error) { return parseLayout (json, &error); }

// Takes width and height, whereas the JSON boxes list left, top, right and bottom.
void expectRect (juce::Rectangle<float> r, float x, float y, float w, float h, float tolerance = 0.01f)
{
    EXPECT_NEAR (r.getX(), x, tolerance);
    EXPECT_NEAR (r.getY(), y, tolerance);
    EXPECT_NEAR (r.getWidth(), w, tolerance);
    EXPECT_NEAR (r.getHeight(), h, tolerance);
}
} // namespace

TEST (LayoutTest, EmbeddedLayoutReadsAsDesigned)
{
    auto text = embeddedLayoutText();
    // Makes sure the parser really meets Windows line endings; a text that failed to load would
    // stop the test here too.
    ASSERT_TRUE (text.contains ("\r\n"));

    juce::String error;
    auto layout = parse (text, error);
    EXPECT_TRUE (error.isEmpty()) << error;

    EXPECT_EQ (layout.plugin, "Hushwell");
    EXPECT_NEAR (layout.meanScale(), 0.79876f, 0.00001f);
    // Positions and sizes scale separately per axis, not by the mean. The result fits a design box
    // of 552 by 220: 552 * 560 / 701 = 440.97 and 220 * 480 / 601 = 175.71.
    expectRect (layout.toBase (layout.findWindow ("gr")->box), 19.17f, 52.71f, 440.97f, 175.71f);

    EXPECT_EQ (layout.power.id, "power");
    EXPECT_TRUE (layout.power.hasStateBox);
    expectRect (layout.power.stateBox, 32, 548, 52, 32);
    EXPECT_EQ (layout.prev.id, "prev");
    EXPECT_FALSE (layout.settings.hasStateBox);
    ASSERT_EQ (layout.footerItems.size(), 1u);
    EXPECT_EQ (layout.footerItems[0].id, "listen");
    EXPECT_EQ (layout.footerItems[0].text, "listen");
    expectRect (layout.footerItems[0].stateBox, 304, 548, 92, 32);
    EXPECT_FLOAT_EQ (layout.preset.maxTextW, 185.5f);
    EXPECT_EQ (layout.preset.textCenter, juce::Point<float> (294.25f, 35.5f));

    ASSERT_EQ (layout.knobs.size(), 3u);
    EXPECT_EQ (layout.knobs[1].id, "threshold");
    EXPECT_FLOAT_EQ (layout.knobs[2].pointerR1, 30.34f);

    ASSERT_EQ (layout.windows.size(), 2u);
    // A dotted key steps into nested records of the window's raw JSON.
    EXPECT_EQ ((int) layout.windows[0].get ("history.points"), 200);
    EXPECT_EQ (layout.windows[1].getString ("in.bar"), "");
    // A path that leads nowhere gives a void value at whatever depth it breaks off.
    EXPECT_TRUE (layout.windows[1].get ("in.nothing.deeper").isVoid());
    EXPECT_EQ (layout.windows[0].getString ("line.color"), "curve");

    EXPECT_EQ (layout.fonts.size(), 5u);
    EXPECT_EQ (layout.font ("preset").weight, 400);
    EXPECT_FLOAT_EQ (layout.font ("readout").px, 11.5f);
    EXPECT_EQ (layout.colour ("ink"), juce::Colour (0xff3a4650u));
    // The count pins the whole palette, so adding or removing a colour in the layout has to be
    // matched here.
    EXPECT_EQ (layout.colours.size(), 17u);
}

TEST (LayoutTest, ColourTexts)
{
    // Surrounding spaces and repeated hash signs are dropped. Six digits get full opacity, while
    // eight digits carry the alpha first, so 803A4650 has alpha 0x80.
    const std::pair<const char*, juce::uint32> accepted[] = { { "#3a4650", 0xff3a4650u },
                                                              { "3A4650", 0xff3a4650u },
                                                              { "  ##3A4650 ", 0xff3a4650u },
                                                              { "#803A4650", 0x803a4650u } };
    for (auto& [text, argb] : accepted)
    {
        juce::Colour colour;
        EXPECT_TRUE (parseColourText (text, colour)) << text;
        EXPECT_EQ (colour.getARGB(), argb) << text;
    }

    juce::String error;
    auto layout = parse (R"({"colors": {"five": "#3A465", "nonhex": "#3A465G", "empty": "", "seven": "1234567",
                                        "number": 123456, "ok": "#010203"}})",
                         error);
    // Five digits, seven digits, a non-hex letter and an empty text are refused and never enter
    // the map, which leaves "number" and "ok".
    EXPECT_EQ (layout.colours.size(), 2u); // "number" reads as the text 123456
    EXPECT_EQ (layout.colour ("ok"), juce::Colour (0xff010203u));
    // Looking up a refused colour gives magenta, the same as for a name that was never there.
    EXPECT_EQ (layout.colour ("five"), juce::Colour (0xffff00ffu));
    EXPECT_EQ (layout.colour ("nonhex"), juce::Colour (0xffff00ffu));
}

TEST (LayoutTest, KnobDefaultsAndAngles)
{
    juce::String error;
    auto layout = parse (R"({"knobs": [ {"cap_d": 74, "dish_d": 114, "angles": [-120]},
                                        {"angles": [-150, 150], "bipolar": 1,
                                         "pointer": {"r1": 20, "shadow_offset": [1, 2, 3]}},
                                        {"cap_d": "74", "angles": "wide", "arc_halo": 5, "pointer": [1, 2]} ]})",
                         error);
    ASSERT_EQ (layout.knobs.size(), 3u);

    auto& first = layout.knobs[0];
    // With no radii given they follow from the two diameters: arcR = 74 / 2 + 11 = 48, pointerR0 =
    // 0.1 * 74 = 7.4, pointerR1 = 0.41 * 74 = 30.34 and hitR = 114 / 2 = 57.
    EXPECT_FLOAT_EQ (first.arcR, 48.0f);
    EXPECT_FLOAT_EQ (first.pointerR0, 7.4f);
    EXPECT_FLOAT_EQ (first.pointerR1, 30.34f);
    EXPECT_FLOAT_EQ (first.hitR, 57.0f);
    // A list with one angle is dropped as a whole; -120 is not paired with a default end.
    EXPECT_FLOAT_EQ (first.angleStart, -135.0f);
    EXPECT_FLOAT_EQ (first.angleEnd, 135.0f);

    auto& second = layout.knobs[1];
    EXPECT_FLOAT_EQ (second.angleStart, -150.0f);
    EXPECT_FLOAT_EQ (second.angleEnd, 150.0f);
    EXPECT_TRUE (second.bipolar);
    EXPECT_FLOAT_EQ (second.pointerR1, 20.0f);
    EXPECT_FLOAT_EQ (second.pointerR0, 0.0f);
    // Three numbers do not make a point, so the default offset stays.
    EXPECT_EQ (second.shadowOffset, juce::Point<float> (0.6f, 0.8f));
    // Without cap_d the diameter counts as 0, which leaves just the 11 units added to the cap's
    // radius.
    EXPECT_FLOAT_EQ (second.arcR, 11.0f);

    auto& third = layout.knobs[2];
    // A number written as text is not converted, so "74" reads as 0.
    EXPECT_FLOAT_EQ (third.capD, 0.0f);
    EXPECT_FLOAT_EQ (third.angleStart, -135.0f);
    EXPECT_FLOAT_EQ (third.haloBlur, 1.1f);
    EXPECT_FLOAT_EQ (third.pointerW, 2.4f);
    EXPECT_FALSE (third.bipolar);
}

TEST (LayoutTest, ItemsFontsAndIds)
{
    juce::String error;
    auto layout = parse (R"({"design": [701, 601], "base": [560, 480],
        "header": {"a": {"state_box": [1, 2, 3]}, "b": {"id": "", "state_box": [1, 2, 3, true]},
                   "undo": {"id": "back", "box": [1, 2, 3, 4], "r": true, "max_text_w": "9", "text": 5}},
        "footer": {"power": {"id": "bypass", "state_box": [32, 552, 52, 576]}, "items": {"id": "x"}},
        "windows": "none", "switches": [ {"id": "s"}, 3 ],
        "fonts": {"_note": "remark", "big": {"weight": 650.9, "px": true}, "list": [1]}})",
                         error);
    // Entries of the wrong type are not errors as long as the document parses and has both sizes.
    EXPECT_TRUE (error.isEmpty()) << error;

    EXPECT_FALSE (layout.a.hasStateBox);
    EXPECT_TRUE (layout.a.stateBox.isEmpty());
    // An empty id falls back to the item's key in the header, and so does an absent item, as help
    // shows below.
    EXPECT_EQ (layout.b.id, "b");
    // A box needs four numbers, and true does not count as one.
    EXPECT_FALSE (layout.b.hasStateBox);
    EXPECT_EQ (layout.undo.id, "back");
    // The list holds corners: 1, 2 to 3, 4 is 2 wide and 2 high.
    expectRect (layout.undo.box, 1, 2, 2, 2);
    EXPECT_FLOAT_EQ (layout.undo.r, 0.0f);
    EXPECT_FLOAT_EQ (layout.undo.maxTextW, 0.0f);
    EXPECT_TRUE (layout.undo.text.isEmpty());
    EXPECT_EQ (layout.help.id, "help");

    // Unlike undo, which takes "back" from its record, power keeps its fixed id although the
    // record says "bypass".
    EXPECT_EQ (layout.power.id, "power");
    EXPECT_TRUE (layout.power.hasStateBox);
    EXPECT_TRUE (layout.footerItems.empty());
    EXPECT_TRUE (layout.windows.empty());
    // The plain number 3 still takes a place as an item with defaults, so positions in the list
    // are kept.
    ASSERT_EQ (layout.switches.size(), 2u);
    EXPECT_EQ (layout.switches[0].id, "s");
    EXPECT_EQ (layout.switches[1].id, "");
    EXPECT_EQ (layout.findWindow ("gr"), nullptr);

    // Entries that are not objects, here the remark and the list, are left out of the fonts.
    EXPECT_EQ (layout.fonts.size(), 1u);
    // A fractional weight is cut off, not rounded: 650.9 becomes 650.
    EXPECT_EQ (layout.font ("big").weight, 650);
    EXPECT_FLOAT_EQ (layout.font ("big").px, 12.0f);
    EXPECT_EQ (layout.font ("_note").weight, 400);
    EXPECT_FLOAT_EQ (layout.font ("_note").px, 12.0f);
}

TEST (LayoutTest, MalformedDocumentsGiveAnErrorAndDefaults)
{
    // The second text is the expected message. Where it is empty, any non-empty message will do,
    // because the wording belongs to the JSON parser. The run of unclosed brackets has to report
    // its depth, so nesting is judged before the missing ends are noticed.
    const std::pair<juce::String, juce::String> cases[] = {
        { "", "not a JSON object" },
        { "   ", "not a JSON object" },
        { "[1, 2]", "not a JSON object" },
        { "\"text\"", "" }, // parser message
        { "{\"design\": [701, 601],", "" },
        { "{\"design\" [701, 601]}", "" },
        { "{\"a\": \"unterminated}", "" },
        { "{'design': }", "" },
        { juce::String::repeatedString ("[", 100000), "JSON nesting too deep" },
        { juce::String::repeatedString ("{\"a\":", 300) + "1" + juce::String::repeatedString ("}", 300),
          "JSON nesting too deep" },
    };

    for (auto& [json, expected] : cases)
    {
        juce::String error;
        auto layout = parse (json, error);
        // Shortened because one of the cases is 100000 characters long.
        EXPECT_FALSE (error.isEmpty()) << json.substring (0, 40);
        if (expected.isNotEmpty())
        {
            EXPECT_EQ (error, expected);
        }
        EXPECT_TRUE (layout.knobs.empty());
        EXPECT_EQ (layout.design, juce::Point<float>());
        EXPECT_EQ (layout.preset.id, ""); // an empty layout: not even default ids
        // With both sizes at zero the scale is 1 and not a division by zero.
        EXPECT_FLOAT_EQ (layout.meanScale(), 1.0f);
        EXPECT_TRUE (layout.raw.isVoid());
    }

    // Without a place for the message, a broken text gives the same empty layout.
    const auto unreported = parseLayout ("{", nullptr);
    EXPECT_TRUE (unreported.raw.isVoid());
    EXPECT_TRUE (unreported.knobs.empty());
    EXPECT_EQ (unreported.design, juce::Point<float>());
    EXPECT_EQ (unreported.preset.id, "");
}

TEST (LayoutTest, HugeNumbersAndMissingSizes)
{
    juce::String error;
    auto layout = parse (R"({"design": [1e999, 601], "base": [560, 123456789012345678901234567890],
                             "seam_y": -1e300, "knobs": [{"cap_d": 1e39, "arc_r": 99999999999999999999999}],
                             "fonts": {"f": {"weight": 1e300, "px": -1e999}}})",
                         error);
    EXPECT_EQ (error, "design or base size missing");
    // 1e999 overflows to infinity and spoils the whole pair, so the valid 601 is dropped with it.
    EXPECT_EQ (layout.design, juce::Point<float>());
    // The integer is too long for 64 bits and is read as a floating-point value. Neighbouring
    // floats of this size lie about 9.4e21 apart, hence the wide tolerance.
    EXPECT_NEAR (layout.base.y, 1.2345679e29f, 1.0e23f);
    EXPECT_FLOAT_EQ (layout.seamY, 0.0f);
    ASSERT_EQ (layout.knobs.size(), 1u);
    // 1e39 is finite as a double but above the largest float, about 3.4e38, so it counts as
    // unusable.
    EXPECT_FLOAT_EQ (layout.knobs[0].capD, 0.0f);
    EXPECT_NEAR (layout.knobs[0].arcR, 1.0e23f, 1.0e17f);
    // A weight beyond the int range stops at the largest int, unlike px, which returns to its
    // default.
    EXPECT_EQ (layout.font ("f").weight, 2147483647);
    EXPECT_FLOAT_EQ (layout.font ("f").px, 12.0f);
    EXPECT_FLOAT_EQ (layout.meanScale(), 1.0f);
    // Without usable sizes toBase leaves coordinates as they are.
    EXPECT_EQ (layout.toBase (juce::Point<float> (3, 4)), juce::Point<float> (3, 4));

    // Over-long literals with a fraction or an exponent read as their value too.
    auto longLiterals = parse (R"({"design": [1402, 1202], "base": [700, 600], "seam_y": -1234567890123456789012.5,
                                  "knobs": [{"arc_r": 12345678901234567890e-15}]})",
                               error);
    EXPECT_NEAR (longLiterals.seamY, -1.2345679e21f, 1.0e15f);
    ASSERT_EQ (longLiterals.knobs.size(), 1u);
    EXPECT_NEAR (longLiterals.knobs[0].arcR, 12345.679f, 0.01f);

    juce::String untouched = "unchanged";
    parseLayout (R"({"design": [2, 2], "base": [1, 1]})", &untouched);
    // Success does not clear the text, so a caller that reuses a string must empty it before
    // parsing.
    EXPECT_EQ (untouched, "unchanged");
}

TEST (LayoutTest, WrongTypesEverywhereFallBackToDefaults)
{
    juce::String error;
    auto layout = parse (R"({"plugin": 5, "design": "701x601", "base": [560, "480"], "seam_y": [1],
                             "header": [1, 2], "footer": {"power": "on", "items": [5, "x", null]},
                             "windows": [ {"id": 3, "box": {"x": 1}, "plot": [1, 2, 3, 4, 5], "radius": "13"} ],
                             "knobs": {"id": "freq"}, "switches": "none", "fonts": [ {"px": 3} ],
                             "colors": {"a": [1], "b": {"c": 1}, "d": null, "e": true}})",
                         error);
    EXPECT_EQ (error, "design or base size missing");
    EXPECT_TRUE (layout.plugin.isEmpty());
    EXPECT_EQ (layout.design, juce::Point<float>());
    // One entry of the wrong type voids the pair: 560 is not kept beside "480".
    EXPECT_EQ (layout.base, juce::Point<float>());
    EXPECT_FLOAT_EQ (layout.seamY, 0.0f);
    EXPECT_EQ (layout.settings.id, "settings");
    EXPECT_TRUE (layout.settings.hit.isEmpty());
    EXPECT_EQ (layout.power.id, "power");
    ASSERT_EQ (layout.footerItems.size(), 3u);
    EXPECT_TRUE (layout.footerItems[0].id.isEmpty());
    ASSERT_EQ (layout.windows.size(), 1u);
    EXPECT_TRUE (layout.windows[0].id.isEmpty());
    EXPECT_TRUE (layout.windows[0].box.isEmpty());
    // Five numbers are refused just as three are; a box takes exactly four.
    EXPECT_TRUE (layout.windows[0].plot.isEmpty());
    EXPECT_FLOAT_EQ (layout.windows[0].radius, 0.0f);
    EXPECT_EQ ((int) layout.windows[0].get ("box.x"), 1); // the raw record still holds it
    // getString reads the raw record, so the text is still there although the typed radius is 0.
    EXPECT_EQ (layout.windows[0].getString ("radius"), "13");
    EXPECT_TRUE (layout.knobs.empty());
    EXPECT_TRUE (layout.switches.empty());
    EXPECT_TRUE (layout.fonts.empty());
    EXPECT_TRUE (layout.colours.empty());
}
