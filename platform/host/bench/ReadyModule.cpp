/*
 * Brings a module from its file to a state where its menu can be picked, and takes it down again.
 * LoadToReady has to succeed first, since Pick and Release use the handler and lifecycle it stores
 * without testing them for null.
 */
#include "bench/ReadyModule.h"

#include "bench/BenchErrors.h"
#include "run/ScenarioRunner.h"
#include "session/AddOnProfile.h"

#include <cstring>

namespace host {

void ReadyModule::LoadToReady(HostSession& session, const std::string& path)
{
    lifecycle = std::make_unique<ModuleLifecycle>(session);
    try {
        lifecycle->Load(path);
    } catch (const BadModule& error) {
        throw BenchBadInput(error.what());
    }
    lifecycle->Start(0);
    const RegisteredMenu* menu = session.FindMenu(ZarikAccessoriesProfile().menuId);
    handler = menu != nullptr ? menu->handler : nullptr;
    if (handler == nullptr)
        throw BenchBadInput(path + ": the module installed no menu handler");
}

void ReadyModule::Release(HostSession&)
{
    lifecycle->Release();
    lifecycle->Unload();
}

void ReadyModule::Pick(Int32 item) const
{
    API_MenuParams params;
    // Fields not set below reach the handler as zero.
    std::memset(&params, 0, sizeof params);
    params.menuResID = ZarikAccessoriesProfile().menuId;
    params.itemIndex = item;
    handler(&params);
}

}  // namespace host
