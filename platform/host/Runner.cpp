/*
 * Runs one scenario against an add-on module: loads it, takes it through its lifecycle entries,
 * plays the steps, unloads it and checks what happened. Run drives everything in that order on one
 * HostSession, which holds the plan, undo history, menus and problems. Calls into the module go
 * through CallModule, which watches the current resource module. Oddities are mostly collected as
 * problems and the run goes on; a module that cannot be used ends it with BadModule. Results
 * gather in record, while a readable summary goes to out as the run proceeds.
 */
#include "Runner.h"

#include "ErrorCodes.h"
#include "ModuleFile.h"
#include "ModuleLoader.h"
#include "Text.h"

#include <cstring>

namespace host {

int RunRecord::FailedCount() const
{
    int failed = 0;
    for (const ExpectationResult& result : expectations)
        failed += result.held ? 0 : 1;
    return failed;
}

namespace {

// Empty text is still quoted, so a reader can tell it from an element that has no text at all.
std::string TextOrNone(const std::optional<std::string>& text)
{
    return text ? Quoted(*text) : "no text";
}

// An empty list gives "[]", so it stays visible in a failure message.
std::string QuotedList(const std::vector<std::string>& items)
{
    std::string list = "[";
    for (size_t i = 0; i < items.size(); ++i)
        list += (i ? ", " : "") + Quoted(items[i]);
    return list + "]";
}

// Without contains the whole text must be equal; with it, the pattern may stand anywhere in the
// problem.
bool ProblemMatches(const ProblemPattern& pattern, const std::string& text)
{
    return pattern.contains ? text.find(pattern.text) != std::string::npos : text == pattern.text;
}

// Problems carry their step as a number: 1 and up for the scenario's steps, 0 for start-up, and
// the negative value ShutDown sets for shut-down. So 3 gives "step 3" and -1 gives "shut-down".
std::string StepName(int step)
{
    return step > 0 ? "step " + std::to_string(step) : step == 0 ? "start-up" : "shut-down";
}

}  // namespace

// The state of one run. scenario, out and trace are held by reference, so the caller must keep
// them alive as long as the Runner. session is null until Run creates it, and nearly every method
// here needs it.
struct Runner::Impl {
    const Scenario&              scenario;
    std::string                  modulePath;
    std::ostream&                out;
    TraceCapture&                trace;
    UrlLauncher                  launcher;
    std::unique_ptr<HostSession> session;
    LoadedModule                 module;
    ShellHook                    shellHook;
    // How many of the session's opens ShowOpens has printed so far; it only grows.
    size_t                       opensShown = 0;
    // The entry addresses the module fills in during Load; StartUp and ShutDown call through them.
    ExportedEntryRecord          exported{};
    RunRecord                    record;

    Impl(const Scenario& scenario, std::string modulePath, std::ostream& out, TraceCapture& trace,
         UrlLauncher launcher)
        : scenario(scenario), modulePath(std::move(modulePath)), out(out), trace(trace), launcher(std::move(launcher))
    {
    }

    // Dereferences session, so it may be used only once Run has made it.
    Problems& problems() { return session->problems(); }

    // Names a resource module for a problem text and marks the module under test, the usual one to
    // be left current by mistake.
    std::string ResModuleName(GSResModule module)
    {
        std::string name = "resource module " + Hex32((UInt32)module);
        if (module == session->ModuleInstance())
            name += " (the module's own)";
        return name;
    }

    // Calls into the module with the host's resource module current, and
    // makes it current again if the module left another one current.
    template <typename Call>
    auto CallModule(const std::string& what, Call call) -> decltype(call())
    {
        // A wrong module current already at this point was left by something outside the previous
        // guarded call, so it is blamed on neither call by name, only placed before this one. It
        // is put right so that the check after the call speaks of this call alone.
        GSResModule before = rsManager.CurrentResModule();
        if (before != gsroot::HostResModule) {
            problems().Add(ResModuleName(before) + " was current before " + what + ", not the host's");
            rsManager.SetResModule(gsroot::HostResModule);
        }
        // The result is kept while the check below runs, so the callable must return a value; one
        // wrapping a void function returns a dummy, as Load does for getExports.
        auto result = call();
        GSResModule after = rsManager.CurrentResModule();
        if (after != gsroot::HostResModule) {
            problems().Add(what + " left " + ResModuleName(after) + " current");
            rsManager.SetResModule(gsroot::HostResModule);
        }
        return result;
    }

    // For a module that is already loaded but cannot be used. It is unloaded before the throw, so
    // its detach runs while the session and the sinks are still in place.
    [[noreturn]] void Refuse(const std::string& why)
    {
        Unload();
        throw BadModule(why);
    }

