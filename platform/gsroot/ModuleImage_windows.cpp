// Windows: a module's resources are those of its image's resource section,
// listed through the system's resource functions.
#include "GSRootState.h"
#include "ResourceCache.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace {

struct Listing {
    std::vector<gsroot::Resource> resources;
    std::string                   error;   // the first problem met, if any
};

bool FourAscii(const char* name)
{
    for (int i = 0; i < 4; ++i) {
        if (name[i] < 0x20 || name[i] >= 0x7F)
            return false;
    }
    return name[4] == 0;
}

BOOL CALLBACK ListLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR data)
{
    Listing& listing = *reinterpret_cast<Listing*>(data);
    GSResType resType;
    if (IS_INTRESOURCE(type)) {
        resType = (GSResType)(uintptr_t)type;
    } else {
        resType = (GSResType)(((UInt32)(UInt8)type[0] << 24) | ((UInt32)(UInt8)type[1] << 16) |
                              ((UInt32)(UInt8)type[2] << 8) | (UInt32)(UInt8)type[3]);
    }
    HRSRC found = FindResourceExA(module, type, name, language);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const UInt8* bytes = loaded != nullptr ? static_cast<const UInt8*>(LockResource(loaded)) : nullptr;
    DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
    if (bytes == nullptr && size != 0) {
        listing.error = "resource " + std::to_string((uintptr_t)name) + " cannot be loaded";
        return FALSE;
    }
    listing.resources.push_back(
        gsroot::Resource{resType, (int32_t)(uintptr_t)name, language, std::vector<uint8_t>(bytes, bytes + size)});
    return TRUE;
}

BOOL CALLBACK ListName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR data)
{
    Listing& listing = *reinterpret_cast<Listing*>(data);
    if (!IS_INTRESOURCE(name)) {
        listing.error = std::string("resource \"") + name + "\" is named; resources are numbered here";
        return FALSE;
    }
    EnumResourceLanguagesA(module, type, name, &ListLanguage, data);
    return listing.error.empty();
}

BOOL CALLBACK ListType(HMODULE module, LPSTR type, LONG_PTR data)
{
    Listing& listing = *reinterpret_cast<Listing*>(data);
    if (!IS_INTRESOURCE(type) && !FourAscii(type)) {
        listing.error = std::string("resource type \"") + type + "\" is not four ASCII characters";
        return FALSE;
    }
    EnumResourceNamesA(module, type, &ListName, data);
    return listing.error.empty();
}

// The loader tells those who ask of every DLL it maps and unmaps (Windows
// Vista and later, and Wine); ntdll's functions for it are in no header.
typedef VOID(CALLBACK* DllNotification)(ULONG reason, const void* data, PVOID context);
typedef LONG(NTAPI* RegisterDllNotification)(ULONG flags, DllNotification notification, PVOID context,
                                             PVOID* cookie);
typedef LONG(NTAPI* UnregisterDllNotification)(PVOID cookie);

template <typename Function>
Function FromNtdll(const char* name)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, name) : nullptr;
    // Through a pointer to a function without parameters: the type that may
    // stand for any function.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// DLLs mapped or unmapped since GSRoot began to listen; any thread may load one.
std::atomic<uint64_t> imageEvents{0};
PVOID                 listening = nullptr;   // the registration, while there is one

VOID CALLBACK CountImageEvent(ULONG, const void*, PVOID)
{
    ++imageEvents;
}

bool Listening()
{
    static const bool registered = [] {
        auto registerNotification = FromNtdll<RegisterDllNotification>("LdrRegisterDllNotification");
        return registerNotification != nullptr && registerNotification(0, &CountImageEvent, nullptr, &listening) >= 0;
    }();
    return registered;
}

}  // namespace

// GSRoot.dll freed while the process goes on: the loader must call into it
// no more. At the process's end nothing is unmapped and nothing is told.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr && listening != nullptr) {
        if (auto unregisterNotification = FromNtdll<UnregisterDllNotification>("LdrUnregisterDllNotification"))
            unregisterNotification(listening);
        listening = nullptr;
    }
    return TRUE;
}

namespace gsroot {
namespace detail {

std::vector<Resource> ReadModuleImage(GSResModule instance)
{
    if (instance == HostResModule || instance == InvalidResModule)
        return {};
    // Only the base address of a loaded module names one; anything else has
    // no resources (and is never read through).
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>((uintptr_t)(UInt32)instance), &module) ||
        (uintptr_t)module != (uintptr_t)(UInt32)instance)
        return {};
    Listing listing;
    EnumResourceTypesA(module, &ListType, reinterpret_cast<LONG_PTR>(&listing));
    if (!listing.error.empty()) {
        // The module's file by its wide name, in UTF-8 as every message is.
        wchar_t wide[MAX_PATH] = L"";
        const DWORD length = GetModuleFileNameW(module, wide, MAX_PATH);
        char path[4 * MAX_PATH] = "";
        if (length > 0 && length < MAX_PATH)
            WideCharToMultiByte(CP_UTF8, 0, wide, (int)length + 1, path, (int)sizeof path, nullptr, nullptr);
        throw std::runtime_error(std::string("the resources of ") + path + ": " + listing.error);
    }
    SortResources(listing.resources);
    return listing.resources;
}

std::optional<uint64_t> LoadedImagesGeneration()
{
    if (!Listening())
        return std::nullopt;
    return imageEvents.load();
}

}  // namespace detail
}  // namespace gsroot
