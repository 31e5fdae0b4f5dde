/*
 * Checks the skin's embedded resources, from look-ups by name in the resource table, through
 * loadData and the errors it reports, down to the bytes of the two plate pictures. The product's
 * own table serves as input, and an empty table, cut-short data and text in place of a picture
 * stand for the failures. The last two tests guard the pictures as such: that they differ in the
 * state boxes alone, and that they are stored as JPEGs of the expected kind.
 */
#include "gui/zirivirez/Resources.h"
#include "support/SkinFiles.h"

#include <gtest/gtest.h>

using namespace tamo::gui::zirivirez;

namespace
{
/** The product's table, as the editor hands it to the skin. */
const ResourceTable& table() { return tamo::test::productSkinFiles(); }
} // namespace

TEST (ResourcesTest, TableLookUps)
{
    // The numbers pin the hash function. The first two differ by 923521, which is 31 to the fourth
    // power, as a hash that multiplies by 31 for each character gives when four characters follow
    // the changed digit.
    EXPECT_EQ (resources::nameHash ("plate0_jpg"), 1892668924);
    EXPECT_EQ (resources::nameHash ("plate1_jpg"), 1893592445);
    EXPECT_EQ (resources::nameHash ("layout_json"), 2011305181);

    int size = -1;
    EXPECT_NE (resources::getNamedResource (table(), "plate0_jpg", size), nullptr);
    EXPECT_GT (size, 100000);
    // Names are case-sensitive, and a failed look-up sets the size to 0, so the size of an earlier
    // success cannot linger.
    EXPECT_EQ (resources::getNamedResource (table(), "Plate0_jpg", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (resources::getNamedResource (table(), "", size), nullptr);
    EXPECT_EQ (resources::getNamedResource (table(), nullptr, size), nullptr);

    EXPECT_STREQ (resources::getNamedResourceOriginalFilename (table(), "layout_json"), "layout.json");
    // The key is the resource name with the underscore; the file name is not accepted in its
    // place.
    EXPECT_EQ (resources::getNamedResourceOriginalFilename (table(), "layout.json"), nullptr);
    EXPECT_EQ (resources::names (table()), juce::StringArray ({ "plate0_jpg", "plate1_jpg", "layout_json" }));
    EXPECT_EQ (resources::originalFilenames (table()),
               juce::StringArray ({ "plate0.jpg", "plate1.jpg", "layout.json" }));

    // A skin handed no table finds nothing and says what is missing.
    const ResourceTable none;
    EXPECT_EQ (resources::getNamedResource (none, "plate0_jpg", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (resources::getNamedResourceOriginalFilename (none, "layout_json"), nullptr);
    EXPECT_TRUE (resources::names (none).isEmpty());
    // The layout is looked for before the plates, so with everything missing its message is the
    // one reported.
    EXPECT_EQ (loadData (none).error, "layout.json not embedded");
}

TEST (ResourcesTest, EmbeddedDataLoadsCleanly)
{
    auto data = loadData (table());
    EXPECT_TRUE (data.error.isEmpty()) << data.error;
    // Twice the 701 x 601 design size, the ratio on which the state box checks below rely.
    EXPECT_EQ (data.plate0.getBounds(), juce::Rectangle<int> (0, 0, 1402, 1202));
    EXPECT_EQ (data.plate1.getBounds(), juce::Rectangle<int> (0, 0, 1402, 1202));
    EXPECT_EQ (data.layout.plugin, "Hushwell");
    EXPECT_EQ (data.layout.knobs.size(), 3u);
}

TEST (ResourcesTest, MissingOrBrokenResourcesAreReported)
{
    int plateSize = 0, layoutSize = 0;
    auto* plate = resources::getNamedResource (table(), "plate0_jpg", plateSize);
    auto* layout = resources::getNamedResource (table(), "layout_json", layoutSize);
    const char garbage[] = "not a picture at all";
    const char brokenLayout[] = "{\"design\": ";

    // The cases vary plate1 and the layout; plate0 is good in each of them, which is why it has no
    // field here.
    struct Case
    {
        const void* plate1;
        int plate1Size;
        const void* layout;
        int layoutSize;
        const char* error;
    };
    // The cases also fix the order of the checks: the last one lacks plate1 and has an empty
    // layout object, and the layout's message wins. The 18 is the length of the JSON text without
    // its closing zero; that text has a design size but no base size.
    const Case cases[] = {
        { plate, plateSize, nullptr, 0, "layout.json not embedded" },
        { plate, plateSize, layout, 0, "not a JSON object" },
        { nullptr, 0, layout, layoutSize, "plate0.jpg / plate1.jpg not embedded" },
        { garbage, (int) sizeof (garbage), layout, layoutSize, "plate0.jpg / plate1.jpg not embedded" },
        { plate, 4, layout, layoutSize, "plate0.jpg / plate1.jpg not embedded" },
        { plate, plateSize, "{\"design\": [1, 1]}", 18, "design or base size missing" },
        { nullptr, 0, "{}", 2, "design or base size missing" },
    };

    for (auto& c : cases)
    {
        auto data = loadData (plate, plateSize, c.plate1, c.plate1Size, c.layout, c.layoutSize);
        EXPECT_EQ (data.error, c.error);
        // An error does not discard a picture that could be decoded, so plate0 is usable in spite
        // of it.
        EXPECT_TRUE (data.plate0.isValid());
    }

    // The size leaves out the string's terminating zero, so the parser sees text that simply ends
    // after the colon.
    auto broken = loadData (nullptr, 0, nullptr, 0, brokenLayout, (int) sizeof (brokenLayout) - 1);
    EXPECT_TRUE (broken.error.contains ("error")) << broken.error; // the parser's own message
    EXPECT_FALSE (broken.plate0.isValid());
}

TEST (ResourcesTest, PlatesDifferOnlyInsideTheStateBoxes)
{
    int size0 = 0, size1 = 0;
    auto* bytes0 = resources::getNamedResource (table(), "plate0_jpg", size0);
    auto* bytes1 = resources::getNamedResource (table(), "plate1_jpg", size1);
    juce::JPEGImageFormat jpeg;
    // The streams read the table's bytes in place (the false means no copy), so the table must
    // stay alive while the pictures are decoded.
    juce::MemoryInputStream stream0 (bytes0, (size_t) size0, false), stream1 (bytes1, (size_t) size1, false);
    auto plate0 = jpeg.decodeImage (stream0);
    auto plate1 = jpeg.decodeImage (stream1);
    ASSERT_TRUE (plate0.isValid() && plate1.isValid());

    auto layout = loadData (table()).layout;
    std::vector<juce::Rectangle<int>> boxes;
    // State boxes are in design units, and doubling them gives picture pixels. Six fixed items and
    // one footer item make the seven boxes expected below.
    for (auto* item : { &layout.a, &layout.b, &layout.undo, &layout.redo, &layout.help, &layout.power })
        boxes.push_back ((item->stateBox * 2.0f).toNearestInt());
    for (auto& item : layout.footerItems)
        boxes.push_back ((item.stateBox * 2.0f).toNearestInt());
    ASSERT_EQ (boxes.size(), 7u);

    const juce::Image::BitmapData pixels0 (plate0, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels1 (plate1, juce::Image::BitmapData::readOnly);
    std::vector<int> differingInBox (boxes.size(), 0);
    int differingOutside = 0;
    // Goes over plate0's size and reads plate1 at the same places, so both pictures need the same
    // size.
    for (int y = 0; y < plate0.getHeight(); ++y)
    {
        for (int x = 0; x < plate0.getWidth(); ++x)
        {
            const bool same = pixels0.getPixelColour (x, y) == pixels1.getPixelColour (x, y);
            bool inBox = false;
            // Does not stop at the first hit, so a pixel shared by two boxes counts for both.
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                if (boxes[i].contains (x, y))
                {
                    inBox = true;
                    differingInBox[i] += same ? 0 : 1;
                }
            }
            differingOutside += (! inBox && ! same) ? 1 : 0;
        }
    }

    EXPECT_EQ (differingOutside, 0);
    // A box that is misplaced over equal pixels would pass the check for differences outside, so
    // each box must also hold more than 50 differing pixels of its own.
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_GT (differingInBox[i], 50) << boxes[i].toString();
}

TEST (ResourcesTest, PlatesAreBaselineJpegsWithFullResolutionChroma)
{
    for (auto* name : { "plate0_jpg", "plate1_jpg" })
    {
        int size = 0;
        auto* bytes = reinterpret_cast<const juce::uint8*> (resources::getNamedResource (table(), name, size));
        ASSERT_NE (bytes, nullptr);
        ASSERT_GT (size, 4);
        EXPECT_EQ (bytes[0], 0xff);
        EXPECT_EQ (bytes[1], 0xd8);

        // Walk the marker segments up to the frame header.
        int pos = 2;
        // Stays 0 when the walk ends without a frame header, which then fails the last check.
        int frameMarker = 0;
        // Four bytes must be left: two for the marker and two for the segment length.
        while (pos + 4 <= size && bytes[pos] == 0xff)
        {
            const int marker = bytes[pos + 1];
            const int length = (bytes[pos + 2] << 8) | bytes[pos + 3];
            // Frame headers use 0xc0 to 0xcf, except 0xc4 (Huffman tables), 0xc8 (reserved) and
            // 0xcc (arithmetic coding conditioning).
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            {
                frameMarker = marker;
                const auto* frame = bytes + pos + 4;
                EXPECT_EQ (frame[0], 8) << name; // bits per sample
                // The frame header holds the height before the width, both with the high byte
                // first.
                EXPECT_EQ ((frame[1] << 8) | frame[2], 1202) << name;
                EXPECT_EQ ((frame[3] << 8) | frame[4], 1402) << name;
                ASSERT_EQ (frame[5], 3) << name;
                // A component takes three bytes: id, sampling factors, quantisation table. 0x11
                // means a factor of 1 both ways, and with that on all three components the chroma
                // is not subsampled.
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ (frame[6 + c * 3 + 1], 0x11) << name << " component " << c;
                break;
            }
            // The length counts its own two bytes but not the marker's, hence the 2: a segment of
            // length 16 moves pos on by 18.
            pos += 2 + length;
        }
        EXPECT_EQ (frameMarker, 0xc0) << name; // baseline
    }
}
