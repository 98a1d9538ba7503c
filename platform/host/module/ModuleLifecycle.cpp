/*
 * Takes one module from its file to its detach. Load has to succeed before Start or Release, since
 * both call through the entry record that Load fills and checks. An unusable module ends in
 * BadModule, thrown by Refuse after a detach once the module is loaded; lesser oddities are added
 * to the session's problems and the work goes on. The steps share the loaded module, that record
 * and the session, whose phase is set just before each lifecycle call.
 */
#include "module/ModuleLifecycle.h"

#include "module/ModuleFile.h"
#include "util/Text.h"

#include <cstdint>
#include <cstring>

namespace host {

ModuleLifecycle::ModuleLifecycle(HostSession& session, Guard guard) : session(session), guard(std::move(guard))
{
}

ModuleLifecycle::~ModuleLifecycle()
{
    // Done in the body, before the members are destroyed, so shellHook is still in place while the
    // module's detach runs.
    module.Unload(nullptr);
}

Int32 ModuleLifecycle::Call(const std::string& what, const std::function<Int32()>& call)
{
    return guard ? guard(what, call) : call();
}

void ModuleLifecycle::Refuse(const std::string& why)
{
    // Detach comes before the throw, so this unload still passes the guard and its failure is
    // noted.
    Detach();
    throw BadModule(why);
}

void ModuleLifecycle::Load(const std::string& modulePath)
{
    path = modulePath;
    // Checked first because loading already runs the module's own code.
    std::string bad = CheckModuleFile(path);
    if (!bad.empty())
        throw BadModule(bad);
    std::string error;
    const bool loaded = Call("loading the module (its attach)", [&] { return (Int32)module.Load(path, &error); }) != 0;
    if (!loaded)
        throw BadModule(error);
    session.SetModuleInstance(module.Instance());
    // Hooked before the first export is called, so that ShellExecuteA calls made from there on are
    // caught.
    if (!shellHook.Install(module, &error))
        session.problems().Add(error);

    // An export is a function of a type the host knows by the export's name:
    // the one place a looked-up address becomes a function.
    auto getExports = reinterpret_cast<API_GetExportedFuncAddrsProc>(module.Export(API_GetExportedFuncAddrsName));
    auto setImports = reinterpret_cast<API_SetImportedFuncAddrsProc>(module.Export(API_SetImportedFuncAddrsName));
    if (getExports == nullptr)
        Refuse(path + ": no export \"" API_GetExportedFuncAddrsName "\"");
    if (setImports == nullptr)
        Refuse(path + ": no export \"" API_SetImportedFuncAddrsName "\"");

    // Filled with garbage first, so that fields the module leaves are seen.
    std::memset(&exported, 0xA5, sizeof exported);
    Call(API_GetExportedFuncAddrsName, [&] {
        getExports(&exported);
        return 0;
    });
    if (exported.versionCode != API_ExportVersion)
        Refuse(path + ": " API_GetExportedFuncAddrsName " gave version code " + Hex32((UInt32)exported.versionCode) +
               "; this host needs " + Hex32(API_ExportVersion));
    const std::pair<const char*, const void*> entries[] = {
        {"DescribeAddOn", reinterpret_cast<const void*>(exported.describeAddOn)},
        {"RegisterInterface", reinterpret_cast<const void*>(exported.registerInterface)},
        {"Initialize", reinterpret_cast<const void*>(exported.initialize)},
        {"ReleaseAddOn", reinterpret_cast<const void*>(exported.releaseAddOn)},
    };
    // A pointer the module never wrote still holds four fill bytes, 0xA5A5A5A5, which counts as
    // empty just as null does.
    for (const auto& [name, address] : entries)
        if (address == nullptr || (uintptr_t)address == 0xA5A5A5A5u)
            Refuse(path + ": " API_GetExportedFuncAddrsName " left " + name + " empty");
    // Reserved bytes left unwritten still hold 0xA5 and are reported too, once for the whole
    // record.
    for (char byte : exported.reserved)
        if (byte != 0) {
            session.problems().Add(API_GetExportedFuncAddrsName " left the record's reserved bytes not zero");
            break;
        }

    const Int32 taken = Call(API_SetImportedFuncAddrsName, [&] { return setImports(session.Table()); });
    if (taken != 0)
        session.problems().Add(API_SetImportedFuncAddrsName " answered " + std::to_string(taken) + ", not 0");
}

std::string ModuleLifecycle::DescribedText(const char* field, size_t size, const char* what)
{
    // The search stops at size, so an unterminated field is not read past its end: four bytes
    // "abcd" in a field of four give length 4, a problem, and the text "abcd".
    const size_t length = strnlen(field, size);
    if (length == size)
        session.problems().Add("DescribeAddOn left the " + std::string(what) + " without its terminating NUL");
    return std::string(field, length);
}

ModuleLifecycle::StartUp ModuleLifecycle::Start(Int32 environmentCode)
{
    StartUp answers;
    API_EnvirParams envir;
    // Zeroed so that a text DescribeAddOn leaves alone reads as empty.
    std::memset(&envir, 0, sizeof envir);
    envir.hostCode = environmentCode;

    session.SetPhase(Phase::DescribeAddOn);
    answers.described = Call("DescribeAddOn", [&] { return exported.describeAddOn(&envir); });
    answers.name = DescribedText(envir.addOnName, sizeof envir.addOnName, "add-on name");
    answers.description = DescribedText(envir.addOnDescription, sizeof envir.addOnDescription, "add-on description");
    session.SetPhase(Phase::RegisterInterface);
    answers.registered = Call("RegisterInterface", [&] { return exported.registerInterface(); });
    session.SetPhase(Phase::Initialize);
    answers.initialized = Call("Initialize", [&] { return exported.initialize(HostSession::HostToken); });
    session.SetPhase(Phase::Running);
    return answers;
}

Int32 ModuleLifecycle::Release()
{
    session.SetPhase(Phase::ReleaseAddOn);
    return Call("ReleaseAddOn", [&] { return exported.releaseAddOn(); });
}

void ModuleLifecycle::Unload()
{
    session.SetPhase(Phase::Unloading);
    Detach();
}

void ModuleLifecycle::Detach()
{
    // With nothing loaded the guard is not called, so a repeated Unload only sets the phase.
    if (!module.IsLoaded())
        return;
    std::string error;
    const bool unloaded = Call("unloading the module (its detach)", [&] { return (Int32)module.Unload(&error); }) != 0;
    if (!unloaded)
        session.problems().Add(error);
}

}  // namespace host