    // Does nothing when no module is loaded. Unloading runs the module's own detach code, hence
    // CallModule; a failure becomes a problem rather than an exception, so that Refuse can still
    // throw its own reason and ShutDown can finish.
    void Unload()
    {
        if (!module.IsLoaded())
            return;
        std::string error;
        bool unloaded = CallModule("unloading the module (its detach)", [&] { return module.Unload(&error); });
        if (!unloaded)
            problems().Add(error);
    }

    // ---- start-up ----------------------------------------------------------

    void Load()
    {
        // The file is checked before it is loaded, because loading already runs the module's code.
        // An empty answer means nothing is wrong with it.
        std::string bad = CheckModuleFile(modulePath);
        if (!bad.empty())
            throw BadModule(bad);
        std::string error;
        // When loading fails there is nothing to unload, so this throws directly and not through
        // Refuse.
        bool loaded = CallModule("loading the module (its attach)", [&] { return module.Load(modulePath, &error); });
        if (!loaded)
            throw BadModule(error);
        // From here on ResModuleName can recognise the module's own resource module. A failed
        // shell hook is noted as a problem and the run continues, unlike the missing exports
        // below, which end it.
        session->SetModuleInstance(module.Instance());
        if (!shellHook.Install(module, &error))
            problems().Add(error);

        // Both exports are looked up before either is called, so a module that lacks one is
        // refused without the other having run.
        auto getExports = reinterpret_cast<API_GetExportedFuncAddrsProc>(module.Export(API_GetExportedFuncAddrsName));
        auto setImports = reinterpret_cast<API_SetImportedFuncAddrsProc>(module.Export(API_SetImportedFuncAddrsName));
        if (getExports == nullptr)
            Refuse(modulePath + ": no export \"" API_GetExportedFuncAddrsName "\"");
        if (setImports == nullptr)
            Refuse(modulePath + ": no export \"" API_SetImportedFuncAddrsName "\"");

        // Filled with garbage first, so that fields the module leaves are seen.
        std::memset(&exported, 0xA5, sizeof exported);
        // The dummy 0 is there because CallModule stores and returns what the callable gives.
        CallModule(API_GetExportedFuncAddrsName, [&] { getExports(&exported); return 0; });
        // The version is checked before the entry addresses are looked at, since a record of
        // another version need not have them in the same places.
        if (exported.versionCode != API_ExportVersion)
            Refuse(modulePath + ": " API_GetExportedFuncAddrsName " gave version code " +
                   Hex32((UInt32)exported.versionCode) + "; this host needs " + Hex32(API_ExportVersion));
        const std::pair<const char*, const void*> entries[] = {
            {"DescribeAddOn", reinterpret_cast<const void*>(exported.describeAddOn)},
            {"RegisterInterface", reinterpret_cast<const void*>(exported.registerInterface)},
            {"Initialize", reinterpret_cast<const void*>(exported.initialize)},
            {"ReleaseAddOn", reinterpret_cast<const void*>(exported.releaseAddOn)},
        };
        // A field the module never wrote still holds the 0xA5 fill; four such bytes read as a
        // 32-bit address are 0xA5A5A5A5. That and null both count as empty, so no entry is later
        // called through either.
        for (const auto& [name, address] : entries)
            if (address == nullptr || (uintptr_t)address == 0xA5A5A5A5u)
                Refuse(modulePath + ": " API_GetExportedFuncAddrsName " left " + name + " empty");
        // The fill is not zero, so the module has to clear these bytes itself. One problem covers
        // them all, however many are set.
        for (char byte : exported.reserved)
            if (byte != 0) {
                problems().Add(API_GetExportedFuncAddrsName " left the record's reserved bytes not zero");
                break;
            }

        // The module gets the session's table before StartUp calls any of its lifecycle entries.
        // An answer other than 0 is only noted as a problem.
        Int32 taken = CallModule(API_SetImportedFuncAddrsName, [&] { return setImports(session->Table()); });
        if (taken != 0)
            problems().Add(API_SetImportedFuncAddrsName " answered " + std::to_string(taken) + ", not 0");
    }

    // Reads a fixed-size text field without running past its end. In a field of 4 bytes, "ab"
    // followed by two NULs gives "ab"; "abcd" has no room for a NUL, so it is reported and all 4
    // bytes are kept.
    std::string RecordString(const char* field, size_t size, const char* what)
    {
        size_t length = strnlen(field, size);
        if (length == size)
            problems().Add("DescribeAddOn left the " + std::string(what) + " without its terminating NUL");
        return std::string(field, length);
    }

