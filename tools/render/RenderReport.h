#pragma once

#include "Renderer.h"

namespace tamo::tools
{
/** The summary printed after a render: human-readable text or one JSON object. */
juce::String formatRenderReport (const RenderResult& result, RenderOptions::Report kind);
} // namespace tamo::tools
