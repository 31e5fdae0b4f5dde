#pragma once

#include "gui/Theme.h"

namespace tamo::test
{
/** A palette for the tests of the gui layer: light surfaces, dark text and a dark "on" colour,
    every colour opaque and far enough from the others that a test can tell which one was drawn. */
gui::Theme makeTestTheme();
} // namespace tamo::test
