/*
 * Checks which typeface each font helper ends up with, how font sizes are read, and how the drop
 * shadow is drawn and cached. The expectations hold for a build with two embedded font files,
 * Hanken Grotesk and Inter, so asking for another file name exercises the fall-back. Font tests
 * use the shared TypefaceCache or search a list of files directly; the log test runs in a process
 * of its own because cache and log outlive a single test. The shadow tests draw into images and
 * read the pixels or the mask back.
 */
#include "gui/Typography.h"
#include "GuiTestSupport.h"
#include "gui/DropShadow.h"

#include "core/Diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

using namespace tamo::gui;

namespace
{
// Built from its code point: this is the typographic minus sign, a different character from the
// ASCII hyphen, and a font can have one without the other.
const juce::String unicodeMinus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

// A glyph number of 0 or less stands for a missing character. The final count also catches dropped
// characters, but it expects one glyph per character, so a text that forms ligatures would fail.
bool hasAllGlyphs (const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    for (int glyph : glyphs)
        if (glyph <= 0)
            return false;
    return glyphs.size() == text.length();
}
} // namespace

TEST (Theme, CopiesShareTheValueTypeface)
{
    Theme source;
    // The second argument names an alternative file; null means there is none, so the result is
    // Inter or nothing.
    source.valueTypeface = findEmbeddedTypeface ("Inter.ttf", nullptr);
    ASSERT_NE (source.valueTypeface, nullptr);

    {
        // The copy lives only in this block. The name is read from the source afterwards, which
        // shows that destroying a copy does not take the shared typeface away.
        const Theme copy = source;
        EXPECT_EQ (copy.valueTypeface.get(), source.valueTypeface.get());
    }
    EXPECT_EQ (source.valueTypeface->getName(), "Inter");

    Theme moved = std::move (source);
    EXPECT_EQ (source.valueTypeface, nullptr); // NOLINT(bugprone-use-after-move): moving empties the source
    EXPECT_NE (moved.valueTypeface, nullptr);
}

TEST (Typography, FallBackFacesAreHankenGroteskForDisplayAndInterForText)
{
    // All holders share one cache, which exists as long as at least one of these pointers does.
    juce::SharedResourcePointer<TypefaceCache> cache;
    ASSERT_NE (cache->displayFace, nullptr);
    ASSERT_NE (cache->textFace, nullptr);
    EXPECT_EQ (cache->displayFace->getName(), "Hanken Grotesk");
    EXPECT_EQ (cache->textFace->getName(), "Inter");

    EXPECT_EQ (makeFont (12.0f).getTypefaceName(), "Hanken Grotesk");
    EXPECT_EQ (makeTextFont (12.0f).getTypefaceName(), "Inter");
}

TEST (Typography, WithoutTheMediumFileWeightsFromFiveHundredFallBackToTheTextFace)
{
    EXPECT_EQ (findEmbeddedTypeface ("CoFoSans-Medium.ttf", nullptr), nullptr);
    // 499 and 500 sit on either side of the limit for medium weight. Without the medium file both
    // give Inter, so the step between them cannot be seen in this build.
    EXPECT_EQ (makeFontForWeight (499, 12.0f).getTypefaceName(), "Inter");
    EXPECT_EQ (makeFontForWeight (500, 12.0f).getTypefaceName(), "Inter");
    EXPECT_EQ (makeMediumFont (12.0f).getTypefaceName(), "Inter");
}

namespace
{
/** In a child process of its own (a fresh font cache and log): builds the cache, asks for a
    medium font and ends with 0 when the log names the fonts really loaded, in plain words. */
[[noreturn]] void logTheFontsLoaded()
{
    const juce::File appData (juce::String (std::getenv ("APPDATA"))); // this run's temporary folder
    // Registered before the cache is built, as building it and asking for a medium font produce
    // the log lines checked below.
    tamo::core::Diagnostics::instance().registerProduct ("Tamo Audio", "Hushwell");
    {
        juce::SharedResourcePointer<TypefaceCache> cache;
        makeMediumFont (12.0f);
    }
    const auto log = juce::File (tamo::core::Diagnostics::instance().getLogPath()).loadFileAsString();
    // Each expected line includes its line end, so extra words after it would fail. The negated
    // checks keep file names and internal names out of the log.
    const bool ok = log.contains ("fonts loaded: Hanken Grotesk for titles, Inter for text\n")
                    && log.contains ("fonts: no medium-weight font is built in, medium-weight text uses Inter\n")
                    && ! log.contains ("CoFo") && ! log.contains ("tamo_");
    // The parent only sees the exit code; printing the log here is what makes a failure readable.
    if (! ok)
        std::cerr << log << std::endl;
    appData.deleteRecursively(); // the run's clean-up does not happen after _Exit
    std::_Exit (ok ? 0 : 1);
}
} // namespace

TEST (Typography, TheLogNamesTheFontsReallyLoaded)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The "threadsafe" style starts the test program again for the child, so no cache built by an
    // earlier test is inherited.
    EXPECT_EXIT (logTheFontsLoaded(), ::testing::ExitedWithCode (0), "");
}

TEST (Typography, TextFontsTakeTheSizeAsEmSizeAndDisplayFontsAsHeight)
{
    const auto display = makeFont (20.0f);
    const auto text = makeTextFont (20.0f);
    EXPECT_FLOAT_EQ (display.getHeight(), 20.0f);
    // For text fonts 20 is the em size. The height also takes in the full ascent and descent and
    // is therefore larger, here between 21 and 26.
    EXPECT_NEAR (text.getHeightInPoints(), 20.0f, 0.01f);
    EXPECT_GT (text.getHeight(), 20.0f * 1.05f);
    EXPECT_LT (text.getHeight(), 20.0f * 1.3f);
}

