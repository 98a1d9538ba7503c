#include "calls/CallText.h"

#include "ErrorCodes.h"
#include "HostTable.h"
#include "HostJson.h"
#include "NumberText.h"
#include "Plan.h"
#include "Text.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace host {
namespace calls {

namespace {

// Reads the tape's bytes back in the order CallTape wrote them.
struct Reader {
    const std::string& bytes;
    size_t             at;

    template <typename T>
    T Get()
    {
        T value{};
        if (at + sizeof value <= bytes.size())
            std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string Text()
    {
        const UInt16 mark = Get<UInt16>();
        const size_t length = mark & 0x7FFF;
        std::string text = at + length <= bytes.size() ? bytes.substr(at, length) : std::string();
        at += length;
        std::string shown = Quoted(text);
        if (mark & 0x8000)
            shown += "...";
        return shown;
    }
};

std::string HandleText(UInt32 number)
{
    if (number == 0)
        return "null";
    if (number == NotAHandle)
        return "not-a-handle";
    return "h" + std::to_string(number);
}

// "h1-h4,h6": numbers in order, each run of consecutive ones as a range.
std::string HandleSetText(const std::vector<UInt32>& numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1 && numbers[j] != NotAHandle)
            ++j;
        if (!text.empty())
            text += ',';
        text += HandleText(numbers[i]);
        if (j > i)
            text += "-" + HandleText(numbers[j]);
        i = j + 1;
    }
    return text;
}

std::string CodeText(Int32 code)
{
    return "'" + Escaped(FourCCText(code)) + "'";
}

std::string EntryKindText(Int32 kind)
{
    std::optional<Int32> type = TypeOfEntryKind(kind);
    return type ? ElementTypeName(*type) : "kind " + std::to_string(kind);
}

std::string ValueText(FieldKind kind, UInt32 value)
{
    switch (kind) {
    case FieldKind::ElemType:
        return ElementTypeName((Int32)value);
    case FieldKind::EntryKind:
        return EntryKindText((Int32)value);
    case FieldKind::FourCC:
        return CodeText((Int32)value);
    case FieldKind::Handle:
    case FieldKind::HandleSet:
        return HandleText(value);
    case FieldKind::Callback:
        return value != 0 ? "set" : "null";
    default:
        return std::to_string((Int32)value);
    }
}

// The fields of form, read from the tape; only those of role part are shown.
std::string FieldsText(Reader& in, const RecordForm& form, unsigned part)
{
    std::string text = "{";
    std::vector<UInt32> set;
    Int32 type = 0;
    bool first = true;
    for (size_t i = 0; i < form.count; ++i) {
        const Field& field = form.fields[i];
        std::string value;
        switch (field.kind) {
        case FieldKind::Int16:
            value = std::to_string(in.Get<Int16>());
            break;
        case FieldKind::UInt8:
            value = std::to_string(in.Get<UInt8>());
            break;
        case FieldKind::Double:
            value = NumberText(in.Get<double>());
            break;
        case FieldKind::Point: {
            API_Coord3D point;
            point.x = in.Get<double>();
            point.y = in.Get<double>();
            point.z = in.Get<double>();
            value = PointText(point);
            break;
        }
        case FieldKind::Chars:
            value = in.Text();
            break;
        case FieldKind::HandleSet:
            if (const UInt32 number = in.Get<UInt32>(); number != 0 && ((unsigned)field.role & part) != 0)
                set.push_back(number);
            continue;
        case FieldKind::TextHandle: {
            const UInt32 number = in.Get<UInt32>();
            in.Get<UInt32>();  // the block's size
            value = HandleText(number);
            const std::string quoted = in.Text();
            if (number != 0 && number != NotAHandle)
                value += " " + quoted;
            break;
        }
        default: {
            const UInt32 raw = in.Get<UInt32>();
            if (i == 0)
                type = (Int32)raw;
            value = ValueText(field.kind, raw);
            break;
        }
        }
        if (((unsigned)field.role & part) == 0 || (field.onlyForType != 0 && field.onlyForType != type))
            continue;
        if (!first)
            text += ", ";
        first = false;
        text.append(field.name).append("=").append(value);
    }
    if (!set.empty())
        text.append(first ? "" : ", ").append("others=").append(HandleSetText(set));
    return text + "}";
}

// A record of one field (a value passed by address) shows that value alone.
std::string RecordValue(Reader& in, const RecordForm& form, unsigned part)
{
    if (in.Get<UInt8>() == 0)
        return "null";
    std::string text = FieldsText(in, form, part);
    if (form.count == 1 && text.size() > 2) {
        const size_t equals = text.find('=');
        return equals != std::string::npos ? text.substr(equals + 1, text.size() - equals - 2) : text;
    }
    return text;
}

std::string NeigsText(Reader& in, UInt32 more)
{
    const UInt16 kept = in.Get<UInt16>();
    std::string text = "[";
    for (UInt16 i = 0; i < kept; ++i) {
        const Int32 kind = in.Get<Int32>();
        const Int32 index = in.Get<Int32>();
        text += (i > 0 ? ", {neigKind=" : "{neigKind=") + EntryKindText(kind) + ", elemIndex=" + std::to_string(index) +
                "}";
    }
    if (more > kept)
        text += (kept > 0 ? ", +" : "+") + std::to_string(more - kept);
    return text + "]";
}

// One argument's part (In: as given, Out: as it came back).
std::string ArgumentPart(Reader& in, const ArgSpec& spec, unsigned part, const std::vector<UInt32>& values)
{
    switch (spec.kind) {
    case ArgKind::Value: {
        const UInt32 value = in.Get<UInt32>();
        return ValueText(spec.valueKind, value);
    }
    case ArgKind::Text:
        return in.Get<UInt8>() != 0 ? in.Text() : "null";
    case ArgKind::Record:
        return RecordValue(in, *spec.form, spec.way == ArgWay::InOut ? part : (unsigned)FieldRole::InOut);
    case ArgKind::InputRecord: {
        const bool line = !values.empty() && (Int32)values.back() == APIIo_GetLineID;
        return RecordValue(in, line ? *spec.lineForm : *spec.form, part);
    }
    case ArgKind::NeigList: {
        const UInt32 number = in.Get<UInt32>();
        const std::string neigs = NeigsText(in, 0);
        return number == 0 || number == NotAHandle ? HandleText(number) : neigs;
    }
    case ArgKind::HandleOut: {
        if (in.Get<UInt8>() == 0)
            return "null";
        const UInt32 number = in.Get<UInt32>();
        const UInt32 held = in.Get<UInt32>();
        const std::string neigs = NeigsText(in, held);
        return number == 0 || number == NotAHandle ? HandleText(number) : HandleText(number) + " " + neigs;
    }
    case ArgKind::Token:
        break;
    }
    return std::string();
}

std::string ResultText(const TapeCall& call)
{
    if (call.entry == GSRootAllocate)
        return HandleText((UInt32)call.result);
    if (!call.returned)
        return "(did not return)";
    return ErrorName(call.result);
}

const char* GSRootName(int entry)
{
    return entry == GSRootAllocate ? "AllocateHandle" : "FreeHandle";
}

}  // namespace

