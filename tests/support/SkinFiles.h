#pragma once

#include "gui/zirivirez/Resources.h"

namespace tamo::test
{
/** The product's skin files (layout.json, plate0.jpg, plate1.jpg), embedded by the test support
    itself, so that the skin's tests read the real pictures and layout without linking anything of
    the plug-in. */
const gui::zirivirez::ResourceTable& productSkinFiles();
} // namespace tamo::test