    // Calls DescribeAddOn, RegisterInterface and Initialize in that order, setting the session's
    // phase before each so that whatever the module calls meanwhile falls in the right phase. The
    // phase becomes Running only after all three, before the first step.
    void StartUp()
    {
        API_EnvirParams envir;
        // Zeroed so that a text the module does not fill in reads as empty and not as chance
        // bytes.
        std::memset(&envir, 0, sizeof envir);
        envir.hostCode = scenario.environmentCode;

        session->SetPhase(Phase::DescribeAddOn);
        Int32 described = CallModule("DescribeAddOn", [&] { return exported.describeAddOn(&envir); });
        // This must stay the first lifecycle entry: CheckAddOn takes DescribeAddOn's answer from
        // lifecycle[0].
        record.lifecycle.push_back({"DescribeAddOn", described});
        record.addOnName = RecordString(envir.addOnName, sizeof envir.addOnName, "add-on name");
        record.addOnDescription =
            RecordString(envir.addOnDescription, sizeof envir.addOnDescription, "add-on description");

        // The host takes the add-on through every lifecycle entry whatever
        // the earlier ones answered, so that each answer can be seen.
        session->SetPhase(Phase::RegisterInterface);
        std::optional<Int32> registered = CallModule("RegisterInterface", [&] { return exported.registerInterface(); });
        session->SetPhase(Phase::Initialize);
        std::optional<Int32> initialized =
            CallModule("Initialize", [&] { return exported.initialize(HostSession::HostToken); });
        record.lifecycle.push_back({"RegisterInterface", registered});
        record.lifecycle.push_back({"Initialize", initialized});
        ReadModuleId();
        session->SetPhase(Phase::Running);
        SummarizeStartUp();
    }

    // Fills record.mdid from a 12-byte resource: a little-endian count that must be 8, then two
    // 32-bit values. A missing, malformed or unreadable resource leaves mdid unset and adds a
    // problem; no exception derived from std::exception gets out.
    void ReadModuleId()
    {
        try {
            std::optional<gsroot::Resource> mdid =
                gsroot::FindModuleResource(module.Instance(), FourCC("MDID"), 32500);
            if (!mdid) {
                problems().Add("the module has no 'MDID' 32500 resource");
                return;
            }
            const std::vector<uint8_t>& bytes = mdid->bytes;
            // Puts four bytes together lowest first, whatever their alignment: 01 02 00 00 gives
            // 0x0201, that is 513. It does no bounds check, so at + 3 must lie inside the
            // resource.
            auto le32 = [&](size_t at) {
                return (UInt32)bytes[at] | ((UInt32)bytes[at + 1] << 8) | ((UInt32)bytes[at + 2] << 16) |
                       ((UInt32)bytes[at + 3] << 24);
            };
            // The size is tested first, so le32(0) is not reached for a resource too short to hold
            // it. The message below makes the same test before it shows the count.
            if (bytes.size() != 12 || le32(0) != 8) {
                problems().Add("the module's 'MDID' 32500 resource is malformed: " + std::to_string(bytes.size()) +
                               " bytes" + (bytes.size() >= 4 ? ", count " + std::to_string(le32(0)) : "") +
                               " (needs 12 bytes, count 8)");
                return;
            }
            record.mdid = std::make_pair(le32(4), le32(8));
        } catch (const std::exception& error) {
            problems().Add(std::string("the module's resources cannot be read: ") + error.what());
        }
    }

    // Prints what start-up gave. DescribeAddOn's answer is shown as a plain number, since it is
    // not an error code; the other entries' answers are shown by error name.
    void SummarizeStartUp()
    {
        out << "loaded " << modulePath << "\n";
        out << "  add-on " << Quoted(record.addOnName) << ": " << Quoted(record.addOnDescription) << "\n";
        out << "  lifecycle:";
        for (const LifecycleResult& entry : record.lifecycle) {
            out << " " << entry.name << " ";
            if (!entry.result)
                out << "(not called)";
            else if (entry.name == "DescribeAddOn")
                out << *entry.result;
            else
                out << ErrorName(*entry.result);
        }
        out << "\n";
        for (const RegisteredMenu& menu : session->Menus()) {
            out << "  menu " << menu.menuId << " " << Quoted(menu.title) << ":";
            for (const std::string& item : menu.items)
                out << " " << (item == "-" ? "-" : Quoted(item));
            out << (menu.handler != nullptr ? "" : " (no handler installed)") << "\n";
        }
        if (session->Menus().empty())
            out << "  no menu registered\n";
        ShowOpens();
    }

    // The module's ShellExecuteA calls not shown yet, a line each.
    void ShowOpens()
    {
        const std::vector<ShellOpen>& opens = session->Opens();
        // opensShown carries over from call to call: with 3 opens recorded and 2 already shown,
        // only the third is printed. This relies on Opens() holding the whole run's opens in the
        // order they were made.
        for (; opensShown < opens.size(); ++opensShown) {
            const ShellOpen& open = opens[opensShown];
            out << "  shell: " << (open.verb ? Quoted(*open.verb) : std::string("(no verb)")) << " "
                << Quoted(open.file) << ": " << open.outcome << "\n";
        }
    }