std::string StepPlace(int step)
{
    return step > 0 ? "/steps/" + std::to_string(step - 1) : step == 0 ? "start-up" : "shut-down";
}

std::string ArgumentsText(const CallTape& tape, const TapeCall& call)
{
    if (call.entry == GSRootAllocate)
        return "size=" + std::to_string(call.size);
    if (call.entry == GSRootFree)
        return HandleText((UInt32)call.result);
    const EntryForm* form = FormOfEntry(call.entry);
    if (form == nullptr)
        return std::string();
    // The values before each argument, in order: an argument may read one
    // given before it (entry 72's code). Out parts follow all In parts.
    Reader in{tape.Bytes(), call.inAt};
    Reader out{tape.Bytes(), call.outAt};
    std::vector<UInt32> values;
    std::string text;
    for (int i = 0; i < form->count; ++i) {
        const ArgSpec& spec = form->args[i];
        if (spec.kind == ArgKind::Token)
            continue;
        const unsigned way = (unsigned)spec.way;
        std::string shown;
        if (way & (unsigned)ArgWay::In) {
            const size_t before = in.at;
            shown = ArgumentPart(in, spec, (unsigned)FieldRole::In, values);
            if (spec.kind == ArgKind::Value) {
                UInt32 raw = 0;
                std::memcpy(&raw, tape.Bytes().data() + before, sizeof raw);
                values.push_back(raw);
            }
        }
        if (way & (unsigned)ArgWay::Out) {
            if (!call.returned)
                continue;
            const std::string after = ArgumentPart(out, spec, (unsigned)FieldRole::Out, values);
            shown = shown.empty() ? after : after == "null" ? shown : shown + " -> " + after;
        }
        if (spec.kind != ArgKind::Value)
            values.push_back(0);
        if (!text.empty())
            text += ", ";
        text.append(spec.name).append("=").append(shown);
    }
    return text;
}

