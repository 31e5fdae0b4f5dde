#pragma once

namespace tamo::core::platform
{
/** True when the standard error stream is an interactive terminal (not a file or a pipe). */
bool standardErrorIsTerminal() noexcept;
} // namespace tamo::core::platform
