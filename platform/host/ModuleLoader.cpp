#include "ModuleLoader.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <vector>

namespace host {

#if defined(_WIN32)

namespace {

// A system text in UTF-8, as the host's messages are, whatever the system's
// language.
std::string Utf8(const wchar_t* text)
{
    const int length = (int)wcslen(text);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8((size_t)(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::string LastErrorText()
{
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text != nullptr ? Utf8(text) : "error " + std::to_string(code);
    if (text != nullptr)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    // Some system messages have a place for the file name ("Bad EXE format
    // for %1."); the message already starts with it.
    for (size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1"))
        message.replace(at, 2, "the file");
    return message + " (error " + std::to_string(code) + ")";
}

}  // namespace

bool LoadedModule::Load(const std::string& path, std::string* error)
{
    // A file that is no usable DLL (or one whose dependencies are missing)
    // must fail the call, never put up a box for a user who is not there.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // By its wide name: the path is UTF-8, which the ANSI call would misread.
    HMODULE module = LoadLibraryW(std::filesystem::u8path(path).c_str());
    if (module == nullptr) {
        *error = path + ": cannot be loaded: " + LastErrorText();
        return false;
    }
    handle = module;
    instance = (GSResModule)(uintptr_t)module;
    return true;
}

void* LoadedModule::Export(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

bool LoadedModule::Unload(std::string* error)
{
    if (handle == nullptr)
        return true;
    BOOL freed = FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
    if (!freed && error != nullptr)
        *error = "the module could not be unloaded: " + LastErrorText();
    return freed != 0;
}

bool LoadedModule::RebindImport(const char* dll, const char* function, void* replacement, std::string* error)
{
    if (handle == nullptr) {
        *error = "no module is loaded";
        return false;
    }
    BYTE* base = static_cast<BYTE*>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        *error = "the loaded module has no PE32 headers";
        return false;
    }
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return true;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.Size == 0)
        return true;

    // Where a DLL's import has no name table, its slots are matched by the
    // address the loader bound them to.
    FARPROC bound = nullptr;
    if (HMODULE system = GetModuleHandleA(dll))
        bound = GetProcAddress(system, function);

    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0)
            continue;
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->FirstThunk);
        const auto* name = descriptor->OriginalFirstThunk != 0
                               ? reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + descriptor->OriginalFirstThunk)
                               : nullptr;
        for (; slot->u1.Function != 0; ++slot) {
            bool matches;
            if (name != nullptr) {
                matches = !IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal) &&
                          lstrcmpA(reinterpret_cast<const char*>(
                                       reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData)->Name),
                                   function) == 0;
                ++name;
            } else {
                matches = bound != nullptr && slot->u1.Function == (DWORD)(uintptr_t)bound;
            }
            if (!matches)
                continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) {
                *error = std::string("the import of ") + dll + "!" + function + " cannot be rewritten: " + LastErrorText();
                return false;
            }
            slot->u1.Function = (DWORD)(uintptr_t)replacement;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
        }
    }
    return true;
}

std::string ExecutableFolder()
{
    // The folder may have any name, and a long one: the wide call, as UTF-8.
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    if (length == 0 || length >= path.size())
        return ".\\";
    std::string full = std::filesystem::path(std::wstring(path.data(), length)).u8string();
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : full.substr(0, slash + 1);
}

#else

bool LoadedModule::Load(const std::string& path, std::string* error)
{
    // A path without a slash would be searched for; a module is named by its file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        std::string text = reason != nullptr ? reason : "unknown reason";
        // dlerror names the file first; the message already starts with it.
        if (text.rfind(file + ": ", 0) == 0)
            text.erase(0, file.size() + 2);
        *error = path + ": cannot be loaded: " + text;
        return false;
    }
    handle = module;

    // The instance is the address the module is loaded at, found through any
    // of its exports; a module without the first one is refused later anyway.
    void* anyExport = dlsym(module, "GetExportedFuncAddrs");
    if (anyExport == nullptr)
        anyExport = dlsym(module, "SetImportedFuncAddrs");
    Dl_info info;
    if (anyExport != nullptr && dladdr(anyExport, &info) != 0)
        instance = (GSResModule)(uintptr_t)info.dli_fbase;
    return true;
}

void* LoadedModule::Export(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    // dlsym searches the module's dependencies too: only a symbol the module
    // itself defines is its export.
    void* address = dlsym(handle, name);
    Dl_info info;
    if (address == nullptr || dladdr(address, &info) == 0 || (GSResModule)(uintptr_t)info.dli_fbase != instance)
        return nullptr;
    return address;
}

bool LoadedModule::Unload(std::string* error)
{
    if (handle == nullptr)
        return true;
    int result = dlclose(handle);
    handle = nullptr;
    if (result != 0 && error != nullptr) {
        const char* reason = dlerror();
        *error = std::string("the module could not be unloaded: ") + (reason != nullptr ? reason : "unknown reason");
    }
    return result == 0;
}

std::string ExecutableFolder()
{
    char path[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return "./";
    std::string full(path, (size_t)length);
    return full.substr(0, full.find_last_of('/') + 1);
}

#endif

LoadedModule::~LoadedModule()
{
    Unload(nullptr);
}

}  // namespace host
