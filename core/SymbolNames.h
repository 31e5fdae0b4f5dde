#pragma once

#include <string>

namespace tamo::core
{
/** A symbol name as a reader would write it: Itanium-mangled C++ names (GCC, Clang and MinGW
    modules alike) are demangled, anything else is returned as it is. */
std::string demangleSymbolName (const char* name);
} // namespace tamo::core
