// Linux: a module's resources are the compiled resource file carried in an
// ELF note (name "GSRes", type 0x53455200) of the object loaded at the
// instance address.
#include "GSRootState.h"
#include "ResourceCache.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t ResourceNoteType = 0x53455200;
constexpr char     ResourceNoteName[] = "GSRes";

struct Search {
    uintptr_t            instance;
    bool                 found = false;
    bool                 hasNote = false;
    std::vector<uint8_t> resFile;
    std::string          objectName;
};

size_t Align4(size_t value)
{
    return (value + 3) & ~(size_t)3;
}

// Looks through one PT_NOTE segment for the resource note.
bool FindNote(const uint8_t* notes, size_t size, Search& search)
{
    size_t pos = 0;
    while (size - pos >= 12) {
        uint32_t nameSize, descSize, type;
        std::memcpy(&nameSize, notes + pos, 4);
        std::memcpy(&descSize, notes + pos + 4, 4);
        std::memcpy(&type, notes + pos + 8, 4);
        pos += 12;
        if (nameSize > size - pos || Align4(nameSize) > size - pos)
            return false;
        const uint8_t* name = notes + pos;
        pos += Align4(nameSize);
        if (descSize > size - pos)
            return false;
        const uint8_t* desc = notes + pos;
        if (type == ResourceNoteType && nameSize == sizeof ResourceNoteName &&
            std::memcmp(name, ResourceNoteName, sizeof ResourceNoteName) == 0) {
            search.resFile.assign(desc, desc + descSize);
            return true;
        }
        pos += std::min(Align4(descSize), size - pos);
    }
    return false;
}

int VisitObject(struct dl_phdr_info* info, size_t, void* data)
{
    Search& search = *static_cast<Search*>(data);
    // The object's address as dladdr names it (dli_fbase): where its first
    // loaded page is, which for libraries and position-independent programs
    // is the load bias itself. A program linked at a fixed address has a
    // load bias of 0, which names no module here.
    uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && segment.p_vaddr < lowest)
            lowest = segment.p_vaddr;
    }
    if (lowest == UINTPTR_MAX)
        return 0;
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t base = info->dlpi_addr + (lowest & ~(page - 1));
    if (base != search.instance && (info->dlpi_addr == 0 || info->dlpi_addr != search.instance))
        return 0;

    search.found = true;
    search.objectName = info->dlpi_name != nullptr && info->dlpi_name[0] != 0 ? info->dlpi_name : "the program";
    for (int i = 0; i < info->dlpi_phnum && !search.hasNote; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const uint8_t* notes = reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr);
        search.hasNote = FindNote(notes, segment.p_memsz, search);
    }
    return 1;
}

// The dynamic linker's counts of objects loaded and unloaded so far, which
// it hands every visit; the first object is enough.
struct Counts {
    bool               known = false;
    unsigned long long adds = 0, subs = 0;
};

int ReadCounts(struct dl_phdr_info* info, size_t size, void* data)
{
    Counts& counts = *static_cast<Counts*>(data);
    if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        counts.known = true;
        counts.adds = info->dlpi_adds;
        counts.subs = info->dlpi_subs;
    }
    return 1;
}

}  // namespace

namespace gsroot {
namespace detail {

std::vector<Resource> ReadModuleImage(GSResModule instance)
{
    if (instance == HostResModule || instance == InvalidResModule)
        return {};
    Search search;
    search.instance = (uintptr_t)(UInt32)instance;
    dl_iterate_phdr(&VisitObject, &search);
    if (!search.hasNote)
        return {};
    try {
        return ParseResFile(search.resFile);
    } catch (const std::exception& error) {
        throw std::runtime_error("the resources of " + search.objectName + ": " + error.what());
    }
}

std::optional<uint64_t> LoadedImagesGeneration()
{
    Counts counts;
    dl_iterate_phdr(&ReadCounts, &counts);
    if (!counts.known)
        return std::nullopt;
    // Both only grow, so their sum changes whenever either does.
    return (uint64_t)(counts.adds + counts.subs);
}

}  // namespace detail
}  // namespace gsroot
