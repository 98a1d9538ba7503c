/*
 * Writes what the page shows of the session as JSON, for PageData to compare and publish.
 * Elements, the selection and the marked boxes are joined by hand as strings, while the smaller
 * parts are built as Json values. PrintsOf gives the fingerprints by which PageData finds the
 * elements to send, and ElementText and ElementChangeText write them whole or in part. Only
 * DialogPictures keeps state between calls: the last picture of each open dialog.
 */
#include "serve/PageState.h"

#include "serve/JsonAppend.h"
#include "session/PlanJson.h"
#include "util/Png.h"

#include <charconv>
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
        // Three bytes make four digits, and a short last group is filled up with '='. A single
        // byte 77 gives the group 0x4D0000, whose first two digits are 19 and 16, so the text is
        // TQ==. The cast to unsigned char keeps a byte above 127 from spreading its sign over the
        // group.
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

// A 64-bit fingerprint of bytes, eight at a time (FNV-1a's constants, a
// word for a byte, and a final mix): what the page was sent is compared
// by it for every element at every step, so it must cost little more than
// reading the bytes.
struct Print {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* bytes, size_t size)
    {
        const unsigned char* at = (const unsigned char*)bytes;
        for (; size >= 8; at += 8, size -= 8) {
            uint64_t word;
            std::memcpy(&word, at, 8);
            Mix(word);
        }
        // At most seven bytes are left, so they fit above the length in the low byte: the tail
        // "ab" becomes 0x626102 on a machine of either byte order. The length tells a tail that
        // ends in zero bytes from a shorter one.
        uint64_t last = size;  // the tail, with its length
        for (size_t i = 0; i < size; ++i)
            last |= (uint64_t)at[i] << (8 * (i + 1));
        Mix(last);
    }
    // Takes the object's own bytes, so T must be a plain value without padding, which could differ
    // between equal values. Doubles are compared by their bits: 0.0 and -0.0 count as different,
    // which costs only a needless send.
    template <typename T>
    void AddValue(const T& v) { Add(&v, sizeof v); }

private:
    void Mix(uint64_t word)
    {
        value = (value ^ word) * 1099511628211ull;
        value ^= value >> 29;
    }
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

void AddText(std::string& out, const Element& element, CodePage page)
{
    // Text that can be shown unchanged is written directly, without a converted copy. An element
    // without a text gives null, not an empty string.
    if (element.text && ShownAsItIs(*element.text, page))
        AppendJsonString(out, *element.text);
    else if (element.text)
        AppendJsonString(out, ShownText(*element.text, page));
    else
        out += "null";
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

namespace {

// A shape's number, to eight significant digits: the page draws with them,
// and a drawing's arcs give every point seventeen otherwise.
void AddShapeNumber(std::string& text, double value)
{
    // to_chars ignores the locale, so the decimal sign is a point, as JSON needs. Eight digits
    // turn 1234.56789 into 1234.5679.
    char digits[32];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 8);
    text.append(digits, written.ec == std::errc() ? (size_t)(written.ptr - digits) : 0);
}

// {"at": [x, y], "paths": [[kind, x, y, x, y, ...], ...], "texts": [[x, y,
// height, rotation, widthFactor, hAlign, vAlign, lineAdvance, wrapWidth,
// fit, text], ...]}, as the drawing placed it; "at" is where the box's
// lower left corner was then, and the page moves the shape with the box
// from there: a move sends the element's box alone, never its shape again.
// kind 0 open, 1 closed, 2 filled lightly (hatches), 3 filled whole
// (solids); fit as GeometryText's; text null for the element's own text,
// which the page has (and a case change sends) as the element's "text".
void AddShape(std::string& text, const PlanGeometry& geometry, const ElementShape& shape, CodePage page)
{
    // The corner is written by AddNumber, as the box is, and not cut to eight digits, so a box
    // still in its place differs from it by nothing.
    text += ",\"shape\":{\"at\":[";
    AddNumber(text, shape.xRead);
    text += ',';
    AddNumber(text, shape.yRead);
    text += "],\"paths\":[";
    for (size_t p = 0; p < shape.pathCount; ++p) {
        const GeometryPath& path = shape.paths[p];
        text += p == 0 ? "[" : ",[";
        text += std::to_string((int)path.kind);
        for (uint32_t i = 0; i < path.count; ++i) {
            text += ',';
            AddShapeNumber(text, geometry.X(path.first + i));
            text += ',';
            AddShapeNumber(text, geometry.Y(path.first + i));
        }
        text += ']';
    }
    text += "],\"texts\":[";
    for (size_t t = 0; t < shape.textCount; ++t) {
        const GeometryText& placed = shape.texts[t];
        text += t == 0 ? "[" : ",[";
        // Ten numbers, each with its comma after it, so that the text follows as the eleventh
        // entry. The entries have no names: their order is the format.
        for (double value : {placed.x, placed.y, placed.height, placed.rotation,
                             placed.widthFactor, (double)placed.hAlign, (double)placed.vAlign, placed.lineAdvance,
                             placed.wrapWidth, (double)placed.fit}) {
            AddShapeNumber(text, value);
            text += ',';
        }
        if (placed.text == GeometryText::OwnText)
            text += "null";
        else
            AppendJsonString(text, ShownText(std::string(geometry.Characters(placed)), page));
        text += ']';
    }
    text += "]}";
}

}  // namespace

