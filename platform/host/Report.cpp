/*
 * Turns the record of a run into the files of an output folder: a JSON result, SVG drawings of the
 * plan before and after, and the pictures the run made. The JSON goes through a streaming writer
 * that needs its keys in sorted order, and the SVG through a buffer that empties itself as it
 * grows, so neither is held whole in memory on its way to a file. The drawings share one frame,
 * which maps plan coordinates to picture coordinates. Each file is written under a temporary name
 * and then renamed onto its target, after the picture names have been checked.
 */
#include "Report.h"

#include "ErrorCodes.h"
#include "NumberText.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#if defined(_WIN32)
#  include <process.h>
// The process id goes into the names of temporary files; the Windows runtime has this call under
// its own spelling.
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {

namespace {

using nlohmann::json;

std::string FourCCText(Int32 code)
{
    std::string text;
    // The highest byte comes first, whatever the byte order of the machine: 0x41424344 gives
    // "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(((UInt32)code >> shift) & 0xFF);
    return text;
}

json LifecycleValue(const LifecycleResult& entry)
{
    // An entry without a result is written as null, which keeps it apart from one that answered 0.
    if (!entry.result)
        return nullptr;
    // The result of DescribeAddOn is written as the plain number; the other entries answer error
    // codes, which are written by name.
    if (entry.name == "DescribeAddOn")
        return *entry.result;
    return ErrorName(*entry.result);
}

json PointJson(const API_Coord3D& point)
{
    return {NumberJson(point.x), NumberJson(point.y), NumberJson(point.z)};
}

// Moves value so that from lands on the margin, then stretches it: value 150, from 100, scale 2
// and margin 40 give 140.
double Scale(double value, double from, double scale, double margin)
{
    return margin + (value - from) * scale;
}

// Writes JSON as it goes, in the layout of nlohmann::json's dump(2) with
// invalid UTF-8 replaced: the result file of a run over a whole floor holds
// millions of values, and is never built in memory as a whole. The caller
// gives each object's keys in sorted order, as nlohmann::json keeps them;
// a key out of order is a mistake of this file and throws.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& stream) : stream(stream) {}
    // The destructor hands over what is left, so the stream must outlive the writer.
    ~JsonWriter() { Flush(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Hands what is buffered to the stream.
    void Flush()
    {
        stream.write(out.data(), (std::streamsize)out.size());
        out.clear();
    }

    void BeginObject() { Open('{', true); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('[', false); }
    void EndArray() { Close(']'); }

    void Key(const char* key)
    {
        // A key is only valid inside an open object. The comparison is strict, so the same key
        // given twice throws just as one out of order does.
        Frame& frame = frames.back();
        if (!frame.object || (frame.lastKey != nullptr && std::strcmp(frame.lastKey, key) >= 0))
            throw std::logic_error(std::string("result file: key \"") + key + "\" out of order");
        // Only the pointer is kept, so the key's characters must live until the object is closed;
        // string literals do.
        frame.lastKey = key;
        Separate();
        out += '"';
        out += key;
        out += "\": ";
        // The separator is already out, so the next value must follow on the same line;
        // BeforeValue reads this flag and clears it.
        afterKey = true;
    }

    void Int(long long value)
    {
        BeforeValue();
        out += std::to_string(value);
    }
    void Bool(bool value)
    {
        BeforeValue();
        out += value ? "true" : "false";
    }
    void Null()
    {
        BeforeValue();
        out += "null";
    }
    void Double(double value)
    {
        BeforeValue();
        // NumberJson turns an infinity or a NaN into a text, so such a value comes out as a quoted
        // string.
        out += NumberJson(value).dump();
    }
    void String(const std::string& text)
    {
        BeforeValue();
        // Printable ASCII without quotes or backslashes stands as it is;
        // anything else goes through the library's own escaping. Texts are
        // the module's bytes: anything not UTF-8 is shown replaced.
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            // A byte of 0x80 or more fails one of the first two tests whether char is signed or
            // not, so UTF-8 texts take the slower path.
            return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
        });
        if (plain) {
            out += '"';
            out += text;
            out += '"';
        } else {
            // The replace handler matters here: by default dump throws on bytes that are not valid
            // UTF-8.
            out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        }
    }
    void OptionalString(const std::optional<std::string>& text)
    {
        if (text)
            String(*text);
        else
            Null();
    }
    // A value made whole: small ones, laid out by the library and indented
    // to where they stand.
    void Value(const json& value)
    {
        BeforeValue();
        // The library lays the value out as if it stood at the left edge, so each line after the
        // first must be moved in.
        const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
        // Two spaces for each open container: inside an array that is itself inside the outer
        // object, lines are moved in by four.
        const std::string indent(2 * frames.size(), ' ');
        size_t from = 0;
        for (size_t newline = text.find('\n'); newline != std::string::npos; newline = text.find('\n', from)) {
            out.append(text, from, newline + 1 - from);
            out += indent;
            from = newline + 1;
        }
        // The rest after the last newline, or the whole text when the value fits on one line, as
        // null or an empty object does.
        out.append(text, from, std::string::npos);
    }

private:
    // One object or array that is still open. The stack of these gives the indentation, and the
    // empty flag tells whether a comma or a closing line is due.
    struct Frame {
        bool        object = false;
        bool        empty = true;
        const char* lastKey = nullptr;
    };

    void Separate()
    {
        // Starts a new member: a comma unless it is the first, then a line break and the
        // indentation. It needs an open container, so BeforeValue skips it for the outermost
        // value.
        Frame& frame = frames.back();
        if (!frame.empty)
            out += ',';
        frame.empty = false;
        out += '\n';
        out.append(2 * frames.size(), ' ');
    }
    void BeforeValue()
    {
        // There are three cases: after a key the separator is already written, inside an array it
        // is written now, and the outermost value needs none.
        if (afterKey)
            afterKey = false;
        else if (!frames.empty())
            Separate();
        // The size is tested once for each value, before it is added, so the buffer can pass the
        // limit by the length of one value or key.
        if (out.size() >= chunk)
            Flush();
    }
    void Open(char bracket, bool object)
    {
        // This must come before the push: the separator belongs to the container around the new
        // one and takes its indentation and its empty flag.
        BeforeValue();
        out += bracket;
        frames.push_back({object, true, nullptr});
    }
    void Close(char bracket)
    {
        // A container without members closes on the line it was opened, as {} or [], which is how
        // dump(2) writes it too.
        const bool empty = frames.back().empty;
        frames.pop_back();
        if (!empty) {
            out += '\n';
            // The frame is already popped, so the closing bracket lines up with the line that
            // opened the container.
            out.append(2 * frames.size(), ' ');
        }
        out += bracket;
    }

    // The buffer goes to the stream once it holds 65536 bytes.
    static constexpr size_t chunk = 1 << 16;

    std::ostream&      stream;
    std::string        out;  // what is not handed to the stream yet
    std::vector<Frame> frames;
    bool               afterKey = false;
};

void WriteBox(JsonWriter& out, const Box& box)
{
    out.BeginArray();
    for (double value : {box.xMin, box.yMin, box.xMax, box.yMax})
        out.Double(value);
    out.EndArray();
}

void WriteElement(JsonWriter& out, const Element& element)
{
    // The keys that depend on the type stand at their sorted places among the fixed ones. A new
    // key must be put where its spelling belongs, or the writer throws.
    const bool hasText = TypeHasText(element.typeID);
    const bool isLabel = element.typeID == API_LabelID;
    out.BeginObject();
    out.Key("box");
    WriteBox(out, element.box);
    out.Key("editable");
    out.Bool(element.editable);
    out.Key("id");
    out.String(element.id);
    out.Key("index");
    out.Int(element.index);
    if (isLabel) {
        out.Key("labelKind");
        out.String(FourCCText(element.labelKind));
    }
    out.Key("refusedWrites");
    out.Int(element.refusedWrites);
    if (isLabel) {
        out.Key("testField");
        out.Int(element.testField);
    }
    if (hasText) {
        out.Key("text");
        out.OptionalString(element.text);
    }
    out.Key("type");
    out.String(ElementTypeName(element.typeID));
    // Written only when true, so a reader of the file must take a missing key as false.
    if (hasText && element.unterminated) {
        out.Key("unterminated");
        out.Bool(true);
    }
    out.Key("writeBacks");
    out.Int(element.writeBacks);
    out.EndObject();
}

void WritePlan(JsonWriter& out, const std::vector<Element>& elements, const std::vector<std::string>& selection)
{
    out.BeginObject();
    out.Key("elements");
    out.BeginArray();
    for (const Element& element : elements)
        WriteElement(out, element);
    out.EndArray();
    out.Key("selection");
    out.BeginArray();
    for (const std::string& id : selection)
        out.String(id);
    out.EndArray();
    out.EndObject();
}

void WriteUndo(JsonWriter& out, const NamedChanges& undo)
{
    out.BeginArray();
    for (const NamedChange& change : undo) {
        out.BeginObject();
        out.Key("changes");
        out.BeginArray();
        for (const ElementChange& element : change.changes) {
            out.BeginObject();
            // A change with both boxes is a move and is written with its boxes; any other is
            // written as a change of text, with null for a side that has none.
            if (element.boxBefore && element.boxAfter) {
                out.Key("boxAfter");
                WriteBox(out, *element.boxAfter);
                out.Key("boxBefore");
                WriteBox(out, *element.boxBefore);
                out.Key("id");
                out.String(element.elementId);
            } else {
                out.Key("after");
                out.OptionalString(element.after);
                out.Key("before");
                out.OptionalString(element.before);
                out.Key("id");
                out.String(element.elementId);
            }
            out.EndObject();
        }
        out.EndArray();
        out.Key("title");
        out.String(change.title);
        out.EndObject();
    }
    out.EndArray();
}

void WriteCallLog(JsonWriter& out, const RunRecord& record)
{
    // The element a call was about, by its plan index; the plan's ids never change.
    const std::vector<Element>& plan = !record.planAfter.empty() ? record.planAfter : record.planBefore;
    out.BeginArray();
    for (const CallRecord& call : record.calls) {
        out.BeginObject();
        // Plan indexes count from 1, so index 3 is plan[2]. An index of 0, or one past the end of
        // the plan, leaves the "element" key out.
        if (call.elementIndex >= 1 && (size_t)call.elementIndex <= plan.size()) {
            out.Key("element");
            out.String(plan[(size_t)call.elementIndex - 1].id);
        }
        out.Key("entry");
        out.Int(call.entry);
        if (call.faulted) {
            out.Key("faulted");
            out.Bool(true);
        }
        out.Key("result");
        out.String(ErrorName(call.result));
        out.Key("step");
        out.Int(call.step);
        out.EndObject();
    }
    out.EndArray();
}

// Each item of a list, made whole by item() and written as it is made.
template <typename Item, typename Make>
void WriteList(JsonWriter& out, const std::vector<Item>& items, Make item)
{
    // An empty list still gives an array, [], so the key above it is never left without a value.
    out.BeginArray();
    for (const Item& each : items)
        out.Value(item(each));
    out.EndArray();
}

void WriteResult(std::ostream& stream, const RunRecord& record)
{
    JsonWriter out(stream);
    out.BeginObject();
    out.Key("addOn");
    out.Value({{"name", record.addOnName}, {"description", record.addOnDescription}});
    out.Key("alerts");
    WriteList(out, record.alerts, [](const dg::Alert& alert) {
        return json{{"message", alert.message}, {"buttons", alert.buttons}, {"answer", alert.answer}};
    });
    out.Key("callLog");
    WriteCallLog(out, record);
    out.Key("calls");
    // Entry numbers become text keys, which the library sorts as text: "10" stands before "9".
    json counts = json::object();
    for (const auto& [entry, count] : record.callCounts)
        counts[std::to_string(entry)] = count;
    out.Value(counts);
    out.Key("description");
    out.String(record.description);
    out.Key("expectations");
    WriteList(out, record.expectations, [](const ExpectationResult& expectation) {
        json entry = {{"where", expectation.where}, {"held", expectation.held}};
        // The step is given only when it is above 0, and the detail only for an expectation that
        // did not hold, so both keys may be missing.
        if (expectation.step > 0)
            entry["step"] = expectation.step;
        if (!expectation.held)
            entry["detail"] = expectation.detail;
        return entry;
    });
    out.Key("inputs");
    WriteList(out, record.inputs, [](const InputRequest& input) {
        const bool isLine = input.kind == InputRequest::Kind::Line;
        // Only a line request has a start point; a point request gets null there, so the key is
        // present for both kinds.
        return json{{"kind", isLine ? "line" : "point"},
                    {"prompt", input.prompt},
                    {"lineStart", isLine ? PointJson(input.lineStart) : json(nullptr)},
                    {"step", input.step}};
    });
    out.Key("leaks");
    WriteList(out, record.leaks, [](const gsroot::HandleInfo& leak) {
        return json{{"serial", leak.serial}, {"size", leak.size}, {"tag", leak.tag}};
    });
    out.Key("lifecycle");
    json lifecycle = json::object();
    // Keyed by name, so the entries come out in the order of their names, and of two results with
    // the same name the later one stays.
    for (const LifecycleResult& entry : record.lifecycle)
        lifecycle[entry.name] = LifecycleValue(entry);
    out.Value(lifecycle);
    out.Key("lines");
    WriteList(out, record.lines, [](const DrawnLine& line) {
        return json{{"from", PointJson(line.from)}, {"to", PointJson(line.to)}, {"step", line.step}};
    });
    out.Key("menus");
    WriteList(out, record.menus, [](const RegisteredMenu& menu) {
        return json{{"menuId", menu.menuId},       {"promptId", menu.promptId}, {"placement", menu.placement},
                    {"flags", menu.flags},         {"title", menu.title},       {"items", menu.items},
                    {"handlerInstalled", menu.handler != nullptr}};
    });
    out.Key("module");
    out.String(record.modulePath);
    out.Key("moduleId");
    out.Value(record.mdid ? json{{"developerId", record.mdid->first}, {"addOnId", record.mdid->second}}
                          : json(nullptr));
    out.Key("opened");
    WriteList(out, record.opens, [](const ShellOpen& open) {
        return json{{"step", open.step},
                    {"verb", open.verb ? json(*open.verb) : json(nullptr)},
                    {"file", open.file},
                    {"launched", open.launched},
                    {"outcome", open.outcome}};
    });
    out.Key("passed");
    out.Bool(record.FailedCount() == 0);
    out.Key("planAfter");
    WritePlan(out, record.planAfter, record.selectionAfter);
    out.Key("planBefore");
    WritePlan(out, record.planBefore, record.selectionBefore);
    out.Key("problems");
    WriteList(out, record.problems,
              [](const Problem& problem) { return json{{"step", problem.step}, {"text", problem.text}}; });
    out.Key("scenario");
    out.String(record.scenarioName);
    out.Key("undo");
    WriteUndo(out, record.undo);
    out.EndObject();
    // The newline below goes straight to the stream, past the writer's buffer. Without this flush
    // it would land before the text still waiting there.
    out.Flush();
    stream << '\n';
}

}  // namespace

