#include "serve/PageState.h"

#include "serve/JsonAppend.h"
#include "session/PlanJson.h"
#include "util/Png.h"

#include <cstring>
#include <unordered_set>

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

// FNV-1a, 64 bits.
struct Print {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* bytes, size_t size)
    {
        const unsigned char* at = (const unsigned char*)bytes;
        for (size_t i = 0; i < size; ++i)
            value = (value ^ at[i]) * 1099511628211ull;
    }
    template <typename T>
    void AddValue(const T& v) { Add(&v, sizeof v); }
};

Json PointJson(const API_Coord3D& point)
{
    return Json::array({NumberJson(point.x), NumberJson(point.y)});
}

Json TextJson(const std::optional<std::string>& text, CodePage page)
{
    return text ? Json(ShownText(*text, page)) : Json(nullptr);
}

void AddNumber(std::string& text, double value)
{
    AppendJsonNumber(text, value);
}

void AddBox(std::string& text, const Box& box)
{
    text += '[';
    AddNumber(text, box.xMin);
    text += ',';
    AddNumber(text, box.yMin);
    text += ',';
    AddNumber(text, box.xMax);
    text += ',';
    AddNumber(text, box.yMax);
    text += ']';
}

Json DialogJson(const dg::DialogSnapshot& dialog, const std::string& picture)
{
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
            {"picture", picture.empty() ? Json(nullptr) : Json(picture)},
            {"inner", {dg::RenderFrame, dg::RenderFrame + dg::RenderTitleBar}},
            {"closeBox", {closeBox.left, closeBox.top, closeBox.width, closeBox.height}},
            {"items", std::move(items)}};
}

}  // namespace

std::string ElementText(const Element& element, CodePage page)
{
    std::string text = "{\"id\":";
    text.reserve(160);
    AppendJsonString(text, element.id);
    text += ",\"type\":";
    AppendJsonString(text, ElementTypeName(element.typeID));
    text += ",\"index\":";
    text += std::to_string(element.index);
    text += ",\"text\":";
    if (element.text && ShownAsItIs(*element.text, page))
        AppendJsonString(text, *element.text);
    else if (element.text)
        AppendJsonString(text, ShownText(*element.text, page));
    else
        text += "null";
    text += ",\"box\":";
    AddBox(text, element.box);
    text += ",\"editable\":";
    text += element.editable ? "true" : "false";
    if (element.typeID == API_LabelID) {
        text += ",\"labelKind\":";
        AppendJsonString(text, FourCCText(element.labelKind));
    }
    text += '}';
    return text;
}

uint64_t ElementPrint(const Element& element)
{
    Print print;
    print.Add(element.id.data(), element.id.size());
    print.AddValue(element.typeID);
    print.AddValue(element.index);
    print.AddValue(element.labelKind);
    print.AddValue(element.editable);
    print.AddValue(element.text.has_value());
    if (element.text) {
        print.AddValue(element.text->size());
        print.Add(element.text->data(), element.text->size());
    }
    print.AddValue(element.box.xMin);
    print.AddValue(element.box.yMin);
    print.AddValue(element.box.xMax);
    print.AddValue(element.box.yMax);
    return print.value;
}

Json MenusJson(HostSession& session)
{
    Json menus = Json::array();
    for (const RegisteredMenu& menu : session.Menus())
        menus.push_back({{"menuId", menu.menuId}, {"title", menu.title}, {"items", menu.items},
                         {"handler", menu.handler != nullptr}});
    return menus;
}

Json LinesJson(HostSession& session, size_t mark)
{
    Json lines = Json::array();
    const std::vector<DrawnLine>& drawn = session.Lines();
    for (size_t i = mark; i < drawn.size(); ++i)
        lines.push_back({NumberJson(drawn[i].from.x), NumberJson(drawn[i].from.y), NumberJson(drawn[i].to.x),
                         NumberJson(drawn[i].to.y)});
    return lines;
}

std::string MarkedText(HostSession& session, size_t mark)
{
    std::string marked = "{";
    std::unordered_set<std::string_view> seen;
    auto add = [&](const NamedChange& change) {
        for (const ElementChange& element : change.changes)
            if (element.boxBefore() && seen.insert(element.elementId).second) {
                if (marked.size() > 1)
                    marked += ',';
                AppendJsonString(marked, element.elementId);
                marked += ':';
                AddBox(marked, *element.boxBefore());
            }
    };
    const NamedChanges& closed = session.undo().Closed();
    for (size_t i = mark; i < closed.size(); ++i)
        add(closed[i]);
    if (const NamedChange* open = session.undo().Open())
        add(*open);
    marked += '}';
    return marked;
}

Json WaitJson(StepRunner& run)
{
    const ModuleWait* wait = run.Waiting();
    if (wait == nullptr)
        return nullptr;
    if (wait->kind == ModuleWait::Kind::Modal)
        return {{"kind", "modal"}, {"dialog", wait->title}, {"dialogId", wait->dialogId}};
    if (wait->input->kind == InputRequest::Kind::Line)
        return {{"kind", "line"}, {"prompt", wait->input->prompt}, {"from", PointJson(wait->input->lineStart)}};
    return {{"kind", "point"}, {"prompt", wait->input->prompt}};
}

Json UndoJson(HostSession& session, CodePage page)
{
    Json entries = Json::array();
    auto add = [&](const NamedChange& change) {
        Json changes = Json::array();
        for (size_t i = 0; i < change.changes.size() && i < UndoChangesShown; ++i) {
            const ElementChange& element = change.changes[i];
            Json each = {{"id", element.elementId}};
            if (element.boxBefore() && element.boxAfter())
                each["moved"] = {NumberJson(element.boxAfter()->xMin - element.boxBefore()->xMin),
                                 NumberJson(element.boxAfter()->yMin - element.boxBefore()->yMin)};
            else
                each["before"] = TextJson(element.before(), page), each["after"] = TextJson(element.after(), page);
            changes.push_back(std::move(each));
        }
        entries.push_back({{"title", change.title}, {"count", change.changes.size()}, {"changes", std::move(changes)}});
    };
    // The applied changes, oldest first, then those an undo took back, in
    // the order a redo applies them.
    const UndoHistory& history = session.undo();
    for (const NamedChange& change : history.Closed())
        add(change);
    for (const NamedChange& change : history.Undone())
        add(change);
    return {{"done", history.Closed().size()}, {"entries", std::move(entries)}};
}

Json OpenedJson(const ShellOpen& open)
{
    return {{"verb", open.verb ? Json(*open.verb) : Json(nullptr)}, {"file", open.file}, {"outcome", open.outcome}};
}

Json DialogPictures::Dialogs()
{
    Json dialogs = Json::array();
    std::map<Int16, Picture> kept;
    for (Int16 id : dg::OpenDialogs()) {
        std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id);
        if (!dialog)
            continue;
        Picture picture;
        if (std::optional<dg::Image> image = dg::RenderDialog(id)) {
            Print print;
            print.AddValue(image->width);
            print.AddValue(image->height);
            print.Add(image->rgba.data(), image->rgba.size());
            picture.print = print.value;
            auto before = pictures.find(id);
            if (before != pictures.end() && before->second.print == picture.print && !before->second.address.empty())
                picture.address = before->second.address;
            else
                picture.address = "data:image/png;base64," + Base64(PngBytes(*image));
        }
        dialogs.push_back(DialogJson(*dialog, picture.address));
        kept[id] = std::move(picture);
    }
    pictures = std::move(kept);
    return dialogs;
}

}  // namespace host