std::string ElementText(const Element& element, CodePage page, const PlanGeometry* geometry)
{
    std::string text = "{\"id\":";
    text.reserve(160);
    AppendJsonString(text, element.id);
    text += ",\"type\":";
    AppendJsonString(text, ElementTypeName(element.typeID));
    text += ",\"index\":";
    text += std::to_string(element.index);
    text += ",\"text\":";
    AddText(text, element, page);
    text += ",\"box\":";
    AddBox(text, element.box);
    text += ",\"editable\":";
    text += element.editable ? "true" : "false";
    if (element.typeID == API_LabelID) {
        text += ",\"labelKind\":";
        AppendJsonString(text, FourCCText(element.labelKind));
    }
    // Element indexes count from 1 and the geometry's from 0, so element 1 takes shape 0; an index
    // of 0 would wrap round to the largest size_t, hence the test. A shape without paths and texts
    // adds no key.
    if (geometry != nullptr && element.index >= 1) {
        const ElementShape shape = geometry->Shape((size_t)element.index - 1, element.box);
        if (shape.pathCount != 0 || shape.textCount != 0)
            AddShape(text, *geometry, shape, page);
    }
    text += '}';
    return text;
}

// A field that can change and is shown by ElementText needs a place in one of these prints, or
// PageData does not see the change and the page keeps the old value. Text and box have their own
// prints because they can be sent alone; a difference in rest sends the element whole.
ElementPrints PrintsOf(const Element& element)
{
    ElementPrints prints;
    Print text;
    text.AddValue(element.text.has_value());
    if (element.text) {
        text.AddValue(element.text->size());
        text.Add(element.text->data(), element.text->size());
    }
    prints.text = text.value;
    Print box;
    box.AddValue(element.box.xMin);
    box.AddValue(element.box.yMin);
    box.AddValue(element.box.xMax);
    box.AddValue(element.box.yMax);
    prints.box = box.value;
    Print rest;
    rest.Add(element.id.data(), element.id.size());
    rest.AddValue(element.typeID);
    rest.AddValue(element.index);
    rest.AddValue(element.labelKind);
    rest.AddValue(element.editable);
    // 0 is the print of no element yet.
    prints.rest = rest.value == 0 ? 1 : rest.value;
    return prints;
}

// PageData sends this only when the rest print is unchanged, so the id the page already has still
// names the element. A move alone gives just the id and the new box.
std::string ElementChangeText(const Element& element, CodePage page, bool text, bool box)
{
    std::string out = "{\"id\":";
    AppendJsonString(out, element.id);
    if (text) {
        out += ",\"text\":";
        AddText(out, element, page);
    }
    if (box) {
        out += ",\"box\":";
        AddBox(out, element.box);
    }
    out += '}';
    return out;
}

std::string SelectionText(const std::vector<std::string>& selection)
{
    std::string out = "[";
    size_t size = 2;
    for (const std::string& id : selection)
        size += id.size() + 3;
    out.reserve(size);
    for (size_t i = 0; i < selection.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendJsonString(out, selection[i]);
    }
    out += ']';
    return out;
}

Json MenusJson(HostSession& session)
{
    Json menus = Json::array();
    for (const RegisteredMenu& menu : session.Menus())
        menus.push_back({{"menuId", menu.menuId}, {"title", menu.title}, {"items", menu.items},
                         {"handler", menu.handler != nullptr}});
    return menus;
}

