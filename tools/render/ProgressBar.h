#pragma once

namespace tamo::tools
{
/** A one-line progress bar on stderr, redrawn in place; silent when stderr is not a terminal, or
    when asked to be (--quiet). */
class ProgressBar
{
public:
    explicit ProgressBar (bool quiet = false);
    ~ProgressBar();

    void update (double fraction);
    void finish();

private:
    bool enabled;
    int shownPercent = -1;
};
} // namespace tamo::tools
