#include "serve/PageState.h"

#include "HostJson.h"
#include "PlanPicture.h"
#include "Png.h"

namespace host {

namespace {

// Standard base64 of bytes, for pictures in data: addresses.
std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = (uint32_t)(unsigned char)bytes[i] << 16;
        if (left > 1)
            group |= (uint32_t)(unsigned char)bytes[i + 1] << 8;
        if (left > 2)
            group |= (uint32_t)(unsigned char)bytes[i + 2];
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += left > 1 ? digits[(group >> 6) & 63] : '=';
        text += left > 2 ? digits[group & 63] : '=';
    }
    return text;
}

Json PointJson(const API_Coord3D& point)
{
    return Json::array({NumberJson(point.x), NumberJson(point.y)});
}

Json TextJson(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

Json MenusJson(const HostSession& session)
{
    Json menus = Json::array();
    for (const RegisteredMenu& menu : session.Menus())
        menus.push_back({{"menuId", menu.menuId}, {"title", menu.title}, {"items", menu.items},
                         {"handler", menu.handler != nullptr}});
    return menus;
}

Json PlanJson(RunState& run, const PlanMarks& marks)
{
    HostSession& session = *run.session;
    NamedChanges changes;
    const NamedChanges& closed = session.undo().Closed();
    for (size_t i = marks.changes; i < closed.size(); ++i)
        changes.push_back(closed[i]);
    if (const NamedChange* open = session.undo().Open())
        changes.push_back(*open);
    PlanView view;
    view.title = "zarik-host serve: " + run.scenario.name;
    view.elements = session.plan().Elements();
    view.selection = session.plan().Selection();
    const std::vector<DrawnLine>& lines = session.Lines();
    view.lines.assign(lines.begin() + (long)std::min(marks.lines, lines.size()), lines.end());
    view.moves = MovesOf(changes);

    std::string svg = PlanSvg(view);
    // The page puts the picture into its own document: no XML declaration.
    if (svg.rfind("<?xml", 0) == 0)
        svg.erase(0, svg.find('\n') + 1);
    const PlanFrame frame = PlanFrameOf(view);

    Json elements = Json::array();
    for (const Element& element : view.elements)
        elements.push_back(ElementJson(element));
    return {{"svg", svg},
            {"frame", {{"xMin", frame.xMin}, {"yMin", frame.yMin}, {"scale", frame.scale}, {"margin", frame.margin},
                       {"width", frame.width}, {"height", frame.height}}},
            {"elements", std::move(elements)},
            {"selection", view.selection}};
}

Json WaitJson(RunState& run)
{
    const RunState::Wait* wait = run.Waiting();
    if (wait == nullptr)
        return nullptr;
    if (wait->kind == RunState::Wait::Kind::Modal)
        return {{"kind", "modal"}, {"dialog", wait->title}, {"dialogId", wait->dialogId}};
    if (wait->input->kind == InputRequest::Kind::Line)
        return {{"kind", "line"}, {"prompt", wait->input->prompt}, {"from", PointJson(wait->input->lineStart)}};
    return {{"kind", "point"}, {"prompt", wait->input->prompt}};
}

Json DialogJson(const dg::DialogSnapshot& dialog)
{
    std::optional<dg::Image> image = dg::RenderDialog(dialog.id);
    const std::string png = image ? PngBytes(*image) : std::string();
    const dg::Rect closeBox = dg::RenderCloseBox(dialog.width);
    Json items = Json::array();
    for (const dg::ItemSnapshot& item : dialog.items)
        items.push_back({{"item", item.number},
                         {"rect", {item.rect.left, item.rect.top, item.rect.width, item.rect.height}},
                         {"enabled", item.enabled},
                         {"visible", item.visible},
                         {"tooltip", item.tooltip.empty() ? Json(nullptr) : Json(item.tooltip)}});
    return {{"id", dialog.id},
            {"title", dialog.title},
            {"modal", dialog.modal},
            {"busy", dialog.busy},
            {"width", dialog.width},
            {"height", dialog.height},
            {"picture", png.empty() ? Json(nullptr) : Json("data:image/png;base64," + Base64(png))},
            {"inner", {dg::RenderFrame, dg::RenderFrame + dg::RenderTitleBar}},
            {"closeBox", {closeBox.left, closeBox.top, closeBox.width, closeBox.height}},
            {"items", std::move(items)}};
}

Json DialogsJson()
{
    Json dialogs = Json::array();
    for (Int16 id : dg::OpenDialogs())
        if (std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id))
            dialogs.push_back(DialogJson(*dialog));
    return dialogs;
}

Json UndoJson(HostSession& session)
{
    Json undo = Json::array();
    for (const NamedChange& change : session.undo().Closed()) {
        Json changes = Json::array();
        for (const ElementChange& element : change.changes) {
            Json each = {{"id", element.elementId}};
            if (element.boxBefore && element.boxAfter)
                each["moved"] = {element.boxAfter->xMin - element.boxBefore->xMin,
                                 element.boxAfter->yMin - element.boxBefore->yMin};
            else
                each["before"] = TextJson(element.before), each["after"] = TextJson(element.after);
            changes.push_back(std::move(each));
        }
        undo.push_back({{"title", change.title}, {"changes", std::move(changes)}});
    }
    return undo;
}

Json OpenedJson(const HostSession& session)
{
    Json opened = Json::array();
    for (const ShellOpen& open : session.Opens())
        opened.push_back({{"verb", open.verb ? Json(*open.verb) : Json(nullptr)},
                          {"file", open.file},
                          {"outcome", open.outcome}});
    return opened;
}

Json ProblemsJson(RunState& run)
{
    Json problems = Json::array();
    for (const Problem& problem : run.problems().All())
        problems.push_back(problem.text);
    return problems;
}

}  // namespace

Json PageState(RunState& run, const PlanMarks& marks)
{
    HostSession& session = *run.session;
    return {{"scenario", run.scenario.name},
            {"addOn", {{"name", run.record.addOnName}, {"description", run.record.addOnDescription}}},
            {"menus", MenusJson(session)},
            {"plan", PlanJson(run, marks)},
            {"wait", WaitJson(run)},
            {"dialogs", DialogsJson()},
            {"undo", UndoJson(session)},
            {"opened", OpenedJson(session)},
            {"problems", ProblemsJson(run)}};
}

}  // namespace host
