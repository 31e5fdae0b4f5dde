#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamo::core
{
/** A module (executable or shared object) as the dynamic loader placed it in this process. */
struct LoadedModule
{
    std::string path;
    std::uintptr_t loadBias = 0; // added to the file's addresses
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
};

/** The modules loaded in this process, the executable first (as "/proc/self/exe"); Linux only. */
std::vector<LoadedModule> listLoadedModules();

/** The functions of one ELF file's full symbol table (.symtab), sorted by file address.

    Reads only the section headers and the table itself, and refuses tables too large for a report
    to read inside a host's process. */
class ElfFunctionTable
{
public:
    struct Function
    {
        std::uintptr_t start = 0; // file address
        std::uintptr_t size = 0;
        std::uint32_t nameOffset = 0;
    };

    /** False (and an empty table) when the file cannot be read or has no usable symbol table. */
    bool read (const std::string& path);

    /** The function holding a file address, or null. */
    const Function* find (std::uintptr_t fileAddress) const;

    const char* nameOf (const Function& function) const { return names.c_str() + function.nameOffset; }

private:
    std::vector<Function> functions;
    std::string names;

    bool readFrom (int file);
};
} // namespace tamo::core
