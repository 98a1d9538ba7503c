/*
 * Turns the bytes of a PE32 module into a PeFile, refusing malformed input with FormatError.
 * ParsePe reads the headers by file offset and fills the section table first, because everything
 * after it is addressed by RVA and Image needs the sections to turn an RVA into a file offset. The
 * export, import and resource readers then share that Image and append what they find to the same
 * PeFile. Since counts, offsets and sizes come from the file, they are bounded before they drive a
 * loop or a read.
 */
#include "PeFile.h"

#include "ByteView.h"

namespace pecheck {

namespace {

enum : uint32_t { ExportDirectory = 0, ImportDirectory = 1, ResourceDirectory = 2 };

// Keeps references only, so the view and the section vector must outlive it; ParsePe holds both as
// locals for the whole parse.
class Image {
public:
    Image(const ByteView& view, const std::vector<PeSection>& sections)
        : view_(view), sections_(sections) {}

    // File offset of count bytes at rva; they must lie in one section's file data.
    uint64_t Offset(uint32_t rva, uint32_t count, const char* what) const
    {
        for (const PeSection& s : sections_) {
            // Testing the lower bound first keeps the subtraction from wrapping. The upper bound
            // is rawSize, not virtualSize, as memory past the raw data has no bytes in the file.
            // With virtualAddress 0x1000, rawSize 0x200 and rawOffset 0x400, RVA 0x1010 becomes
            // offset 0x410, while 0x1200 falls outside. Even a count of 0 needs an RVA inside a
            // section.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
                uint64_t inSection = rva - s.virtualAddress;
                // Compared by subtraction, since rva + count could wrap in 32 bits.
                if (count > s.rawSize - inSection)
                    throw FormatError(view_.source() + ": " + what + " at RVA " + Hex(rva) +
                                      " runs past the end of section " + s.name);
                // Added in 64 bits because the header's rawOffset may lie near the 32-bit limit.
                // The section header can also claim more than the file holds, hence the second
                // check against the view.
                uint64_t offset = uint64_t(s.rawOffset) + inSection;
                view_.Need(offset, count, what);
                return offset;
            }
        }
        throw FormatError(view_.source() + ": " + what + " at RVA " + Hex(rva) +
                          " lies in no section's file data");
    }

    // NUL-terminated single-byte string at rva, within its section.
    std::string CString(uint32_t rva, const char* what) const
    {
        std::string text;
        for (uint32_t i = 0;; ++i) {
            // Each byte is mapped on its own, so a string that reaches an unmapped RVA throws
            // instead of reading on.
            uint8_t c = view_.U8(Offset(rva + i, 1, what), what);
            if (c == 0)
                return text;
            // Tested after the NUL check, so a text of 4096 characters with its NUL at index 4096
            // still passes.
            if (i >= 4096)
                throw FormatError(view_.source() + ": " + what + " at RVA " + Hex(rva) +
                                  " has no end within 4096 bytes");
            text += char(c);
        }
    }

    const ByteView& view() const { return view_; }

    static std::string Hex(uint32_t value)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text = "0x";
        // Gives eight digits whatever the value: 0x10B becomes "0x0000010b".
        for (int shift = 28; shift >= 0; shift -= 4)
            text += digits[(value >> shift) & 0xF];
        return text;
    }

private:
    const ByteView&               view_;
    const std::vector<PeSection>& sections_;
};

// Collects names only; a function exported by ordinal alone leaves no trace in pe.
void ReadExports(const Image& image, uint32_t rva, PeFile& pe)
{
    const ByteView& v = image.view();
    uint64_t dir = image.Offset(rva, 40, "the export directory");
    pe.exportModuleName = image.CString(v.U32(dir + 12, "the export directory"), "the export module name");
    uint32_t nameCount = v.U32(dir + 24, "the export directory");
    uint32_t namesRva = v.U32(dir + 32, "the export directory");
    // This bound also keeps nameCount * 4 within 32 bits: at most 262144.
    if (nameCount > 65536)
        throw FormatError(v.source() + ": the export directory claims " + std::to_string(nameCount) +
                          " names");
    // Without names the table's RVA may be 0, which Offset could reject, so it must not be looked
    // up.
    if (nameCount == 0)
        return;
    uint64_t names = image.Offset(namesRva, nameCount * 4, "the export name table");
    for (uint32_t i = 0; i < nameCount; ++i)
        pe.exportNames.push_back(image.CString(v.U32(names + 4 * i, "the export name table"), "an export name"));
}

