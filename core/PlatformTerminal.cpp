/*
 * Asks the C runtime on Windows, and POSIX isatty elsewhere, whether standard error's descriptor
 * is a terminal.
 */
#include "core/PlatformTerminal.h"

#if defined(_WIN32)
#    include <io.h>
#    include <stdio.h>
#else
#    include <unistd.h>
#endif

namespace tamo::core::platform
{
bool standardErrorIsTerminal() noexcept
{
#if defined(_WIN32)
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (STDERR_FILENO) != 0;
#endif
}
} // namespace tamo::core::platform
