// The renderer's picture, drawn from a made-up result.
#include "tools/render/RenderPlot.h"

#include <gtest/gtest.h>

// The picture's time axes are labelled under the gain-reduction panel as under the levels panel,
// and the spectrum's frequency labels carry their unit (looked at by eye: docs/renderer.md).
TEST (RenderPlot, LabelsTheTimeUnderTheGainReductionPanel)
{
    tamo::tools::RenderResult result;
    result.sampleRate = 48000.0;
    result.channels = 2;
    result.samples = 96000;
    result.blockSize = 512;
    result.rangeDb = 12.0f;
    result.maxGainReductionDb = -9.0f;
    result.blockGainDb.assign (188, -3.0f);
    result.blockInputDb.assign (188, -20.0f);
    result.blockOutputDb.assign (188, -22.0f);
    const auto image = tamo::tools::drawRenderPlot (result, 1200, 900);
    const auto layout = tamo::tools::renderPlotLayout (1200, 900);

    // Dark pixels (text) in the strip where a panel's axis labels go.
    const auto labelInk = [&image] (juce::Rectangle<float> panel)
    {
        int ink = 0;
        for (int y = (int) panel.getBottom() + 4; y < (int) panel.getBottom() + 20; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getBrightness() < 0.6f ? 1 : 0;
        return ink;
    };
    EXPECT_GT (labelInk (layout.levels), 100);
    EXPECT_GT (labelInk (layout.reduction), labelInk (layout.levels) / 2);
}