    // ---- steps -------------------------------------------------------------

    void Select(int number, const Step& step)
    {
        // The step's list replaces the selection, so an empty list clears it and is shown as
        // "nothing".
        session->plan().SetSelection(step.select);
        std::string ids;
        for (const std::string& id : step.select)
            ids += (ids.empty() ? "" : ", ") + id;
        out << "step " << number << ": select " << (ids.empty() ? "nothing" : ids) << "\n";
    }

    // The installed handler a pick from menuId goes to: the one installed for
    // that menu, else (a raw record of another menu) the first one installed.
    const RegisteredMenu* HandlerMenu(Int16 menuId)
    {
        // A menu that is registered but has no handler of its own also falls through to the first
        // installed one. The result is null only when no menu has a handler.
        const RegisteredMenu* own = session->FindMenu(menuId);
        if (own != nullptr && own->handler != nullptr)
            return own;
        for (const RegisteredMenu& menu : session->Menus())
            if (menu.handler != nullptr)
                return &menu;
        return nullptr;
    }

    // Turns a pick into a menu id and an item number, calls the handler with them and prints what
    // it changed. An item text is searched for in the registered menus, a raw pick brings its own
    // menu id, and a pick by number alone uses DefaultMenuId.
    void Pick(int number, const MenuPick& pick)
    {
        Int16 menuId = DefaultMenuId;
        Int32 item = pick.item;
        std::string label;
        if (pick.kind == MenuPick::Kind::ItemText) {
            label = Quoted(pick.text);
            bool found = false;
            // The first match wins, in order of registration and then of items, so a text that
            // appears twice picks the earlier one.
            for (const RegisteredMenu& menu : session->Menus())
                for (size_t i = 0; i < menu.items.size() && !found; ++i)
                    if (menu.items[i] == pick.text) {
                        menuId = menu.menuId;
                        // Items are numbered from 1 for the module: "B" in a menu of "A" and "B"
                        // is found at i = 1 and picked as item 2.
                        item = (Int32)i + 1;
                        found = true;
                    }
            // Without a match there is no number to send, so no handler is called and the step
            // ends with a problem.
            if (!found) {
                out << "step " << number << ": pick " << label << ": no menu has this item; nothing happens\n";
                problems().Add("no menu has an item " + label + " to pick");
                return;
            }
        } else {
            if (pick.kind == MenuPick::Kind::Raw)
                menuId = pick.menuId;
            label = "item " + std::to_string(item) + " of menu " + std::to_string(menuId);
            // Only the label depends on the item being in the menu. Item 0, or item 3 of a menu
            // with two, is still sent to the handler as it is, so a scenario can try how the
            // module takes it.
            const RegisteredMenu* menu = session->FindMenu(menuId);
            if (menu != nullptr && item >= 1 && (size_t)item <= menu->items.size())
                label = Quoted(menu->items[(size_t)item - 1]) + " (" + label + ")";
        }

        out << "step " << number << ": pick " << label << "\n";
        const RegisteredMenu* menu = HandlerMenu(menuId);
        if (menu == nullptr) {
            out << "  no menu handler is installed; nothing happens\n";
            return;
        }
        API_MenuParams params;
        std::memset(&params, 0, sizeof params);
        // The id picked is sent, even when HandlerMenu fell back on the handler of another menu.
        params.menuResID = menuId;
        params.itemIndex = item;
        // The history and the refusal counts run on over the whole scenario, so both are noted
        // here and only what this command adds is printed afterwards.
        const size_t changesBefore = session->undo().Closed().size();
        std::vector<int> refusedBefore;
        for (const Element& element : session->plan().Elements())
            refusedBefore.push_back(element.refusedWrites);

        // Copied out before the call, so that menu, which points into the session's list, is not
        // read again once the module has run.
        APIMenuCommandProc handler = menu->handler;
        GSErr result = CallModule("the menu handler", [&] { return handler(&params); });
        ShowOpens();
        UndoHistory& undo = session->undo();
        // The title has to be read before CloseChange. Closing it here, before the next step,
        // keeps one command's open change from running on into the next command.
        if (undo.IsOpen()) {
            problems().Add("named change " + Quoted(undo.Open()->title) + " left open by the menu command");
            undo.CloseChange();
        }

        const std::vector<NamedChange>& closed = undo.Closed();
        // Starts at the first change this command closed: with 2 closed before and 3 now, only
        // index 2 is printed.
        for (size_t i = changesBefore; i < closed.size(); ++i) {
            out << "  named change " << Quoted(closed[i].title) << (closed[i].changes.empty() ? ": no changes" : "")
                << "\n";
            for (const ElementChange& change : closed[i].changes)
                out << "    " << change.elementId << ": " << TextOrNone(change.before) << " -> "
                    << TextOrNone(change.after) << "\n";
        }
        // Elements are matched with their earlier counts by index, so the plan must keep their
        // number and order while a handler runs.
        const std::vector<Element>& elements = session->plan().Elements();
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].refusedWrites > refusedBefore[i])
                out << "  " << elements[i].id << ": change refused, the element is not editable\n";
        // The answer is only shown; it adds no problem and fails no expectation by itself.
        if (result != NoError)
            out << "  the menu handler answered " << ErrorName(result) << "\n";
    }

    // ---- expectations ------------------------------------------------------

    void Note(int step, const std::string& where, bool held, const std::string& detail)
    {
        // Every expectation is recorded, held or not, but only failed ones are printed here. Step
        // 0 means the checks at the end, unlike in StepName, where 0 is start-up.
        record.expectations.push_back({where, step, held, detail});
        if (!held)
            out << (step > 0 ? "step " + std::to_string(step) : std::string("at the end")) << ": expectation "
                << where << " failed: " << detail << "\n";
    }

    // Matches patterns and problems one to one, so repeats count: one pattern "x" against two
    // problems "x" leaves the second unexpected. Each pattern takes the first unused problem it
    // fits, and the order of the problems does not matter. It holds only when nothing is left over
    // on either side.
    void CheckProblems(int step, const std::string& where, const std::vector<ProblemPattern>& expected,
                       const std::vector<Problem>& actual)
    {
        std::vector<bool> used(actual.size(), false);
        std::string missing, unexpected;
        for (const ProblemPattern& pattern : expected) {
            bool found = false;
            for (size_t i = 0; i < actual.size() && !found; ++i)
                if (!used[i] && ProblemMatches(pattern, actual[i].text))
                    used[i] = found = true;
            if (!found)
                missing += "\n      missing: " + std::string(pattern.contains ? "one containing " : "") +
                           Quoted(pattern.text);
        }
        for (size_t i = 0; i < actual.size(); ++i)
            if (!used[i])
                unexpected += "\n      unexpected (" + StepName(actual[i].step) + "): " + Quoted(actual[i].text);
        const bool held = missing.empty() && unexpected.empty();
        Note(step, where, held, held ? "" : "the problems are not the expected ones" + unexpected + missing);
    }

    // An id that is not in the plan gives no text, the same as an element without text.
    std::optional<std::string> CurrentText(const std::string& id)
    {
        const Element* element = session->plan().FindById(id);
        return element != nullptr ? element->text : std::nullopt;
    }

    // One expectation: a key of an "expect" step, with every way it failed.
    struct Check {
        // Failures are collected instead of stopping at the first, so one expectation reports
        // everything that was wrong with it.
        std::vector<std::string> failures;
        void Expect(bool held, const std::string& failure)
        {
            if (!held)
                failures.push_back(failure);
        }
    };

    // Holds when nothing was collected; otherwise the failures are joined with "; " into one
    // detail.
    void Note(int step, const std::string& where, const Check& check)
    {
        std::string detail;
        for (const std::string& failure : check.failures)
            detail += (detail.empty() ? "" : "; ") + failure;
        Note(step, where, check.failures.empty(), detail);
    }

    // Checks one set of expectations and adds a record entry for each key it names, with the key's
    // path after expect.where. Trace, calls, problems and opens are judged on what happened since
    // the last Evaluate; texts, undo, menu, add-on, lifecycle and live handles on the state as it
    // is now.
    void Evaluate(const Expectations& expect, int step, bool atEnd)
    {
        // All four windows are taken even when the step expects nothing of them; otherwise what
        // happened before this step would be counted against the next one.
        const std::string traceWindow = trace.TakeWindow();
        const std::map<int, int> callWindow = session->TakeCallWindow();
        const std::vector<Problem> problemWindow = problems().TakeWindow();
        const std::vector<ShellOpen> openWindow = session->TakeOpenWindow();
        const std::string& at = expect.where;

        if (expect.trace)
            Note(step, at + "/trace", TraceMatches(*expect.trace, traceWindow),
                 TraceDifference(*expect.trace, traceWindow));
        if (expect.calls) {
            Check check;
            for (const auto& [entry, count] : *expect.calls) {
                // An entry that was not called is absent from the window and counts as 0, so
                // expecting 0 calls works. Calls to entries the scenario does not list are not
                // checked.
                auto found = callWindow.find(entry);
                int actual = found == callWindow.end() ? 0 : found->second;
                check.Expect(actual == count, "entry " + std::to_string(entry) + " was called " +
                                                  std::to_string(actual) + " times, expected " + std::to_string(count));
            }
            Note(step, at + "/calls", check);
        }
        // Checked even when the step names no problems: leaving the key out means none are
        // expected, so an unforeseen problem fails the next expectation step or the check at the
        // end.
        CheckProblems(step, at + "/problems", expect.problems.value_or(std::vector<ProblemPattern>{}), problemWindow);
        if (expect.texts) {
            Check check;
            for (const auto& [id, text] : *expect.texts) {
                std::optional<std::string> actual = CurrentText(id);
                check.Expect(actual == text, id + " has " + TextOrNone(actual) + ", expected " + TextOrNone(text));
            }
            Note(step, at + "/texts", check);
        }
        if (expect.opened)
            CheckOpened(step, at + "/opened", *expect.opened, openWindow);
        if (expect.undo)
            CheckUndo(step, at + "/undo", *expect.undo);
        if (expect.menu)
            CheckMenu(step, at + "/menu", *expect.menu);
        if (expect.addOn)
            CheckAddOn(step, at + "/addOn", *expect.addOn);
        if (expect.lifecycle)
            CheckLifecycle(step, at + "/lifecycle", *expect.lifecycle);
        if (expect.liveHandles) {
            size_t live = gsroot::LiveHandleCount();
            Note(step, at + "/liveHandles", live == (size_t)*expect.liveHandles,
                 std::to_string(live) + " handles are live, expected " + std::to_string(*expect.liveHandles));
        }
        // record.leaks is filled in by ShutDown, so leaks can be judged only at the end. Without a
        // number in the scenario, none are allowed.
        if (atEnd) {
            const int expected = expect.leaks.value_or(0);
            std::string detail = std::to_string(record.leaks.size()) + " handles leaked, expected " +
                                 std::to_string(expected);
            for (const gsroot::HandleInfo& leak : record.leaks)
                detail += "\n      " + LeakText(leak);
            Note(step, at + "/leaks", record.leaks.size() == (size_t)expected, detail);
        }
    }

    // An empty tag stands for a handle the module allocated itself.
    static std::string LeakText(const gsroot::HandleInfo& leak)
    {
        return "handle #" + std::to_string(leak.serial) + ", " + std::to_string(leak.size) + " bytes: " +
               (leak.tag.empty() ? "allocated by the module" : leak.tag);
    }

    // Compares the whole history closed so far, not just what is new since the last check. Titles
    // must agree in number and order; the changed element ids are compared, also in order, only
    // where the expectation lists them.
    void CheckUndo(int step, const std::string& where, const std::vector<UndoExpectation>& expected)
    {
        const std::vector<NamedChange>& closed = session->undo().Closed();
        // Equal sizes are needed before the loop, which indexes both lists with the same i.
        bool held = closed.size() == expected.size();
        for (size_t i = 0; held && i < closed.size(); ++i) {
            held = closed[i].title == expected[i].title;
            if (held && expected[i].changes) {
                std::vector<std::string> ids;
                for (const ElementChange& change : closed[i].changes)
                    ids.push_back(change.elementId);
                held = ids == *expected[i].changes;
            }
        }
        // Both lists are written out in full, because a difference in one entry is easier to place
        // with the entries around it.
        std::string actual, wanted;
        for (const NamedChange& change : closed) {
            std::vector<std::string> ids;
            for (const ElementChange& element : change.changes)
                ids.push_back(element.elementId);
            actual += "\n      " + Quoted(change.title) + " changing " + QuotedList(ids);
        }
        for (const UndoExpectation& change : expected)
            wanted += "\n      " + Quoted(change.title) +
                      (change.changes ? " changing " + QuotedList(*change.changes) : std::string());
        Note(step, where, held,
             "the undo history is" + (actual.empty() ? std::string(" empty") : actual) + "\n    expected" +
                 (wanted.empty() ? std::string(" none") : wanted));
    }

    // Compares the opens since the last check, in order. The file must always agree; a verb or
    // launched that the scenario leaves out is not compared.
    void CheckOpened(int step, const std::string& where, const std::vector<OpenExpectation>& expected,
                     const std::vector<ShellOpen>& actual)
    {
        bool held = actual.size() == expected.size();
        for (size_t i = 0; held && i < actual.size(); ++i)
            held = actual[i].file == expected[i].file && (!expected[i].verb || actual[i].verb == *expected[i].verb) &&
                   (!expected[i].launched || actual[i].launched == *expected[i].launched);
        auto verbText = [](const std::optional<std::string>& verb) { return verb ? Quoted(*verb) : "no verb"; };
        std::string shown, wanted;
        for (const ShellOpen& open : actual)
            shown += "\n      " + verbText(open.verb) + " " + Quoted(open.file) + (open.launched ? ", launched" : "");
        for (const OpenExpectation& open : expected)
            wanted += "\n      " + (open.verb ? verbText(*open.verb) : std::string("any verb")) + " " +
                      Quoted(open.file) +
                      (open.launched ? (*open.launched ? ", launched" : ", not launched") : std::string());
        Note(step, where, held,
             "the module opened" + (shown.empty() ? std::string(" nothing") : shown) + "\n    expected" +
                 (wanted.empty() ? std::string(" nothing") : wanted));
    }

    // Looks at the first registered menu only. Title and items are each compared only if given,
    // the items as a whole list in order.
    void CheckMenu(int step, const std::string& where, const MenuExpectation& expected)
    {
        const std::vector<RegisteredMenu>& menus = session->Menus();
        Check check;
        if (!expected.registered) {
            check.Expect(menus.empty(), "a menu is registered, expected none");
        } else if (menus.empty()) {
            // Fails here so that front() below is not called on an empty list.
            check.Expect(false, "no menu is registered");
        } else {
            const RegisteredMenu& menu = menus.front();
            if (expected.title)
                check.Expect(menu.title == *expected.title,
                             "the menu title is " + Quoted(menu.title) + ", expected " + Quoted(*expected.title));
            if (expected.items)
                check.Expect(menu.items == *expected.items, "the menu items are " + QuotedList(menu.items) +
                                                                ", expected " + QuotedList(*expected.items));
        }
        Note(step, where, check);
    }

    void CheckAddOn(int step, const std::string& where, const AddOnExpectation& expected)
    {
        Check check;
        if (expected.name)
            check.Expect(record.addOnName == *expected.name,
                         "the add-on name is " + Quoted(record.addOnName) + ", expected " + Quoted(*expected.name));
        if (expected.description)
            check.Expect(record.addOnDescription == *expected.description,
                         "the add-on description is " + Quoted(record.addOnDescription) + ", expected " +
                             Quoted(*expected.description));
        if (expected.describeResult) {
            // StartUp puts DescribeAddOn first in the list, so index 0 is its answer.
            std::optional<Int32> actual = record.lifecycle.empty() ? std::nullopt : record.lifecycle[0].result;
            check.Expect(actual == expected.describeResult,
                         "DescribeAddOn answered " + (actual ? std::to_string(*actual) : std::string("nothing")) +
                             ", expected " + std::to_string(*expected.describeResult));
        }
        Note(step, where, check);
    }

    // An entry with no record counts as not called, and the scenario can expect just that.
    // ReleaseAddOn is one such until ShutDown has run.
    void CheckLifecycle(int step, const std::string& where, const LifecycleExpectation& expected)
    {
        Check check;
        for (const auto& [name, value] : expected) {
            std::optional<Int32> actual;
            for (const LifecycleResult& entry : record.lifecycle)
                if (entry.name == name)
                    actual = entry.result;
            // name is a structured binding, which a lambda cannot capture directly before C++20,
            // so a reference to it is captured under the same name.
            auto show = [&name = name](const std::optional<Int32>& result) {
                if (!result)
                    return std::string("not called");
                return name == "DescribeAddOn" ? std::to_string(*result) : ErrorName(*result);
            };
            check.Expect(actual == value, name + " is " + show(actual) + ", expected " + show(value));
        }
        Note(step, where, check);
    }

    // ---- shut-down ---------------------------------------------------------

    void ShutDown()
    {
        // Set before any module code runs, so that problems from ReleaseAddOn and from unloading
        // are both reported under "shut-down".
        problems().SetStep(-1);
        session->SetPhase(Phase::ReleaseAddOn);
        std::optional<Int32> released = CallModule("ReleaseAddOn", [&] { return exported.releaseAddOn(); });
        record.lifecycle.push_back({"ReleaseAddOn", released});
        session->SetPhase(Phase::Unloading);
        Unload();

        // Pick closes whatever is open after each handler call, so a change found here was opened
        // elsewhere, for instance in ReleaseAddOn.
        UndoHistory& undo = session->undo();
        if (undo.IsOpen()) {
            problems().Add("named change " + Quoted(undo.Open()->title) + " is still open at the end");
            undo.CloseChange();
        }
        // Counted after unloading, so handles the module frees in its detach are not reported as
        // leaks.
        record.leaks = gsroot::LiveHandles();
        out << "shut down: ReleaseAddOn " << (released ? ErrorName(*released) : std::string("(not called)"))
            << ", module unloaded\n";
        ShowOpens();
    }

    // Prints the closing lists and the verdict. The verdict counts expectations only; problems and
    // leaks affect it through the checks Evaluate made of them. With 1 failure among 5 it reads "1
    // of 5 expectations failed".
    void Finish()
    {
        const std::vector<Problem>& all = problems().All();
        if (!all.empty()) {
            out << "problems (" << all.size() << "):\n";
            for (const Problem& problem : all)
                out << "  " << StepName(problem.step) << ": " << problem.text << "\n";
        }
        if (!record.leaks.empty()) {
            out << "leaks (" << record.leaks.size() << "):\n";
            for (const gsroot::HandleInfo& leak : record.leaks)
                out << "  " << LeakText(leak) << "\n";
        }
        const int total = (int)record.expectations.size();
        const int failed = record.FailedCount();
        if (failed == 0)
            out << "scenario " << scenario.name << ": " << total << " expectation" << (total == 1 ? "" : "s")
                << " held\n";
        else
            out << "scenario " << scenario.name << ": " << failed << " of " << total << " expectation"
                << (total == 1 ? "" : "s") << " failed\n";
    }

    // Call it once per Runner: record and opensShown are not reset, so a second run would add to
    // the first. BadModule from Load passes through to the caller, and no record is returned then.
    RunRecord Run()
    {
        record.scenarioName = scenario.name;
        record.description = scenario.description;
        record.modulePath = modulePath;

        Plan plan;
        for (const Element& element : scenario.plan)
            plan.Add(element);
        // The selection refers to elements by id, so it is set after they have been added.
        plan.SetSelection(scenario.selection);
        Faults faults;
        // A null fault takes the entry itself away; any other gives an entry a set answer.
        for (const FaultSpec& fault : scenario.faults) {
            if (fault.null)
                faults.NullEntry(fault.entry);
            else
                faults.Add({fault.entry, fault.answer, fault.elements, fault.call, 0});
        }
        session = std::make_unique<HostSession>(std::move(plan), std::move(faults));
        session->SetLauncher(launcher);
        // The plan is copied before the module is loaded, so changes it makes as early as its
        // attach show as differences.
        record.planBefore = session->plan().Elements();
        record.selectionBefore = session->plan().Selection();

        // Both sinks keep a pointer to this object and the second one uses session, so they are
        // set after session exists and cleared in the Runner's destructor.
        gsroot::SetTraceSink([this](const char* bytes, size_t count) { trace.Append(bytes, count); });
        gsroot::SetProblemSink([this](const std::string& problem) { problems().Add("GSRoot: " + problem); });

        Load();
        StartUp();
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            // Steps count from 1, which leaves 0 for start-up and -1 for shut-down.
            const int number = (int)i + 1;
            const Step& step = scenario.steps[i];
            problems().SetStep(number);
            switch (step.kind) {
            case Step::Kind::Select: Select(number, step); break;
            case Step::Kind::Menu: Pick(number, step.pick); break;
            case Step::Kind::Expect: {
                // One step can add several expectations, so its tally is taken from the entries
                // added since this point: from 4 entries to 7 with one failed gives "2 of 3 held".
                const size_t before = record.expectations.size();
                Evaluate(step.expect, number, false);
                int failed = 0;
                for (size_t k = before; k < record.expectations.size(); ++k)
                    failed += record.expectations[k].held ? 0 : 1;
                const size_t checked = record.expectations.size() - before;
                out << "step " << number << ": expect: " << (checked - (size_t)failed) << " of " << checked
                    << " held\n";
                break;
            }
            }
        }
        ShutDown();
        // The final check is made even when the scenario has none of its own. An empty
        // Expectations still demands no problems since the last check and no leaks, so every
        // finished run has at least two expectations.
        Expectations atEnd = scenario.expectAtEnd.value_or(Expectations{});
        if (atEnd.where.empty())
            atEnd.where = "/expectAtEnd";
        Evaluate(atEnd, 0, true);

        // Copied after shut-down, so changes made during ReleaseAddOn are part of the plan after.
        record.planAfter = session->plan().Elements();
        record.selectionAfter = session->plan().Selection();
        record.undo = session->undo().Closed();
        record.menus = session->Menus();
        record.callCounts = session->CallCounts();
        record.calls = session->Calls();
        record.opens = session->Opens();
        record.problems = problems().All();
        record.trace = trace.All();
        Finish();
        return record;
    }
};

// Only stores its arguments; nothing is loaded until Run. scenario, summary and trace are kept by
// reference and must outlive the Runner, whose destructor may still run module code that writes to
// the trace.
Runner::Runner(const Scenario& scenario, std::string modulePath, std::ostream& summary, TraceCapture& trace,
               UrlLauncher launcher)
    : impl(std::make_unique<Impl>(scenario, std::move(modulePath), summary, trace, std::move(launcher)))
{
}

Runner::~Runner()
{
    // An exception can leave Run with the module still loaded. It is unloaded first, while the
    // sinks still work for its detach; then the sinks are cleared, because they point into impl,
    // which is destroyed right after. The unload error is not asked for, as there is no record
    // left to put it in.
    impl->module.Unload(nullptr);
    gsroot::SetTraceSink({});
    gsroot::SetProblemSink({});
}

RunRecord Runner::Run()
{
    return impl->Run();
}

}  // namespace host
