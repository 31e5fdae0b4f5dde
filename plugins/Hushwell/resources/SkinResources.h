#pragma once

#include "gui/zirivirez/Resources.h"

namespace tamo::plugins::hushwell
{
/** The product's embedded skin (layout.json, plate0.jpg, plate1.jpg), the table the product hands
    down to the skin, which embeds nothing of its own. */
const gui::zirivirez::ResourceTable& skinResources();
} // namespace tamo::plugins::hushwell