std::string CompactCall(const CallTape& tape, const TapeCall& call)
{
    std::string line = std::to_string(call.step) + " ";
    if (call.entry < 0) {
        line.append(GSRootName(call.entry)).append(" ").append(ArgumentsText(tape, call));
        if (call.entry == GSRootAllocate)
            line.append(" = ").append(ResultText(call));
        return line;
    }
    const std::string arguments = ArgumentsText(tape, call);
    line.append(std::to_string(call.entry)).append(arguments.empty() ? "" : " ").append(arguments);
    return line.append(" = ").append(ResultText(call));
}

std::string ReadableCall(const CallTape& tape, const TapeCall& call)
{
    std::string line = StepPlace(call.step) + " ";
    if (call.entry < 0) {
        line.append("GSRoot ").append(GSRootName(call.entry)).append("(").append(ArgumentsText(tape, call)).append(")");
        if (call.entry == GSRootAllocate)
            line.append(" = ").append(ResultText(call));
        return line;
    }
    const char* name = api::EntryName(call.entry);
    line.append(std::to_string(call.entry)).append(" ").append(name != nullptr ? name : "entry");
    line.append("(").append(ArgumentsText(tape, call)).append(") = ").append(ResultText(call));
    if (call.firstMade != 0) {
        // Those between the first and the last that a call inside this one made are not its own.
        std::string made;
        for (UInt32 n = call.firstMade; n <= call.lastMade; ++n) {
            const TapeHandle& handle = tape.Handles()[n - 1];
            if (handle.madeBy == 0 || &tape.Calls()[handle.madeBy - 1] != &call)
                continue;
            made += " h" + std::to_string(n) + "(" + std::to_string(handle.size) + ")";
        }
        line += " new" + made;
    }
    return line;
}

std::string ReadableFromCompact(const std::string& compact)
{
    std::istringstream in(compact);
    std::string step, entry;
    if (!(in >> step >> entry))
        return compact;
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    int stepNumber = 0, entryNumber = 0;
    try {
        stepNumber = std::stoi(step);
    } catch (...) {
        return compact;
    }
    std::string place = StepPlace(stepNumber) + " ";
    if (entry == "AllocateHandle" || entry == "FreeHandle") {
        const size_t equals = rest.find(" = ");
        return place + "GSRoot " + entry + "(" + rest.substr(0, equals) + ")" +
               (equals != std::string::npos ? rest.substr(equals) : "");
    }
    try {
        entryNumber = std::stoi(entry);
    } catch (...) {
        return compact;
    }
    const char* name = api::EntryName(entryNumber);
    // No arguments: "3 56 = NoError".
    const size_t equals = rest.compare(0, 2, "= ") == 0 ? std::string::npos : rest.rfind(" = ");
    const std::string arguments = rest.compare(0, 2, "= ") == 0 ? std::string() : rest.substr(0, equals);
    const std::string answer = rest.compare(0, 2, "= ") == 0 ? " " + rest : equals != std::string::npos ? rest.substr(equals) : "";
    return place + entry + " " + (name != nullptr ? name : "entry") + "(" + arguments + ")" + answer;
}

