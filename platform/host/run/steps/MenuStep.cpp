// {"menu": "To Uppercase"}, {"menu": 2}, {"menu": {"menuId": 32501, "item": 1}}:
// the user picks a menu item; the module's menu handler runs it.
#include "run/steps/Steps.h"

#include "run/steps/LeftAlone.h"
#include "run/steps/StepContext.h"
#include "session/AddOnProfile.h"
#include "session/ErrorCodes.h"
#include "util/Text.h"

#include <cstring>

namespace host {

namespace {

MenuPick Read(const Json& value, const ReadContext&, const std::string& where)
{
    MenuPick pick;
    if (value.is_string()) {
        pick.kind = MenuPick::Kind::ItemText;
        pick.text = value.get<std::string>();
        if (pick.text.empty())
            Fail(where, "the item text must not be empty");
        if (pick.text == "-")
            Fail(where, "a separator cannot be picked by its text");
    } else if (value.is_number()) {
        pick.kind = MenuPick::Kind::ItemNumber;
        pick.item = (Int32)Integer(value, where, INT32_MIN, INT32_MAX);
    } else if (value.is_object()) {
        CheckObject(value, where, {"menuId", "item"});
        pick.kind = MenuPick::Kind::Raw;
        pick.menuId = (Int16)Integer(Required(value, where, "menuId"), At(where, "menuId"), INT16_MIN, INT16_MAX);
        pick.item = (Int32)Integer(Required(value, where, "item"), At(where, "item"), INT32_MIN, INT32_MAX);
    } else {
        Fail(where, "must be an item text, an item number or {\"menuId\": ..., \"item\": ...}, not " +
                        TypeName(value));
    }
    return pick;
}

// The installed handler a pick from menuId goes to: the one installed for
// that menu, else (a raw record of another menu) the first one installed.
const RegisteredMenu* HandlerMenu(HostSession& session, Int16 menuId)
{
    const RegisteredMenu* own = session.FindMenu(menuId);
    if (own != nullptr && own->handler != nullptr)
        return own;
    for (const RegisteredMenu& menu : session.Menus())
        if (menu.handler != nullptr)
            return &menu;
    return nullptr;
}

// An item text as a user may mistype it, made alike: letters in lower case,
// no spaces, and the one-character ellipsis (U+2026) as "...".
std::string Loosely(const std::string& text)
{
    std::string loose;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (text.compare(i, 3, "\xE2\x80\xA6") == 0) {
            loose += "...";
            i += 2;
        } else if (c >= 'A' && c <= 'Z') {
            loose += (char)(c - 'A' + 'a');
        } else if (c != ' ') {
            loose += c;
        }
    }
    return loose;
}

// The first item of the registered menus that differs from text only by
// case, spaces, "..." written as one character or left out ("Align" for
// "Align..."); empty when none does.
std::string SimilarItem(HostSession& session, const std::string& text)
{
    const std::string loose = Loosely(text);
    for (const RegisteredMenu& menu : session.Menus())
        for (const std::string& item : menu.items)
            if (item != "-" && (Loosely(item) == loose || Loosely(item) == loose + "..."))
                return item;
    return "";
}

void Run(const MenuPick& pick, const Step& step, StepContext& run)
{
    // The menu is out of reach while the module waits for the user.
    run.RequireNoWait(step, "a menu pick");
    HostSession& session = run.Session();
    std::ostream& out = run.out;
    Int16 menuId = ZarikAccessoriesProfile().menuId;
    Int32 item = pick.item;
    std::string label;
    if (pick.kind == MenuPick::Kind::ItemText) {
        label = QuotedExcerpt(pick.text);
        bool found = false;
        for (const RegisteredMenu& menu : session.Menus())
            for (size_t i = 0; i < menu.items.size() && !found; ++i)
                if (menu.items[i] == pick.text) {
                    menuId = menu.menuId;
                    item = (Int32)i + 1;
                    found = true;
                }
        if (!found) {
            out << "step " << step.number << ": pick " << label << ": no menu has this item; nothing happens\n";
            const std::string similar = SimilarItem(session, pick.text);
            run.problems().Add("no menu has an item " + QuotedExcerpt(pick.text) + " to pick" +
                               (similar.empty() ? "" : ", did you mean " + QuotedExcerpt(similar) + "?"));
            return;
        }
    } else {
        if (pick.kind == MenuPick::Kind::Raw)
            menuId = pick.menuId;
        label = "item " + std::to_string(item) + " of menu " + std::to_string(menuId);
        const RegisteredMenu* menu = session.FindMenu(menuId);
        if (menu != nullptr && item >= 1 && (size_t)item <= menu->items.size())
            label = QuotedExcerpt(menu->items[(size_t)item - 1]) + " (" + label + ")";
    }

    out << "step " << step.number << ": pick " << label << "\n";
    const RegisteredMenu* menu = HandlerMenu(session, menuId);
    if (menu == nullptr) {
        out << "  no menu handler is installed; nothing happens\n";
        return;
    }
    API_MenuParams params;
    std::memset(&params, 0, sizeof params);
    params.menuResID = menuId;
    params.itemIndex = item;
    const WorkMark before = MarkWork(run);
    std::vector<int> refusedBefore;
    for (const Element& element : session.plan().Elements())
        refusedBefore.push_back(element.refusedWrites);

    APIMenuCommandProc handler = menu->handler;
    const size_t taken = run.Taken();
    GSErr result = run.CallModule("the menu handler", [&] { return handler(&params); });
    run.ShowReturn(step, taken);
    run.ShowOpens();
    UndoHistory& undo = session.undo();
    if (undo.IsOpen()) {
        run.problems().Add("named change " + QuotedExcerpt(undo.Open()->title) + " left open by the menu command");
        undo.CloseChange();
    }

    run.ShowNamedChanges(before.changes);
    ShowLeftAlone(run, before);
    const std::vector<Element>& elements = session.plan().Elements();
    for (size_t i = 0; i < elements.size() && i < refusedBefore.size(); ++i)
        if (elements[i].refusedWrites > refusedBefore[i])
            out << "  " << elements[i].id << ": change refused, the element is not editable\n";
    if (result != NoError)
        out << "  the menu handler answered " << ErrorName(result) << "\n";
}

}  // namespace

StepKind MenuStep()
{
    return MakeStepKind<MenuPick>("menu", Read, Run);
}

}  // namespace host