Json RefusedLinesJson(HostSession& session, size_t mark)
{
    Json refused = Json::array();
    const std::vector<DrawnLine>& drawn = session.Lines();
    for (size_t i = mark; i < drawn.size(); ++i)
        if (drawn[i].refused)
            refused.push_back(i - mark);
    return refused;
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

// Gives, by element id, the box from before the first move since mark. Changes are walked oldest
// first and only the first box of an id is taken: an element moved from x 0 to 5 and then to 9 is
// marked at 0.
std::string MarkedText(HostSession& session, size_t mark)
{
    std::string marked = "{";
    // Views of the ids, not copies: the strings they point into must stay in place while this
    // runs.
    std::unordered_set<std::string_view> seen;
    auto add = [&](const NamedChange& change) {
        for (const ElementChange& element : change.changes)
            if (element.boxBefore() && seen.insert(element.Id(session.plan())).second) {
                if (marked.size() > 1)
                    marked += ',';
                AppendJsonString(marked, element.Id(session.plan()));
                marked += ':';
                AddBox(marked, *element.boxBefore());
            }
    };
    // mark counts the changes applied then, those the history let go since
    // included.
    const UndoHistory& history = session.undo();
    const NamedChanges& closed = history.Closed();
    for (size_t i = history.ClosedSince(mark); i < closed.size(); ++i)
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
    // The applied changes, oldest first, then those an undo took back, in
    // the order a redo applies them.
    const UndoHistory& history = session.undo();
    std::vector<const NamedChange*> all;
    all.reserve(history.Closed().size() + history.Undone().size());
    for (const NamedChange& change : history.Closed())
        all.push_back(&change);
    for (const NamedChange& change : history.Undone())
        all.push_back(&change);
    // The last UndoEntriesShown of them, and of their element changes only
    // as many as UndoBytesShown hold, the newest first: the page's history
    // of a long session stays a few hundred kilobytes.
    const size_t from = all.size() > UndoEntriesShown ? all.size() - UndoEntriesShown : 0;
    std::vector<Json> entries(all.size() - from);
    size_t bytes = 0;
    // Walks from the newest back, so that the byte limit is spent on the latest changes, while k -
    // from still puts the entries oldest first. The test comes before the decrement, so k stops at
    // from and does not wrap below zero.
    for (size_t k = all.size(); k-- > from;) {
        const NamedChange& change = *all[k];
        Json changes = Json::array();
        // Once the byte limit is reached, older entries keep their title and count but list no
        // changes. It is tested before an element is added, so the last one may go over it.
        for (size_t i = 0; i < change.changes.size() && i < UndoChangesShown && bytes < UndoBytesShown; ++i) {
            const ElementChange& element = change.changes[i];
            const std::string& id = element.Id(session.plan());
            Json each = {{"id", id}};
            // A change with both boxes is told as the shift of the lower left corner: xMin from 2
            // to 5 gives 3. Any other is told by its texts.
            if (element.boxBefore() && element.boxAfter())
                each["moved"] = {NumberJson(element.boxAfter()->xMin - element.boxBefore()->xMin),
                                 NumberJson(element.boxAfter()->yMin - element.boxBefore()->yMin)};
            else
                each["before"] = TextJson(element.before(), page), each["after"] = TextJson(element.after(), page);
            bytes += id.size() + 40 + (element.before() ? element.before()->size() : 0) +
                     (element.after() ? element.after()->size() : 0);
            changes.push_back(std::move(each));
        }
        bytes += change.title.size() + 40;
        entries[k - from] = {{"title", change.title}, {"count", change.changes.size()}, {"changes", std::move(changes)}};
    }
    // Counted from the first change of the session, those the history let
    // go (which cannot be undone any more) included.
    Json undo = {{"done", history.Applied()}, {"from", history.Dropped() + from}, {"entries", std::move(entries)}};
    if (history.Dropped() > 0)
        undo["dropped"] = history.Dropped();
    return undo;
}

Json OpenedJson(const ShellOpen& open)
{
    return {{"verb", open.verb ? Json(*open.verb) : Json(nullptr)}, {"file", open.file}, {"outcome", open.outcome}};
}

// Renders the open dialogs at every call, since their pixels are what is compared; an unchanged
// print saves the PNG and base64 work.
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
            // The size goes in too, since images of 2 by 8 and 4 by 4 pixels can hold the same
            // bytes.
            print.AddValue(image->width);
            print.AddValue(image->height);
            print.Add(image->rgba.data(), image->rgba.size());
            picture.print = print.value;
            auto before = pictures.find(id);
            // A dialog that gave no image is remembered with an empty address, which must not be
            // taken for a picture.
            if (before != pictures.end() && before->second.print == picture.print && !before->second.address.empty())
                picture.address = before->second.address;
            else
                picture.address = "data:image/png;base64," + Base64(PngBytes(*image));
        }
        dialogs.push_back(DialogJson(*dialog, picture.address));
        // Comes after DialogJson, which still needs the address that this moves away.
        kept[id] = std::move(picture);
    }
    // Dialogs that are no longer open drop out here, as only those met in this call are in kept.
    pictures = std::move(kept);
    return dialogs;
}

}  // namespace host
