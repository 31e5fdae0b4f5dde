/*
 * Demangles names that start with the Itanium prefix and falls back to the name as given when that
 * fails; null gives an empty string.
 */
#include "core/SymbolNames.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

namespace tamo::core
{
std::string demangleSymbolName (const char* name)
{
    if (name == nullptr)
        return {};
    if (std::strncmp (name, "_Z", 2) != 0)
        return name;

    int status = 0;
    char* demangled = abi::__cxa_demangle (name, nullptr, nullptr, &status);
    std::string result = (status == 0 && demangled != nullptr) ? demangled : name;
    // The demangler's buffer comes from malloc; freeing null is harmless.
    std::free (demangled);
    return result;
}
} // namespace tamo::core
