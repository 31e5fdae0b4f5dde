/*
 * Lists the modules mapped into this process and finds which function of an ELF file holds an
 * address. listLoadedModules gives each module's path, load bias and address ranges; a run-time
 * address minus the bias is the file address that find expects. A successful read has to come
 * before find, and each read replaces the previous table. Functions are kept sorted by start,
 * which the search in find relies on.
 */
#include "core/ElfSymbolTable.h"

#if defined(__linux__)
#    include <algorithm>
#    include <cstring>
#    include <elf.h>
#    include <fcntl.h>
#    include <link.h>
#    include <unistd.h>

namespace tamo::core
{
namespace
{
// Symbol tables larger than this are left alone: a report must not eat the host's memory.
constexpr std::uint64_t maxTableBytes = std::uint64_t{ 256 } * 1024 * 1024;

// Called by dl_iterate_phdr for each module in turn; returning 0 asks for the next one.
int collectModule (dl_phdr_info* info, size_t, void* data)
{
    auto& modules = *static_cast<std::vector<LoadedModule>*> (data);
    LoadedModule module;

    // The executable comes first and without a name.
    const bool isExecutable = modules.empty() && (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0');
    module.path = isExecutable ? "/proc/self/exe" : (info->dlpi_name != nullptr ? info->dlpi_name : "");
    module.loadBias = static_cast<std::uintptr_t> (info->dlpi_addr);

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD)
        {
            // Segment addresses are relative to the bias: bias 0x5000, p_vaddr 0x1000 and p_memsz
            // 0x200 give the range 0x6000 to 0x6200, end excluded.
            const auto start = module.loadBias + static_cast<std::uintptr_t> (segment.p_vaddr);
            module.ranges.emplace_back (start, start + static_cast<std::uintptr_t> (segment.p_memsz));
        }
    }

    // A later module without a name has no file to read symbols from, so it is left out.
    if (! module.path.empty())
        modules.push_back (std::move (module));
    return 0;
}

// pread may return fewer bytes than asked, hence the loop. End of file counts as failure, just
// like an error.
bool readExactly (int file, void* destination, size_t size, std::uint64_t position)
{
    auto* bytes = static_cast<char*> (destination);
    while (size > 0)
    {
        const auto done = ::pread (file, bytes, size, static_cast<off_t> (position));
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<size_t> (done);
        position += static_cast<std::uint64_t> (done);
    }
    return true;
}
} // namespace

std::vector<LoadedModule> listLoadedModules()
{
    std::vector<LoadedModule> modules;
    ::dl_iterate_phdr (&collectModule, &modules);
    return modules;
}

bool ElfFunctionTable::read (const std::string& path)
{
    functions.clear();
    names.clear();

    const int file = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;

    const bool ok = readFrom (file);
    ::close (file);
    // names may keep text from the failed attempt, but with no functions find returns null and
    // nothing refers to it.
    if (! ok)
        functions.clear();
    return ok;
}

const ElfFunctionTable::Function* ElfFunctionTable::find (std::uintptr_t fileAddress) const
{
    // Finds the first function that starts after the address; the one before it is the only
    // candidate. With starts 0x100 and 0x200, address 0x220 selects 0x200.
    auto next = std::upper_bound (functions.begin(), functions.end(), fileAddress,
                                  [] (std::uintptr_t address, const Function& f) { return address < f.start; });
    if (next == functions.begin())
        return nullptr;

    const auto& candidate = *(next - 1);
    // The address must also lie within the size, so a gap between functions gives null. A symbol
    // of size 0 counts as one byte and matches only its exact start.
    return fileAddress < candidate.start + std::max<std::uintptr_t> (candidate.size, 1) ? &candidate : nullptr;
}

bool ElfFunctionTable::readFrom (int file)
{
    ElfW (Ehdr) header{};
    // The structures below have this process's word size, so a file of the other class or with
    // another section header size cannot be read through them.
    if (! readExactly (file, &header, sizeof (header), 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != (sizeof (void*) == 8 ? ELFCLASS64 : ELFCLASS32)
        || header.e_shentsize != sizeof (ElfW (Shdr)) || header.e_shnum == 0)
        return false;

    std::vector<ElfW (Shdr)> sections (header.e_shnum);
    if (! readExactly (file, sections.data(), sections.size() * sizeof (ElfW (Shdr)), header.e_shoff))
        return false;

    for (const auto& table : sections)
    {
        // sh_link is the index of the symbol table's string section, so it is checked before it is
        // used as an index.
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size() || table.sh_entsize != sizeof (ElfW (Sym)))
            continue;

        const auto& strings = sections[table.sh_link];
        if (table.sh_size > maxTableBytes || strings.sh_size > maxTableBytes)
            return false;

        std::vector<ElfW (Sym)> symbols (table.sh_size / sizeof (ElfW (Sym)));
        names.resize (strings.sh_size);
        if (! readExactly (file, symbols.data(), symbols.size() * sizeof (ElfW (Sym)), table.sh_offset)
            || ! readExactly (file, names.data(), names.size(), strings.sh_offset))
            return false;
        // With this extra terminator, an offset equal to the string table's size passes the test
        // below and reads as an empty name.
        names.push_back ('\0');

        // Undefined symbols are imports whose code lives in another module, so they have no place
        // in this file's address order.
        for (const auto& symbol : symbols)
            if (ELF64_ST_TYPE (symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF && symbol.st_value != 0
                && symbol.st_name < names.size())
                functions.push_back ({ static_cast<std::uintptr_t> (symbol.st_value),
                                       static_cast<std::uintptr_t> (symbol.st_size), symbol.st_name });

        std::sort (functions.begin(), functions.end(),
                   [] (const Function& a, const Function& b) { return a.start < b.start; });
        return true;
    }
    return false;
}
} // namespace tamo::core
#endif
