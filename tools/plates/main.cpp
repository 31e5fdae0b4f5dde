// hushwell-plates: renders the skin's two plate pictures from the layout.
//
//   hushwell-plates <layout.json> <output folder> [--font-regular file] [--font-medium file]
//
// Writes plate0.jpg (every indicator off, power off) and plate1.jpg (every indicator lit, power
// on). Outside the state boxes the two pictures are identical, block for block.

#include "JpegWriter.h"
#include "PlateArtwork.h"

#include <iostream>

using namespace tamo;

namespace
{
// Candidates are tried in order and the first that loads wins, so a path given on the command line
// beats the system fonts listed after it. An option that was not given arrives as an empty path,
// which names no file and is passed over. A file that exists but yields no typeface also falls
// through to the next.
juce::Typeface::Ptr loadFace (const juce::StringArray& candidates)
{
    for (auto& path : candidates)
    {
        juce::File file (path);
        juce::MemoryBlock data;
        if (file.existsAsFile() && file.loadFileAsData (data))
            if (auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
                return face;
    }
    return nullptr;
}

// The first match counts. A name that is absent, or is the last word with nothing after it, gives
// an empty string: in { "a.json", "out", "--font-medium" } the index is 2, and 3 < 3 fails.
juce::String option (const juce::StringArray& args, const juce::String& name)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

// Returns the process exit status: 2 for too few arguments, 1 for a failed step, 0 once both
// pictures are written.
int run (const juce::StringArray& args)
{
    if (args.size() < 2)
    {
        std::cerr << "usage: hushwell-plates <layout.json> <output folder> [--font-regular file] "
                     "[--font-medium file]\n";
        return 2;
    }

    const juce::File layoutFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    const juce::File outFolder (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    if (! layoutFile.existsAsFile())
    {
        std::cerr << "layout not found: " << layoutFile.getFullPathName() << "\n";
        return 1;
    }

    juce::String error;
    const auto layout = gui::zirivirez::parseLayout (layoutFile.loadFileAsString(), &error);
    if (error.isNotEmpty())
    {
        std::cerr << "layout: " << error << "\n";
        return 1;
    }

    tools::plates::PlateArtwork::Faces faces;
    faces.regular =
        loadFace ({ option (args, "--font-regular"), "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" });
    faces.medium =
        loadFace ({ option (args, "--font-medium"), "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
                    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" });
    if (faces.regular == nullptr || faces.medium == nullptr)
        std::cerr << "warning: typeface files not found, using JUCE's default font\n";

    // Two picture pixels per design unit, so a design 700 wide renders 1400 pixels wide.
    const int width = juce::roundToInt (layout.design.x * 2.0f);
    const int height = juce::roundToInt (layout.design.y * 2.0f);
    tools::plates::PlateArtwork artwork (layout, faces, width, height);

    // JPEG codes 8 x 8 blocks independently; boxes on that grid keep the two pictures equal
    // everywhere else.
    const auto boxes = artwork.stateBoxPixels();
    // Checked before rendering, so a misplaced box stops the run with nothing written. A box
    // spanning 16 to 40 passes; one ending at 42 leaves 2 and is refused.
    for (auto& box : boxes)
    {
        if (box.getX() % 8 != 0 || box.getY() % 8 != 0 || box.getRight() % 8 != 0 || box.getBottom() % 8 != 0)
        {
            std::cerr << "state box " << box.toString() << " is not on the 8-pixel grid\n";
            return 1;
        }
    }

    const auto off = artwork.render (false);
    const auto plate1 = tools::plates::PlateArtwork::combine (off, artwork.render (true), boxes);

    outFolder.createDirectory();
    // The pairs hold pointers, so the images are not copied. If plate1 fails, plate0 is already on
    // disk.
    for (auto [image, name] : { std::pair (&off, "plate0.jpg"), std::pair (&plate1, "plate1.jpg") })
    {
        if (! tools::plates::writeBaselineJpeg444 (*image, outFolder.getChildFile (name), 92, error))
        {
            std::cerr << name << ": " << error << "\n";
            return 1;
        }
        std::cout << "wrote " << outFolder.getChildFile (name).getFullPathName() << "\n";
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after run has released its fonts and images.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