Json NumberJson(double value)
{
    // JSON has no way to write an infinity or a NaN, and the library would write null; the text
    // keeps what the value was.
    if (!std::isfinite(value))
        return NumberText(value);
    return value;
}

std::string ResultJson(const RunRecord& record)
{
    std::ostringstream out;
    WriteResult(out, record);
    return out.str();
}

std::vector<ElementMove> MovesOf(const NamedChanges& changes)
{
    // Counted first so that the list is allocated once at its final size; the test here must stay
    // the same as the one in the second loop.
    size_t count = 0;
    for (const NamedChange& change : changes)
        for (const ElementChange& element : change.changes)
            count += element.boxBefore && element.boxAfter ? 1 : 0;
    std::vector<ElementMove> moves;
    moves.reserve(count);
    for (const NamedChange& change : changes)
        for (const ElementChange& element : change.changes)
            if (element.boxBefore && element.boxAfter)
                moves.push_back({element.elementId, *element.boxBefore, *element.boxAfter});
    return moves;
}

namespace {

// Two decimals, rounded exactly as printf's "%.2f" rounds, by the standard
// library's own formatting on every target (and many times faster than printf).
std::string Number(double value)
{
    char text[400];  // the longest double in fixed notation has 309 digits before the point
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // On failure the text is empty. A finite double cannot fail for lack of room: sign, 309
    // digits, point and two decimals make 313 characters.
    std::string number(text, written.ec == std::errc() ? (size_t)(written.ptr - text) : 0);
    // A value that rounds to zero from below would print as "-0.00"; the
    // pictures show "0.00" for it.
    if (number == "-0.00")
        return "0.00";
    return number;
}

// Where plan coordinates land in the picture: the plan's extent scaled into
// 800 x 600 with a margin, plan y upwards, picture y downwards.
struct Frame {
    // A plan of 800 x 600 at scale 1 gives a picture of 880 x 700. There the lowest plan y lands
    // at 660 and the highest at 60, which leaves the margin and the title row free above it.
    double xMin = 0, yMin = 0, scale = 1, width = 0, height = 0;
    static constexpr double margin = 40, titleRow = 20;

