#pragma once

#include "gui/Theme.h"

namespace tamo::plugins::hushwell
{
/** The plug-in's palette, sizes and shadows, as its editor hands them to every component. */
gui::Theme makeTheme();
} // namespace tamo::plugins::hushwell