TEST (Typography, EmbeddedFacesCarryMinusSignGermanAndTurkishLetters)
{
    const juce::String letters =
        unicodeMinus
        + juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f"
                                  "\xc3\xa7\xc4\x9f\xc4\xb1\xc4\xb0\xc5\x9f\xc5\x9e\xc3\x87\xc4\x9e");
    EXPECT_TRUE (hasAllGlyphs (makeFont (14.0f), letters));
    EXPECT_TRUE (hasAllGlyphs (makeTextFont (14.0f), letters));
    // A character can have a glyph and still be blank or without width; at size 14 a real minus
    // sign is wider than 3 px.
    EXPECT_GT (makeTextFont (14.0f).getStringWidthFloat (unicodeMinus), 3.0f);
}

TEST (Typography, RecordedNamesMatchWithOrWithoutAFolder)
{
    struct Case
    {
        const char* recorded;
        bool matches;
    };
    // Only the part after the last slash or backslash counts, and it must match completely: a
    // longer beginning, an added ending and an empty name are refused.
    const Case cases[] = { { "CoFoSans.ttf", true },    { "fonts/CoFoSans.ttf", true }, { "fonts\\CoFoSans.ttf", true },
                           { "MyCoFoSans.ttf", false }, { "CoFoSans.ttf.bak", false },  { "", false } };

    for (const auto& c : cases)
        EXPECT_EQ (recordedNameMatches (c.recorded, "CoFoSans.ttf"), c.matches) << c.recorded;
}

TEST (Typography, FirstCandidateWinsOverTheSecondAndMissingFilesGiveNull)
{
    const auto files = embeddedFontFiles();
    ASSERT_EQ (files.size(), 2u);
    EXPECT_EQ (files[0].recordedName, "HankenGrotesk.ttf");
    EXPECT_EQ (files[1].recordedName, "Inter.ttf");

    // Inter's bytes recorded in a folder under the commercial face's name.
    std::vector<EmbeddedFile> renamed = files;
    // The search goes by the recorded name, while getName() reads the name inside the font data.
    // Getting "Inter" back for this file name proves which bytes were loaded.
    renamed[1].recordedName = "fonts\\CoFoSans.ttf";

    auto face = findTypefaceIn (renamed, "CoFoSans.ttf", "HankenGrotesk.ttf");
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Inter");

    face = findTypefaceIn (files, "CoFoSans.ttf", "HankenGrotesk.ttf");
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Hanken Grotesk");

    // A null candidate is skipped; with none left the result is null, not some other embedded
    // face.
    EXPECT_EQ (findTypefaceIn (files, "CoFoSans.ttf", nullptr), nullptr);
    EXPECT_EQ (findTypefaceIn (files, nullptr, nullptr), nullptr);
}

TEST (DropShadow, IsASoftOffsetShadowOfThePathInItsColour)
{
    const ShadowSpec spec{ juce::Colour (0xFF2B5244), 8, { 0, 10 } };
    DropShadow shadow (spec);

    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Path path;
    // The path covers y 60 to 120; the offset of 10 moves its shadow to 70 to 130. So 100 is 30 px
    // inside, 130 is the lower edge, and 150 is 20 px past it, beyond the radius of 8.
    path.addRectangle (60.0f, 60.0f, 80.0f, 60.0f);
    {
        // The drawing context ends with this block, so the drawing is finished before pixels are
        // read.
        juce::Graphics g (image);
        shadow.render (g, path);
    }

    // Deep inside the offset shape: the full colour.
    const auto inside = image.getPixelAt (100, 100);
    EXPECT_GE (inside.getAlpha(), 250);
    EXPECT_TRUE (tamo::test::coloursClose (inside.withAlpha (1.0f), spec.colour, 2));

    // At the offset edge: half covered; a radius beyond it: nothing.
    EXPECT_NEAR (image.getPixelAt (100, 130).getAlpha(), 128, 20);
    // 3 px either side of the edge: already less than full inside and still above zero outside, so
    // the edge is blurred and not a hard step.
    EXPECT_LT (image.getPixelAt (100, 127).getAlpha(), 255);
    EXPECT_GT (image.getPixelAt (100, 133).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 150).getAlpha(), 0);

    // Offset: less shadow above the shape than below it.
    EXPECT_LT (image.getPixelAt (100, 62).getAlpha(), image.getPixelAt (100, 128).getAlpha());
}

TEST (DropShadow, KeepsItsMaskUntilThePathOrScaleChanges)
{
    DropShadow shadow ({ juce::Colours::black, 6, { 0, 2 } });
    juce::Path path;
    path.addRoundedRectangle (10.0f, 10.0f, 50.0f, 30.0f, 8.0f);

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    shadow.render (g, path);
    // The address of the pixels tells whether the mask was rebuilt. It is only compared, never
    // read through, as a new mask may replace the old one.
    const auto* first = shadow.getMask().getPixelData();
    shadow.render (g, path);
    EXPECT_EQ (shadow.getMask().getPixelData(), first);

    juce::Path moved (path);
    // Same shape, 1 px to the right: the position belongs to what the cached mask is checked
    // against.
    moved.applyTransform (juce::AffineTransform::translation (1.0f, 0.0f));
    shadow.render (g, moved);
    EXPECT_NE (shadow.getMask().getPixelData(), first);

    juce::Image large (juce::Image::ARGB, 200, 200, true);
    juce::Graphics scaled (large);
    scaled.addTransform (juce::AffineTransform::scale (2.0f));
    shadow.render (scaled, moved);
    // The mask is made in the pixels of the target: 50 for the path plus a margin of 8 on both
    // sides is 66, and the scale of 2 makes it 132.
    EXPECT_EQ (shadow.getMask().getWidth(), 2 * (50 + 2 * 8));
}