    double X(double x) const { return Scale(x, xMin, scale, margin); }
    double Y(double y) const { return height - Scale(y, yMin, scale, margin); }
};

// What a picture of the plan shows, by reference: the result's pictures are
// drawn from the run's record without copying its plans.
struct PlanViewRef {
    // The members refer to the caller's objects, which must all live until the drawing is done.
    const std::string&              title;
    const std::vector<Element>&     elements;
    const std::vector<std::string>& selection;
    const std::vector<DrawnLine>&   lines;
    const std::vector<ElementMove>& moves;
};

Frame FrameOf(const PlanViewRef& view)
{
    // The first box replaces the default extent instead of growing it, or a plan far from the
    // origin would be drawn with empty space out to 0. A view with nothing in it keeps 100 x 100,
    // which gives scale 6 and a picture of 680 x 700.
    bool any = false;
    double xMin = 0, yMin = 0, xMax = 100, yMax = 100;
    auto take = [&](double x0, double y0, double x1, double y1) {
        if (!any) {
            xMin = x0, yMin = y0, xMax = x1, yMax = y1;
            any = true;
            return;
        }
        xMin = std::min(xMin, x0), yMin = std::min(yMin, y0);
        xMax = std::max(xMax, x1), yMax = std::max(yMax, y1);
    };
    for (const Element& element : view.elements)
        take(element.box.xMin, element.box.yMin, element.box.xMax, element.box.yMax);
    // The old place of an element may lie outside all the present boxes, so it must widen the
    // extent to be seen.
    for (const ElementMove& move : view.moves)
        take(move.before.xMin, move.before.yMin, move.before.xMax, move.before.yMax);
    // Only the two points that define a line count here, each as a box without size; the line
    // drawn through them is cut at the picture's edge later.
    for (const DrawnLine& line : view.lines)
        for (const API_Coord3D& point : {line.from, line.to})
            take(point.x, point.y, point.x, point.y);

    Frame frame;
    // The lower bound keeps the division below from dividing by zero when everything lies on one
    // vertical or horizontal line.
    const double spanX = std::max(xMax - xMin, 1e-9), spanY = std::max(yMax - yMin, 1e-9);
    frame.xMin = xMin;
    frame.yMin = yMin;
    // The smaller factor lets both directions fit and keeps the proportions: a plan of 400 x 100
    // gets min(2, 6) = 2 and a picture of 880 x 300.
    frame.scale = std::min(800.0 / spanX, 600.0 / spanY);
    frame.width = spanX * frame.scale + 2 * Frame::margin;
    frame.height = spanY * frame.scale + 2 * Frame::margin + Frame::titleRow;
    return frame;
}

// The part inside the picture of the whole line through (x0, y0) and (x1, y1),
// picture coordinates; none when the two points coincide or the line misses.
std::optional<std::array<double, 4>> ClipLine(double x0, double y0, double x1, double y1, double width, double height)
{
    const double dx = x1 - x0, dy = y1 - y0;
    // Two equal points give no direction, so there is no line to extend; a caller must be ready
    // for no answer.
    if (std::fabs(dx) < 1e-12 && std::fabs(dy) < 1e-12)
        return std::nullopt;
    // A point of the line is (x0, y0) + t * (dx, dy), with t = 0 and t = 1 at the given points.
    // The range starts practically unbounded, not at 0 to 1, because the whole line is wanted and
    // not just the piece between them.
    double low = -1e300, high = 1e300;
    // Each edge keeps the part of the line on its inner side: p * t <= q.
    const double edges[4][2] = {{-dx, x0}, {dx, width - x0}, {-dy, y0}, {dy, height - y0}};
    for (const auto& edge : edges) {
        const double p = edge[0], q = edge[1];
        // The line runs along this edge: it is either outside for every t, which ends the search,
        // or the edge does not limit it.
        if (std::fabs(p) < 1e-12) {
            if (q < 0)
                return std::nullopt;
            continue;
        }
        // In a picture 100 wide and 100 high, the points (20, 50) and (40, 50) give dx = 20. The
        // left edge gives t = 20 / -20 = -1, the right one t = 80 / 20 = 4, and the other two do
        // not limit t. The result runs from (0, 50) to (100, 50).
        const double t = q / p;
        // With p below zero the line comes inside as t grows, so t is a lower limit; otherwise it
        // goes out, and t is an upper one.
        if (p < 0)
            low = std::max(low, t);
        else
            high = std::min(high, t);
    }
    // The line would leave past one edge before it came inside another, so it passes by a corner
    // without touching the picture.
    if (low > high)
        return std::nullopt;
    return std::array<double, 4>{x0 + low * dx, y0 + low * dy, x0 + high * dx, y0 + high * dy};
}

std::string RectAttributes(const Frame& frame, const Box& box)
{
    // An SVG rectangle is placed by its upper left corner. Since plan y points upwards, that
    // corner has the box's yMax.
    return "x=\"" + Number(frame.X(box.xMin)) + "\" y=\"" + Number(frame.Y(box.yMax)) + "\" width=\"" +
           Number((box.xMax - box.xMin) * frame.scale) + "\" height=\"" +
           Number((box.yMax - box.yMin) * frame.scale) + "\"";
}

const char* const selectionStroke = "#ff8c00";
const char* const lineStroke = "#d02020";
const char* const moveStroke = "#2a9d4a";

// Text gathered in a buffer and handed to a stream in large pieces:
// libstdc++'s stream insertion costs more than the picture's own work.
class BufferedText {
public:
    explicit BufferedText(std::ostream& stream) : stream(stream) {}
    ~BufferedText() { Flush(); }
    BufferedText(const BufferedText&) = delete;
    BufferedText& operator=(const BufferedText&) = delete;

