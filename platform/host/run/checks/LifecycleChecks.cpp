// The module's life with the host:
//   menu         the first registered menu (null: none registered)
//   addOn        what DescribeAddOn wrote and answered
//   lifecycle    the results of the lifecycle entries
//   liveHandles  GSRoot handles alive now (in the steps)
//   leaks        handles left alive after unloading (at the end, checked always)
#include "run/checks/Checks.h"

#include "session/ErrorCodes.h"
#include "util/Text.h"

#include <algorithm>

namespace host {

namespace {

// ---- menu ------------------------------------------------------------------------

MenuExpectation ReadMenu(const Json& value, const ReadContext&, const std::string& where)
{
    MenuExpectation menu;
    // Null is the short form of {"registered": false}: both leave title and items unset, so
    // CheckMenu only asks that the menu list is empty.
    if (value.is_null()) {
        menu.registered = false;
        return menu;
    }
    CheckObject(value, where, {"registered", "title", "items"});
    if (value.contains("registered")) {
        menu.registered = Bool(value["registered"], At(where, "registered"));
        // The key "registered" is itself counted by size(), so more than one key means a title or
        // items stand beside it. {"registered": false} passes, {"registered": false, "title":
        // "Tools"} is refused.
        if (!menu.registered && value.size() > 1)
            Fail(where, "a menu that is not registered has no title or items");
    }
    if (value.contains("title"))
        menu.title = String(value["title"], At(where, "title"));
    if (value.contains("items")) {
        const Json& items = Array(value["items"], At(where, "items"));
        // The list is created before the loop so that "items": [] becomes a set but empty list,
        // which demands a menu without items. Without the key the optional stays unset and
        // CheckMenu does not look at the items.
        menu.items.emplace();
        for (size_t i = 0; i < items.size(); ++i)
            menu.items->push_back(String(items[i], At(At(where, "items"), i)));
    }
    return menu;
}

void CheckMenu(const MenuExpectation& expected, CheckRun& check)
{
    const std::vector<RegisteredMenu>& menus = check.session.Menus();
    // "None registered" is judged on the whole list, while a title or items are compared with the
    // first menu alone; further menus are not looked at.
    if (!expected.registered) {
        check.Expect(menus.empty(), "a menu is registered, expected none");
        return;
    }
    // An expected menu needs at least one to compare with, and front() on an empty vector is
    // undefined, so the check ends here.
    if (menus.empty()) {
        check.Fail("no menu is registered");
        return;
    }
    const RegisteredMenu& menu = menus.front();
    // Title and items are tested apart from each other, each only where the expectation sets it. A
    // wrong title does not keep the items from being compared, so one run can report both.
    if (expected.title && menu.title != *expected.title) {
        const auto [title, wanted] = QuotedDifference(menu.title, *expected.title);
        check.Fail("the menu title is " + title + ", expected " + wanted);
    }
    // The lists are compared as wholes, so number and order count: items A, B do not match an
    // expected B, A.
    if (expected.items)
        check.Expect(menu.items == *expected.items,
                     "the menu items are " + QuotedList(menu.items) + ", expected " + QuotedList(*expected.items));
}

// ---- addOn ---------------------------------------------------------------------------

AddOnExpectation ReadAddOn(const Json& object, const ReadContext&, const std::string& where)
{
    CheckObject(object, where, {"name", "description", "describeResult"});
    AddOnExpectation addOn;
    if (object.contains("name"))
        addOn.name = String(object["name"], At(where, "name"));
    if (object.contains("description"))
        addOn.description = String(object["description"], At(where, "description"));
    // The bounds passed to Integer are those of Int32, so the cast keeps the value as written.
    if (object.contains("describeResult"))
        addOn.describeResult =
            (Int32)Integer(object["describeResult"], At(where, "describeResult"), INT32_MIN, INT32_MAX);
    return addOn;
}

void CheckAddOn(const AddOnExpectation& expected, CheckRun& check)
{
    // Each member is optional and tested on its own. One the expectation leaves out is not
    // compared, so {"name": "X"} says nothing about the description or the result.
    const RunOutcome& record = check.record;
    if (expected.name && record.addOnName != *expected.name) {
        const auto [name, wanted] = QuotedDifference(record.addOnName, *expected.name);
        check.Fail("the add-on name is " + name + ", expected " + wanted);
    }
    if (expected.description && record.addOnDescription != *expected.description) {
        const auto [description, wanted] = QuotedDifference(record.addOnDescription, *expected.description,
                                                            SentenceSize);
        check.Fail("the add-on description is " + description + ", expected " + wanted);
    }
    if (expected.describeResult) {
        // The answer is found by position, not by name: the first recorded entry must be the one
        // of DescribeAddOn. With no entry, or one without a result, actual stays empty, which
        // equals no expected number and is shown as "nothing".
        std::optional<Int32> actual;
        if (!record.lifecycle.empty())
            actual = record.lifecycle[0].result;
        check.Expect(actual == expected.describeResult,
                     "DescribeAddOn answered " + (actual ? std::to_string(*actual) : std::string("nothing")) +
                         ", expected " + std::to_string(*expected.describeResult));
    }
}

// ---- lifecycle ---------------------------------------------------------------------------

LifecycleExpectation ReadLifecycle(const Json& object, const ReadContext& context, const std::string& where)
{
    CheckObject(object, where, {"DescribeAddOn", "RegisterInterface", "Initialize", "ReleaseAddOn"});
    LifecycleExpectation lifecycle;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string at = At(where, it.key());
        // Before the end, null is the one value accepted for this entry, and it states that the
        // entry has not been called yet. At the end an error code is accepted as well.
        if (it.key() == "ReleaseAddOn" && !context.atEnd && !it.value().is_null())
            Fail(at, "ReleaseAddOn runs at the end: before it, it can only be null (not called)");
        // A null is kept as an entry without a value, which CheckLifecycle reads as "must not have
        // been called". Leaving the key out is different: then the entry is not checked.
        // DescribeAddOn takes a plain number and the others an error code, and the failure message
        // shows them the same way.
        if (it.value().is_null())
            lifecycle.emplace_back(it.key(), std::nullopt);
        else if (it.key() == "DescribeAddOn")
            lifecycle.emplace_back(it.key(), (Int32)Integer(it.value(), at, INT32_MIN, INT32_MAX));
        else
            lifecycle.emplace_back(it.key(), ErrorCode(it.value(), at));
    }
    return lifecycle;
}

void CheckLifecycle(const LifecycleExpectation& expected, CheckRun& check)
{
    for (const auto& [name, value] : expected) {
        // This stays empty both when no entry has the name and when the entry has no result, and
        // both count as not called. The loop runs to the end, so if a name is recorded twice the
        // later result is the one compared.
        std::optional<Int32> actual;
        for (const LifecycleResult& entry : check.record.lifecycle)
            if (entry.name == name)
                actual = entry.result;
        // The capture binds name to a reference of its own because it is a structured binding,
        // which a C++17 lambda cannot capture directly.
        auto show = [&name = name](const std::optional<Int32>& result) {
            if (!result)
                return std::string("not called");
            return name == "DescribeAddOn" ? std::to_string(*result) : ErrorName(*result);
        };
        // Two empty optionals are equal, so an expected null holds for an entry that was not
        // called. An empty one never equals a number, so an entry that answered 0 does not pass
        // for one that was not called.
        check.Expect(actual == value, name + " is " + show(actual) + ", expected " + show(value));
    }
}

// ---- liveHandles and leaks -------------------------------------------------------------------

int ReadCount(const Json& value, const ReadContext&, const std::string& where)
{
    // Shared by liveHandles and leaks. The range starts at 0, which lets both checks cast the
    // count to size_t: a negative one would turn into a huge number there.
    return (int)Integer(value, where, 0, INT32_MAX);
}

void CheckLiveHandles(const int& expected, CheckRun& check)
{
    // The count is asked for at the moment of the check, while CheckLeaks works from the list kept
    // in the run's record.
    const size_t live = gsroot::LiveHandleCount();
    check.Expect(live == (size_t)expected,
                 std::to_string(live) + " handles are live, expected " + std::to_string(expected));
}

void CheckLeaks(const int& expected, CheckRun& check)
{
    // Only the number of leaks decides. The handles themselves are listed when it differs, one to
    // a line, to show which were left: with two left and none expected, the message has a headline
    // and two lines.
    const std::vector<gsroot::HandleInfo>& leaks = check.record.leaks;
    if (leaks.size() == (size_t)expected)
        return;
    std::string detail = std::to_string(leaks.size()) + " handles leaked, expected " + std::to_string(expected);
    for (const gsroot::HandleInfo& leak : leaks)
        detail += "\n      " + LeakText(leak);
    check.Fail(detail);
}

// ---- what each sees, written as its value (run --accept) ---------------------------

std::optional<OrderedJson> ObserveMenu(const MenuExpectation*, const CheckView& view)
{
    const std::vector<RegisteredMenu>& menus = view.session.Menus();
    // Null is what ReadMenu reads as no registered menu, so the value written here holds when it
    // is read back.
    if (menus.empty())
        return OrderedJson(nullptr);
    const RegisteredMenu& menu = menus.front();
    // JSON strings have to be UTF-8. One title or item that is not gives no value for the whole
    // menu rather than a partial or altered one.
    if (!IsUtf8(menu.title) ||
        !std::all_of(menu.items.begin(), menu.items.end(), [](const std::string& item) { return IsUtf8(item); }))
        return std::nullopt;
    return OrderedJson{{"title", menu.title}, {"items", menu.items}};
}

std::optional<OrderedJson> ObserveAddOn(const AddOnExpectation*, const CheckView& view)
{
    const RunOutcome& record = view.record;
    if (!IsUtf8(record.addOnName) || !IsUtf8(record.addOnDescription))
        return std::nullopt;
    OrderedJson addOn = {{"name", record.addOnName}, {"description", record.addOnDescription}};
    // The key is added only where DescribeAddOn gave a result. Without it, the written value
    // leaves the result unchecked when read back.
    for (const LifecycleResult& entry : record.lifecycle)
        if (entry.name == "DescribeAddOn" && entry.result)
            addOn["describeResult"] = *entry.result;
    return addOn;
}

// A result by its error name where it has one, else by its number.
OrderedJson ResultJson(const std::string& entry, Int32 result)
{
    // ReadLifecycle accepts only a number or null for DescribeAddOn, so its result is never
    // written as an error name.
    if (entry == "DescribeAddOn")
        return result;
    // rfind with position 0 tests whether the name starts with the prefix. Any other text from
    // ErrorName is not used, and the number is written in its place.
    const std::string name = ErrorName(result);
    return name == "NoError" || name.rfind("APIERR_", 0) == 0 ? OrderedJson(name) : OrderedJson(result);
}

// The entries the expect names (all called so far, where it names none).
std::optional<OrderedJson> ObserveLifecycle(const LifecycleExpectation* expected, const CheckView& view)
{
    OrderedJson lifecycle = OrderedJson::object();
    // Writes one entry, taking the first record with the name. A record without a result and a
    // missing record both become null, which CheckLifecycle treats alike.
    auto add = [&](const std::string& name) {
        for (const LifecycleResult& entry : view.record.lifecycle)
            if (entry.name == name) {
                lifecycle[name] = entry.result ? ResultJson(name, *entry.result) : OrderedJson(nullptr);
                return;
            }
        lifecycle[name] = nullptr;
    };
    // In the order the host calls them, as a person writes them.
    for (const char* name : {"DescribeAddOn", "RegisterInterface", "Initialize", "ReleaseAddOn"}) {
        // With an expectation, its own keys decide, even for entries not called yet: one that
        // names only Initialize gets only Initialize back. Without one, the recorded entries
        // decide.
        const bool named = expected != nullptr && std::any_of(expected->begin(), expected->end(),
                                                              [&](const auto& entry) { return entry.first == name; });
        const bool called = std::any_of(view.record.lifecycle.begin(), view.record.lifecycle.end(),
                                        [&](const LifecycleResult& entry) { return entry.name == name; });
        if (expected != nullptr ? named : called)
            add(name);
    }
    return lifecycle;
}

std::optional<OrderedJson> ObserveLiveHandles(const int*, const CheckView&)
{
    return OrderedJson(gsroot::LiveHandleCount());
}

std::optional<OrderedJson> ObserveLeaks(const int*, const CheckView& view)
{
    return OrderedJson(view.record.leaks.size());
}

}  // namespace

CheckKind MenuCheck()
{
    return Observing(MakeCheckKind<MenuExpectation>("menu", CheckKind::Scope::Everywhere, ReadMenu, CheckMenu),
                     ObserveMenu);
}

CheckKind AddOnCheck()
{
    return Observing(MakeCheckKind<AddOnExpectation>("addOn", CheckKind::Scope::Everywhere, ReadAddOn, CheckAddOn),
                     ObserveAddOn);
}

CheckKind LifecycleCheck()
{
    return Observing(MakeCheckKind<LifecycleExpectation>("lifecycle", CheckKind::Scope::Everywhere, ReadLifecycle,
                                                         CheckLifecycle),
                     ObserveLifecycle);
}

CheckKind LiveHandlesCheck()
{
    return Observing(MakeCheckKind<int>("liveHandles", CheckKind::Scope::Steps, ReadCount, CheckLiveHandles),
                     ObserveLiveHandles);
}

CheckKind LeaksCheck()
{
    // The last argument, 0, is the expectation that applies where none is written, so a single
    // handle left alive fails a run that does not mention leaks.
    return Observing(MakeCheckKind<int>("leaks", CheckKind::Scope::End, ReadCount, CheckLeaks, 0), ObserveLeaks);
}

}  // namespace host
