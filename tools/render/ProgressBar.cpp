/*
 * Draws a text bar on stderr, going back to the line start with a carriage return for each redraw,
 * and ends that line once when finished or destroyed.
 */
#include "ProgressBar.h"

#include "core/Platform.h"

#include <algorithm>
#include <cstdio>

namespace tamo::tools
{
ProgressBar::ProgressBar (bool quiet)
    : enabled (! quiet && core::platform::standardErrorIsTerminal())
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update (double fraction)
{
    const int percent = std::clamp ((int) (fraction * 100.0), 0, 100);
    // Whole percents are compared, so repeated calls within one percent print nothing.
    if (! enabled || percent == shownPercent)
        return;

    constexpr int width = 40;
    const int filled = percent * width / 100;
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    std::fprintf (stderr, "\r[%s] %3d%%", bar, percent);
    std::fflush (stderr);
    shownPercent = percent;
}

void ProgressBar::finish()
{
    if (enabled && shownPercent >= 0)
    {
        std::fprintf (stderr, "\n");
        std::fflush (stderr);
    }
    // Disabling keeps the destructor from printing a second newline.
    shownPercent = -1;
    enabled = false;
}
} // namespace tamo::tools