    BufferedText& operator<<(const std::string& text)
    {
        buffer += text;
        return *this;
    }
    BufferedText& operator<<(const char* text)
    {
        buffer += text;
        return *this;
    }
    // Hands the buffer to the stream once it is large.
    void Pass()
    {
        // Only tested where a caller asks for it, after a whole element or move, so the buffer may
        // grow somewhat past 65536 bytes.
        if (buffer.size() >= (1 << 16))
            Flush();
    }
    void Flush()
    {
        stream.write(buffer.data(), (std::streamsize)buffer.size());
        buffer.clear();
    }

private:
    std::ostream& stream;
    std::string   buffer;
};

void WritePlanSvg(std::ostream& stream, const PlanViewRef& view)
{
    // Its destructor flushes on return, so the callers find the complete picture in the stream
    // once this function is back.
    BufferedText svg(stream);
    const Frame frame = FrameOf(view);
    const std::string width = Number(frame.width), height = Number(frame.height);
    // A set, because each element of the plan is looked up in it; searching the list each time
    // would be slow for large selections.
    const std::unordered_set<std::string> selected(view.selection.begin(), view.selection.end());

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\">\n";
    // The arrowhead that the move lines at the end refer to by its id; without moves nothing uses
    // it, and it is left out.
    if (!view.moves.empty())
        svg << "  <defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
               "markerWidth=\"8\" markerHeight=\"8\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" "
               "fill=\"" << moveStroke << "\"/></marker></defs>\n";
    svg << "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "  <text x=\"8\" y=\"16\" font-size=\"12\">" << XmlEscaped(view.title) << "</text>\n";

    // Where the moved elements were, under everything else.
    for (const ElementMove& move : view.moves) {
        svg << "  <rect class=\"moved-from\" data-element=\"" << XmlEscaped(move.elementId) << "\" "
            << RectAttributes(frame, move.before)
            << " fill=\"none\" stroke=\"#a0a0a0\" stroke-opacity=\"0.6\" stroke-dasharray=\"3 3\"/>\n";
        svg.Pass();
    }

    for (const Element& element : view.elements) {
        const std::string type = ElementTypeName(element.typeID);
        const bool hasText = TypeHasText(element.typeID);
        const bool isSelected = selected.count(element.id) != 0;
        const char* const stroke = hasText ? "#3060c0" : "#606060";
        const std::string rect = RectAttributes(frame, element.box);
        svg << "  <g id=\"" << XmlEscaped(element.id) << "\" class=\"" << type << (isSelected ? " selected" : "")
            << "\">\n";
        // Drawn before the element's own outline and four units wide, so that the colour shows on
        // both sides of the thinner line on top.
        if (isSelected)
            svg << "    <rect " << rect << " fill=\"none\" stroke=\"" << selectionStroke << "\" stroke-width=\"4\"/>\n";
        // Elements that hold text are left unfilled and the others are grey; a dashed outline
        // marks one that cannot be edited.
        svg << "    <rect " << rect << " fill=\"" << (hasText ? "none" : "#e8e8e8") << "\" stroke=\"" << stroke << "\""
            << (element.editable ? "" : " stroke-dasharray=\"4 2\"") << "/>\n";
        // The caption sits three units above the upper edge of the box, outside it, and leaves the
        // inside to the element's own text.
        svg << "    <text x=\"" << Number(frame.X(element.box.xMin)) << "\" y=\"" << Number(frame.Y(element.box.yMax) - 3)
            << "\" font-size=\"9\" fill=\"#909090\">" << XmlEscaped(element.id + " " + type) << "</text>\n";
        // A type that can hold text may still have none in this element; then only the box and its
        // caption are drawn.
        if (hasText && element.text)
            svg << "    <text x=\"" << Number(frame.X(element.box.xMin) + 2) << "\" y=\""
                << Number(frame.Y((element.box.yMin + element.box.yMax) / 2))
                << "\" font-size=\"12\" dominant-baseline=\"middle\">" << XmlEscaped(*element.text) << "</text>\n";
        if (element.typeID == API_LabelID) {
            // The leader: from the label's lower left corner down and left to what it labels.
            const double x0 = frame.X(element.box.xMin), y0 = frame.Y(element.box.yMin);
            // Picture y grows downwards, so adding 20 goes down. The offset is in picture units
            // and stays the same at any scale.
            svg << "    <polyline points=\"" << Number(x0) << "," << Number(y0) << " " << Number(x0 - 20) << ","
                << Number(y0 + 20) << "\" fill=\"none\" stroke=\"" << stroke << "\"/>\n";
            svg << "    <circle cx=\"" << Number(x0 - 20) << "\" cy=\"" << Number(y0 + 20) << "\" r=\"2\" fill=\""
                << stroke << "\"/>\n";
        }
        svg << "  </g>\n";
        svg.Pass();
    }

    // Each align line across the whole picture, its two points marked.
    for (const DrawnLine& line : view.lines) {
        const double x0 = frame.X(line.from.x), y0 = frame.Y(line.from.y);
        const double x1 = frame.X(line.to.x), y1 = frame.Y(line.to.y);
        svg << "  <g class=\"align-line\">\n";
        // When the two points coincide there is no line to draw, but the circles below still show
        // where they are.
        if (std::optional<std::array<double, 4>> across = ClipLine(x0, y0, x1, y1, frame.width, frame.height))
            svg << "    <line x1=\"" << Number((*across)[0]) << "\" y1=\"" << Number((*across)[1]) << "\" x2=\""
                << Number((*across)[2]) << "\" y2=\"" << Number((*across)[3]) << "\" stroke=\"" << lineStroke
                << "\" stroke-width=\"1.5\" stroke-dasharray=\"10 5\"/>\n";
        for (const auto& [x, y] : {std::pair<double, double>{x0, y0}, {x1, y1}})
            svg << "    <circle cx=\"" << Number(x) << "\" cy=\"" << Number(y) << "\" r=\"3.5\" fill=\"none\" stroke=\""
                << lineStroke << "\" stroke-width=\"1.5\"/>\n";
        svg << "  </g>\n";
    }

    // Each move from the old box's centre to the new one's.
    for (const ElementMove& move : view.moves) {
        // These are plan coordinates averaged first and mapped after; the arrow starts at the
        // centre of the dashed old box drawn earlier.
        const double x0 = frame.X((move.before.xMin + move.before.xMax) / 2);
        const double y0 = frame.Y((move.before.yMin + move.before.yMax) / 2);
        const double x1 = frame.X((move.after.xMin + move.after.xMax) / 2);
        const double y1 = frame.Y((move.after.yMin + move.after.yMax) / 2);
        svg << "  <line class=\"move\" data-element=\"" << XmlEscaped(move.elementId) << "\" x1=\"" << Number(x0)
            << "\" y1=\"" << Number(y0) << "\" x2=\"" << Number(x1) << "\" y2=\"" << Number(y1) << "\" stroke=\""
            << moveStroke << "\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";
        svg.Pass();
    }
    svg << "</svg>\n";
}

}  // namespace