// The list ends at a descriptor whose five fields are all zero; the size in the data directory is
// not consulted.
void ReadImports(const Image& image, uint32_t rva, PeFile& pe)
{
    const ByteView& v = image.view();
    for (uint32_t i = 0;; ++i) {
        // The closing empty descriptor must be at index 4095 or lower, so at most 4095 DLLs are
        // accepted.
        if (i >= 4096)
            throw FormatError(v.source() + ": the import directory has no end within 4096 entries");
        uint64_t entry = image.Offset(rva + 20 * i, 20, "an import descriptor");
        bool empty = true;
        for (int field = 0; field < 5; ++field)
            empty = empty && v.U32(entry + 4 * field, "an import descriptor") == 0;
        if (empty)
            return;
        pe.importDlls.push_back(image.CString(v.U32(entry + 12, "an import descriptor"), "an import DLL name"));
    }
}

// Resource directory levels: 0 type, 1 name, 2 language; below them the data entries.
struct ResourceWalk {
    const Image& image;
    // Offsets inside the tree count from here, not from the start of the file or the image.
    uint32_t     rootRva;
    uint32_t     rootSize;
    PeFile&      pe;

    // Returns an RVA, not a file offset, so callers still pass the result through Image::Offset.
    // The offset is tested first so that rootSize - offset cannot wrap.
    uint32_t Inside(uint32_t offset, uint32_t count, const char* what) const
    {
        if (offset > rootSize || count > rootSize - offset)
            throw FormatError(image.view().source() + ": " + what + " at resource offset " +
                              std::to_string(offset) + " lies outside the resource directory");
        return rootRva + offset;
    }

    // The string is stored as a 16-bit character count followed by that many UTF-16 units, with no
    // NUL.
    std::u16string Name(uint32_t offset) const
    {
        const ByteView& v = image.view();
        uint64_t at = image.Offset(Inside(offset, 2, "a resource name"), 2, "a resource name");
        uint16_t length = v.U16(at, "a resource name");
        uint64_t chars = image.Offset(Inside(offset + 2, 2u * length, "a resource name"), 2u * length,
                                      "a resource name");
        std::u16string name;
        for (uint16_t i = 0; i < length; ++i)
            name += char16_t(v.U16(chars + 2 * i, "a resource name"));
        return name;
    }

    // Walks depth first. path is passed by value, so each branch adds its own number without
    // disturbing its siblings: type 3, then id 1, then language 1033 yields the entry {3, 1,
    // 1033}. The level checks stop the recursion at three levels, even when a directory points
    // back to itself.
    void Directory(uint32_t offset, int level, ResourceEntry path)
    {
        static const char* const levelName[] = {"resource type", "resource name", "resource language"};
        const ByteView& v = image.view();
        uint64_t dir = image.Offset(Inside(offset, 16, "a resource directory"), 16, "a resource directory");
        // Entries named by strings and numbered entries are counted separately but stored back to
        // back, so one loop takes both. The sum is at most 131070, so 8 * count fits 32 bits.
        uint32_t count = uint32_t(v.U16(dir + 12, "a resource directory")) + v.U16(dir + 14, "a resource directory");
        uint64_t entries = image.Offset(Inside(offset + 16, 8 * count, "resource directory entries"),
                                        8 * count, "resource directory entries");
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = v.U32(entries + 8 * i, "a resource directory entry");
            uint32_t target = v.U32(entries + 8 * i + 4, "a resource directory entry");
            const std::string where = v.source() + ": " + levelName[level] + " entry " + std::to_string(i);
            int32_t value;
            // The high bit marks a string name; the other 31 bits are then its offset in the
            // resource directory.
            if (name & 0x80000000u) {
                std::u16string text = Name(name & 0x7FFFFFFFu);
                if (level != 0)
                    throw FormatError(where + " is named by a string; the module's resources are numbered");
                value = FourCC(text, where);
            } else {
                value = int32_t(name);
            }
            ResourceEntry here = path;
            if (level == 0)
                here.type = value;
            else if (level == 1)
                here.id = value;
            else
                here.language = uint16_t(value);

            // The high bit here tells a subdirectory from a data entry.
            bool isDirectory = (target & 0x80000000u) != 0;
            if (level < 2) {
                if (!isDirectory)
                    throw FormatError(where + " leads to data where a directory belongs");
                Directory(target & 0x7FFFFFFFu, level + 1, here);
            } else {
                if (isDirectory)
                    throw FormatError(where + " leads to a fourth directory level");
                // The data entry is found by an offset in the tree, but its first field is an RVA.
                // The bytes therefore go straight to Image::Offset, without Inside.
                uint64_t data = image.Offset(Inside(target, 16, "a resource data entry"), 16, "a resource data entry");
                uint32_t dataRva = v.U32(data, "a resource data entry");
                uint32_t dataSize = v.U32(data + 4, "a resource data entry");
                uint64_t bytes = image.Offset(dataRva, dataSize, "resource data");
                here.bytes = v.Slice(bytes, dataSize, "resource data");
                // Directories may share subdirectories; a bound keeps a
                // crafted file from multiplying them without end.
                if (pe.resources.size() >= 65536)
                    throw FormatError(v.source() + ": more than 65536 resources");
                pe.resources.push_back(std::move(here));
            }
        }
    }
};

}  // namespace