std::string RecordText(CallTape& tape, const RecordForm& form, const void* address)
{
    const UInt32 at = tape.CopyRecord(form, address);
    Reader in{tape.Bytes(), at};
    return RecordValue(in, form, (unsigned)FieldRole::InOut);
}

std::string HandleSourceText(const CallTape& tape, UInt32 number)
{
    const TapeHandle& handle = tape.Handles()[number - 1];
    std::string text = "h" + std::to_string(number) + ", " + std::to_string(handle.size) + " bytes, made by ";
    if (handle.madeBy == 0)
        return text + "the host";
    const TapeCall& call = tape.Calls()[handle.madeBy - 1];
    text += StepPlace(call.step) + " ";
    if (call.entry == GSRootAllocate)
        return text + "GSRoot AllocateHandle (the module's own)";
    const char* name = api::EntryName(call.entry);
    return text + std::to_string(call.entry) + " " + (name != nullptr ? name : "entry");
}

void WriteCallsSummary(std::ostream& out, const CallTape& tape)
{
    std::string lines;
    lines.reserve(1 << 16);
    lines += "host calls (" + std::to_string(tape.Calls().size()) + "):\n";
    for (const TapeCall& call : tape.Calls()) {
        lines.append("  ").append(ReadableCall(tape, call)).append("\n");
        if (lines.size() > (1 << 20)) {
            out << lines;
            lines.clear();
        }
    }
    std::vector<UInt32> alive;
    for (size_t n = 0; n < tape.Handles().size(); ++n)
        if (tape.Handles()[n].freedBy == 0)
            alive.push_back((UInt32)n + 1);
    if (!alive.empty()) {
        lines += "handles alive at the end (" + std::to_string(alive.size()) + "):\n";
        for (UInt32 number : alive)
            lines.append("  ").append(HandleSourceText(tape, number)).append("\n");
    }
    out << lines;
}

void WriteCallsJson(JsonWriter& out, const CallTape& tape)
{
    out.BeginObject();
    out.Key("calls");
    out.BeginArray();
    for (const TapeCall& call : tape.Calls())
        out.String(CompactCall(tape, call));
    out.EndArray();
    out.Key("handles");
    out.BeginArray();
    for (const TapeHandle& handle : tape.Handles())
        out.Value(Json::array({handle.size, handle.madeBy, handle.freedBy}));
    out.EndArray();
    out.EndObject();
}

Json CallsJson(const CallTape& tape)
{
    Json calls = Json::array();
    for (const TapeCall& call : tape.Calls()) {
        const char* name = call.entry >= 0 ? api::EntryName(call.entry) : GSRootName(call.entry);
        calls.push_back({{"step", call.step},
                         {"entry", call.entry >= 0 ? Json(call.entry) : Json(GSRootName(call.entry))},
                         {"name", name != nullptr ? name : "entry"},
                         {"arguments", ArgumentsText(tape, call)},
                         {"result", call.entry == GSRootFree ? Json(nullptr) : Json(ResultText(call))},
                         {"line", ReadableCall(tape, call)}});
    }
    Json handles = Json::array();
    for (UInt32 n = 1; n <= tape.Handles().size(); ++n) {
        const TapeHandle& handle = tape.Handles()[n - 1];
        handles.push_back({{"handle", n},
                           {"size", handle.size},
                           {"madeBy", handle.madeBy},
                           {"freedBy", handle.freedBy},
                           {"source", HandleSourceText(tape, n)}});
    }
    return {{"calls", calls}, {"handles", handles}};
}

}  // namespace calls
}  // namespace host
