// Entries 10 and 31: the menu registration and its handler.
#include "entries/Entries.h"

#include "util/Text.h"

#include <cstring>

namespace host {
namespace entries {

// ---- entry 10 -------------------------------------------------------------

EntryAnswer HostRegisterMenu(EntryCall& call, const API_MenuRegistration* registration)
{
    // Checks run from the cheapest to the module's own resources, and the menu is added to the
    // session as the last step. A call refused at any point therefore leaves no half-filled menu
    // behind.
    if (registration == nullptr)
        return call.BadParameter("no menu registration record");
    HostSession& host = call.Host();
    // The phase is tested before the fault, so a call at the wrong time gets APIERR_REFUSEDCMD
    // whatever fault is set.
    if (host.CurrentPhase() != Phase::RegisterInterface) {
        call.Problem("entry 10: menu registered outside RegisterInterface");
        return call.Answer(APIERR_REFUSEDCMD);
    }
    if (GSErr fault = call.Fault())
        return call.Answer(fault);

    const Int16 menuId = registration->menuStrResID;
    // The id is the key by which entry 31 finds the menu again, so two menus with one id could not
    // be told apart.
    if (host.FindMenu(menuId) != nullptr) {
        call.Problem("entry 10: menu " + std::to_string(menuId) + " registered twice");
        return call.Answer(APIERR_BADPARS);
    }
    // GSRoot's non-throwing forms: on Windows an exception cannot cross
    // from GSRoot.dll into the host (each binary has its own C++ runtime).
    std::optional<gsroot::Resource> list = gsroot::FindModuleResource(host.ModuleInstance(), FourCC("STRS"), menuId);
    // The menu's id is also the number of its string list in the module: menu 32500 needs 'STRS'
    // 32500.
    if (!list) {
        call.Problem("entry 10: the module has no string list 'STRS' " + std::to_string(menuId) + " for its menu");
        return call.Answer(APIERR_BADPARS);
    }
    std::vector<std::string> strings;
    std::string malformed;
    if (!gsroot::TrySplitStringList(list->bytes, strings, malformed)) {
        call.Problem("entry 10: string list 'STRS' " + std::to_string(menuId) + " is malformed: " + malformed);
        return call.Answer(APIERR_BADPARS);
    }
    // The first string is the title. This test must come before front() and begin() + 1 below,
    // which are undefined on an empty vector.
    if (strings.empty()) {
        call.Problem("entry 10: string list 'STRS' " + std::to_string(menuId) + " has no menu title");
        return call.Answer(APIERR_BADPARS);
    }

    RegisteredMenu menu;
    menu.menuId = menuId;
    menu.promptId = registration->promptStrResID;
    menu.placement = registration->menuPlacement;
    menu.flags = registration->menuFlags;
    menu.title = strings.front();
    // What follows the title are the items: "Tools", "Draw", "Erase" gives the title "Tools" and
    // two items. A list with a title alone gives a menu without items.
    menu.items.assign(strings.begin() + 1, strings.end());
    host.Menus().push_back(menu);
    return call.Answer(NoError);
}

// ---- entry 31 -------------------------------------------------------------

EntryAnswer HostInstallMenuHandler(EntryCall& call, Int32 /*token*/, Int32 menuStrResID, APIMenuCommandProc handler)
{
    // Attaches the handler to a menu that entry 10 registered in the earlier phase; an id without
    // such a menu is APIERR_BADPARS.
    if (handler == nullptr)
        return call.BadParameter("no menu handler");
    HostSession& host = call.Host();
    if (host.CurrentPhase() != Phase::Initialize) {
        call.Problem("entry 31: menu handler installed outside Initialize");
        return call.Answer(APIERR_REFUSEDCMD);
    }
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    RegisteredMenu* menu = host.FindMenu(menuStrResID);
    if (menu == nullptr)
        return call.Answer(APIERR_BADPARS);
    // Written through the pointer into the found menu itself, so the session sees it. A second
    // call for the same menu replaces the handler.
    menu->handler = handler;
    return call.Answer(NoError);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm registerMenuArgs[] = {Record("menu", MenuRegistrationForm(), ArgWay::In)};
// One form for each argument, in the order of the call; the handler is logged as a callback.
const ArgForm installMenuHandlerArgs[] = {Token(), Value("menuStrResID"), Value("handler", FieldKind::Callback)};

}  // namespace

EntryRows MenuEntries()
{
    // Static, so that the rows still exist when Gather copies them from the returned EntryRows.
    static const EntryRow rows[] = {
        Implement<API_RegisterMenuEntry, HostRegisterMenu>(
            Names::NoElement, "registers the add-on's menu from its string list, during RegisterInterface",
            registerMenuArgs),
        Implement<API_InstallMenuHandlerEntry, HostInstallMenuHandler>(
            Names::NoElement, "installs the handler of a registered menu, during Initialize", installMenuHandlerArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host
