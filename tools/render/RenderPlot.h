#pragma once

#include "Renderer.h"

#include <juce_graphics/juce_graphics.h>

namespace tamo::tools
{
/** Where the picture's three panels lie in an image of the given size (their axis labels lie
    below them). */
struct RenderPlotLayout
{
    juce::Rectangle<float> reduction, levels, spectra;
};

RenderPlotLayout renderPlotLayout (int width, int height);

/** The render's picture: gain reduction over time above the input and output levels, and the
    average spectra before and after. Drawn into an image, no display needed. */
juce::Image drawRenderPlot (const RenderResult& result, int width = 1200, int height = 900);

/** Draws the plot and writes it as PNG (through a temporary file); returns an error or "". */
juce::String writeRenderPlot (const RenderResult& result, const juce::File& pngFile);
} // namespace tamo::tools