PlanFrame PlanFrameOf(const PlanView& view)
{
    // The same computation as for the SVG, so a caller can find where a plan point lands in that
    // picture.
    const Frame frame = FrameOf({view.title, view.elements, view.selection, view.lines, view.moves});
    return {frame.xMin, frame.yMin, frame.scale, Frame::margin, frame.width, frame.height};
}

namespace {

// The form of callback the PNG writer asks for: context is the string to fill. Appending works
// however many pieces the data comes in.
void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

}  // namespace

std::string PngBytes(const dg::Image& image)
{
    std::string png;
    // Four bytes a pixel and rows without padding, so rgba must hold width * height * 4 bytes. An
    // image without area, or a failed encoding, gives an empty string.
    if (image.width <= 0 || image.height <= 0 ||
        !stbi_write_png_to_func(AppendBytes, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return std::string();
    return png;
}

std::string PlanSvg(const PlanView& view)
{
    std::ostringstream svg;
    WritePlanSvg(svg, {view.title, view.elements, view.selection, view.lines, view.moves});
    return svg.str();
}

void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);
    std::error_code error;
    // A bare file name has no folder to create. A folder that exists already is no error for
    // create_directories.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    if (error)
        throw std::runtime_error(target.parent_path().u8string() + ": cannot create the folder: " + error.message());
    fs::path temporary = target;
    // The temporary file lies beside its target, so the rename stays within one file system, and
    // the process id keeps two processes that write the same target apart.
    temporary += ".tmp-" + std::to_string((long)getpid());
    {
        // A large buffer: a whole floor's result is written in a few hundred
        // writes, not in millions of small ones.
        std::vector<char> buffer(1 << 20);
        std::ofstream file;
        // The buffer must be set before the file is opened, since libstdc++ ignores it afterwards.
        // It is also declared before the stream, so it is still there when the stream is
        // destroyed.
        file.rdbuf()->pubsetbuf(buffer.data(), (std::streamsize)buffer.size());
        file.open(temporary, std::ios::binary | std::ios::trunc);
        // When the file could not be opened, the stream stays in its failed state, and the test
        // after the close reports it.
        if (file)
            write(file);
        // Closing writes out the last of the buffer, and a full disk may show only then, so the
        // stream is tested after it and not before.
        file.close();
        if (!file) {
            fs::remove(temporary, error);
            throw std::runtime_error(path + ": cannot be written");
        }
    }
    // Up to this point an existing target is untouched; a failure above leaves the earlier file as
    // it was.
    fs::rename(temporary, target, error);
    if (error) {
        // The clean-up gets an error code of its own, because the message below still needs the
        // reason the rename failed.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error(path + ": cannot be written: " + error.message());
    }
}

void WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    // The bytes are captured by reference, which is enough because the function is called before
    // this one returns.
    WriteFileAtomically(path, [&bytes](std::ostream& file) { file.write(bytes.data(), (std::streamsize)bytes.size()); });
}

namespace {

// The fixed files of the out folder, which no picture may replace.
const char* const fixedOutputs[] = {"result.json", "plan-before.svg", "plan-after.svg"};

// A picture's file name is a plain name in the out folder: never a path, never
// one of the fixed files, never given twice. Throws std::runtime_error.
void CheckPictureNames(const std::vector<Picture>& pictures)
{
    // Starting the list with the fixed names lets one search catch both a clash with them and a
    // name given twice.
    std::vector<std::string> seen(std::begin(fixedOutputs), std::end(fixedOutputs));
    for (const Picture& picture : pictures) {
        const std::string& name = picture.fileName;
        const bool plain = !name.empty() && name != "." && name != ".." &&
                           std::none_of(name.begin(), name.end(), [](char c) {
                               // The cast matters: where char is signed, the bytes of a UTF-8
                               // letter such as é are negative, would count as below 0x20, and the
                               // name would be refused.
                               return c == '/' || c == '\\' || c == ':' || (unsigned char)c < 0x20;
                           });
        if (!plain)
            throw std::runtime_error("picture file name " + Quoted(name) + " is not a plain file name");
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw std::runtime_error("picture file name " + Quoted(name) + " is taken by another output");
        seen.push_back(name);
    }
}

}  // namespace

