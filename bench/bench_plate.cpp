// The full plate resample runs on the message thread while the user waits for the editor; a
// state box update runs whenever an indicator changes.

#include "gui/zirivirez/Lanczos.h"
#include "gui/zirivirez/Plate.h"
#include "gui/zirivirez/Resources.h"
#include "plugins/Hushwell/resources/SkinResources.h"

#include <benchmark/benchmark.h>

using namespace tamo::gui::zirivirez;

namespace
{
// Loaded on the first call and kept for the whole run. Both benchmarks call it ahead of their
// loops, so loading is not timed.
const Data& embeddedData()
{
    static const Data data = []
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return loadData (tamo::plugins::hushwell::skinResources());
    }();
    return data;
}

// Redraws the picture into an RGB software image, so that fullResample has the same pixel format
// and image type on both sides whatever type the loaded plate has.
juce::Image softwareCopy (const juce::Image& image)
{
    juce::Image copy (juce::Image::RGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (copy);
    g.drawImageAt (image, 0, 0);
    return copy;
}

void fullResample (benchmark::State& state)
{
    const auto source = softwareCopy (embeddedData().plate0);
    const auto width = (int) state.range (0), height = (int) state.range (1);
    juce::Image dest (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    for (auto _ : state)
    {
        Lanczos3::resample (source, dest, dest.getBounds());
        benchmark::DoNotOptimize (dest.getPixelData());
    }
}

void stateBoxUpdate (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto& data = embeddedData();
    Plate plate (data.plate0, data.plate1, { 701.0f, 601.0f });
    plate.registerStateBox ("listen", juce::Rectangle<float>::leftTopRightBottom (304, 548, 396, 580));

    const float scale = (float) state.range (0) / 100.0f;
    juce::Image target (juce::Image::RGB, juce::roundToInt (560 * scale), juce::roundToInt (480 * scale), true,
                        juce::SoftwareImageType());
    juce::Graphics g (target);
    // Lets paintFace keep its 560 by 480 coordinates at each scale: at 125 the target is 700 by
    // 600 pixels and the factor is 1.25.
    g.addTransform (juce::AffineTransform::scale (scale));
    plate.paintFace (g, { 0, 0, 560, 480 }); // builds the slot

    bool on = false;
    for (auto _ : state)
    {
        // Each pass sets the opposite of the one before; a constant value would leave no change to
        // measure.
        on = ! on;
        plate.setStateBoxOn ("listen", on);
        plate.paintFace (g, { 0, 0, 560, 480 });
    }
}
} // namespace

// The first two sizes are the 560 by 480 face at 125 and 200 percent, the scales stateBoxUpdate
// also runs. The last is four times the 701 by 601 given to Plate.
BENCHMARK (fullResample)
    ->Args ({ 700, 600 })
    ->Args ({ 1120, 960 })
    ->Args ({ 2804, 2404 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (stateBoxUpdate)->Arg (125)->Arg (200)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
