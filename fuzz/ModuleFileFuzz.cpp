// The host's check of a module file before it loads it: the file's leading
// bytes, of either target's format.
#include "Finding.h"
#include "module/ModuleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const host::ModuleFormat format = (data[0] & 1) != 0 ? host::ModuleFormat::Pe : host::ModuleFormat::Elf;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (host::ModuleFileMismatch(bytes, format).empty()) {
        const uint64_t fileSize = bytes.size() + (data[0] >> 1) * 4096u;
        host::ModuleFileTruncation(bytes, fileSize, format);
    }
    return 0;
}