void WriteResults(const RunRecord& record, const std::string& folder)
{
    namespace fs = std::filesystem;
    // Done before anything is written, so a bad picture name throws while the folder is still as
    // it was.
    CheckPictureNames(record.pictures);
    const fs::path base = fs::u8path(folder);
    WriteFileAtomically((base / "result.json").u8string(), [&](std::ostream& out) { WriteResult(out, record); });
    // The picture of the plan before shows neither align lines nor moves; the view holds
    // references, so the empty lists need to be objects that outlive it.
    const std::vector<DrawnLine> noLines;
    const std::vector<ElementMove> noMoves;
    const std::string beforeTitle = "scenario " + record.scenarioName + ": plan before";
    WriteFileAtomically((base / "plan-before.svg").u8string(), [&](std::ostream& out) {
        WritePlanSvg(out, {beforeTitle, record.planBefore, record.selectionBefore, noLines, noMoves});
    });
    const std::string afterTitle = "scenario " + record.scenarioName + ": plan after";
    // Made once here, because the view only refers to the list while the picture is written.
    const std::vector<ElementMove> moves = MovesOf(record.undo);
    WriteFileAtomically((base / "plan-after.svg").u8string(), [&](std::ostream& out) {
        WritePlanSvg(out, {afterTitle, record.planAfter, record.selectionAfter, record.lines, moves});
    });
    // Pictures come as finished bytes and are written as they are. They go last, so an error on
    // one leaves the result and both plan drawings in place.
    for (const Picture& picture : record.pictures)
        WriteFileAtomically((base / fs::u8path(picture.fileName)).u8string(), picture.bytes);
}

}  // namespace host