PeFile ParsePe(const std::vector<uint8_t>& bytes, const std::string& source)
{
    ByteView v(bytes, source);
    // The size test must come first, as bytes is indexed directly.
    if (v.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z')
        throw FormatError(source + ": not a Windows module: no 'MZ' at offset 0");
    uint32_t peOffset = v.U32(0x3C, "the DOS header");
    if (v.U32(peOffset, "the PE signature") != 0x00004550)
        throw FormatError(v.Error(peOffset, "not a Windows module: no 'PE\\0\\0' signature"));

    PeFile pe;
    // 64-bit, because peOffset is any 32-bit value from the file and adding to it could wrap.
    const uint64_t coff = uint64_t(peOffset) + 4;
    pe.machine = v.U16(coff, "the file header");
    uint16_t sectionCount = v.U16(coff + 2, "the file header");
    uint16_t optionalSize = v.U16(coff + 16, "the file header");
    pe.characteristics = v.U16(coff + 18, "the file header");

    const uint64_t optional = coff + 20;
    pe.magic = v.U16(optional, "the optional header");
    // The field offsets 92 and 96 used below belong to the PE32 layout; PE32+ places them
    // elsewhere.
    if (pe.magic != PeMagic32)
        throw FormatError(v.Error(optional, "optional header magic " + Image::Hex(pe.magic) +
                                            " is not PE32 (0x0000010b)"));
    // The fixed fields take 96 bytes, and the subtraction below relies on this minimum. A size of
    // 224 leaves room for (224 - 96) / 8 = 16 directories.
    if (optionalSize < 96)
        throw FormatError(v.Error(coff + 16, "optional header of " + std::to_string(optionalSize) +
                                             " bytes is too short for PE32"));
    v.Need(optional, optionalSize, "the optional header");
    uint32_t directoryCount = v.U32(optional + 92, "the optional header");
    if (directoryCount > (optionalSize - 96u) / 8)
        throw FormatError(v.Error(optional + 92, std::to_string(directoryCount) +
                                                 " data directories do not fit the optional header"));
    // A directory past the declared count reads as RVA 0, which the callers below treat as absent.
    auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
        rva = size = 0;
        if (index < directoryCount) {
            rva = v.U32(optional + 96 + 8 * index, "a data directory");
            size = v.U32(optional + 100 + 8 * index, "a data directory");
        }
    };

    // The table follows the declared size of the optional header, whatever number of directories
    // it uses.
    const uint64_t sectionTable = optional + optionalSize;
    // Covers the whole table at once; the name loop below indexes bytes directly and depends on
    // it.
    v.Need(sectionTable, uint64_t(sectionCount) * 40, "the section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        uint64_t s = sectionTable + 40u * i;
        PeSection section;
        // A name of exactly eight characters has no NUL, so the count must end the loop too.
        for (int c = 0; c < 8 && bytes[s + c] != 0; ++c)
            section.name += char(bytes[s + c]);
        section.virtualSize = v.U32(s + 8, "a section header");
        section.virtualAddress = v.U32(s + 12, "a section header");
        section.rawSize = v.U32(s + 16, "a section header");
        section.rawOffset = v.U32(s + 20, "a section header");
        pe.sections.push_back(section);
    }

    // Must follow the loop above: lookups search pe.sections, and an empty list would reject every
    // RVA.
    Image image(v, pe.sections);
    uint32_t rva, size;
    directory(ExportDirectory, rva, size);
    if (rva != 0)
        ReadExports(image, rva, pe);
    directory(ImportDirectory, rva, size);
    if (rva != 0)
        ReadImports(image, rva, pe);
    directory(ResourceDirectory, rva, size);
    if (rva != 0) {
        ResourceWalk walk{image, rva, size, pe};
        walk.Directory(0, 0, ResourceEntry{});
    }
    return pe;
}

}  // namespace pecheck
