// Checks, before loading, that a file is a module for this host's target:
// a 32-bit x86 ELF shared object on Linux, a 32-bit x86 Windows DLL on Windows.
#ifndef ZARIK_HOST_MODULE_FILE_H
#define ZARIK_HOST_MODULE_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class ModuleFormat { Elf, Pe };

// The format modules have on the target this host is built for.
ModuleFormat TargetModuleFormat();
// "32-bit x86 ELF shared object" / "32-bit x86 Windows DLL"
std::string ModuleFormatName(ModuleFormat format);

// Empty when bytes (the file's leading bytes, as many as it has up to 64 KiB)
// are a module of format; otherwise what the file is instead, e.g.
// "ELF 64-bit x86-64 shared object", "Windows EXE", "text file", "empty file".
std::string ModuleFileMismatch(const std::vector<uint8_t>& bytes, ModuleFormat format);

// For bytes that are a module of format (the file's leading bytes, up to
// 64 KiB) out of a file of fileSize bytes: empty when every part its headers
// name lies within the file, else "cut short: the file has N bytes, its
// headers need M".
std::string ModuleFileTruncation(const std::vector<uint8_t>& bytes, uint64_t fileSize, ModuleFormat format);

// The same for a file: empty when it is a module of the target's format,
// else a full message "<path>: not a 32-bit x86 ELF shared object (<what>)",
// "<path>: truncated 32-bit x86 ELF shared object (cut short: ...)" or
// "<path>: no such file".
std::string CheckModuleFile(const std::string& path);

}  // namespace host

#endif
