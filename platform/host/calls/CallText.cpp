/*
 * Turns taped calls into text and JSON. A call is decoded into its arguments, answer and made
 * handles, and these parts are laid out as a compact line, a readable line or both.
 * WriteCallsSummary can collect the compact lines while it prints the readable ones, and
 * WriteCallsJson then writes them without decoding again. ReadableFromCompact has no tape and
 * works by splitting the line, so a change to either layout has to be made there too.
 */
#include "calls/CallText.h"

#include "calls/CallDecode.h"

#include "HostTable.h"

#include <sstream>
#include <vector>

namespace host {
namespace calls {

namespace {

// " new h1(32) h2(8)": the handles the host made in an entry call, with their sizes.
void AppendMade(std::string& line, const CallTape& tape, const TapeCall& call);

}  // namespace
std::string StepPlace(int step)
{
    // Steps count from 1 but the pointer counts from 0: step 3 gives "/steps/2". A negative step
    // is the shut-down.
    return step > 0 ? "/steps/" + std::to_string(step - 1) : step == 0 ? "start-up" : "shut-down";
}

namespace {

// A call's two lines from its parts, decoded once: its arguments, its answer
// and the handles it made (" new ...").
struct CallParts {
    std::string arguments, answer, made;
    void Read(const CallTape& tape, const TapeCall& call)
    {
        // Cleared first because WriteCallsSummary reads call after call into the same parts.
        arguments.clear();
        answer.clear();
        made.clear();
        AppendArguments(arguments, tape, call);
        // FreeHandle is left without an answer, so neither line gets an " = " for it.
        if (call.entry >= 0 || call.entry == GSRootAllocate)
            answer = ResultText(call);
        AppendMade(made, tape, call);
    }
};

void ComposeCompact(std::string& line, const TapeCall& call, const CallParts& parts)
{
    AppendNumber(line, (Int32)call.step);
    line += ' ';
    if (call.entry < 0)
        line.append(GSRootName(call.entry)).append(" ").append(parts.arguments);
    else
        AppendNumber(line, (Int32)call.entry);
    // The space goes in only with arguments, so an entry without them reads "3 56 = NoError", a
    // form ReadableFromCompact tests for.
    if (call.entry >= 0 && !parts.arguments.empty())
        line.append(" ").append(parts.arguments);
    if (!parts.answer.empty())
        line.append(" = ").append(parts.answer);
    line += parts.made;
}

void ComposeReadable(std::string& line, const TapeCall& call, const CallParts& parts)
{
    // Has to give the same text as StepPlace, which ReadableFromCompact uses for the same lines.
    if (call.step > 0) {
        line += "/steps/";
        AppendNumber(line, (Int32)(call.step - 1));
    } else {
        line += call.step == 0 ? "start-up" : "shut-down";
    }
    line += ' ';
    if (call.entry < 0) {
        line.append("GSRoot ").append(GSRootName(call.entry));
    } else {
        const char* name = api::EntryName(call.entry);
        AppendNumber(line, (Int32)call.entry);
        // An entry number without a name is still written, followed by the word "entry" in place
        // of the name.
        line.append(" ").append(name != nullptr ? name : "entry");
    }
    line.append("(").append(parts.arguments).append(")");
    if (!parts.answer.empty())
        line.append(" = ").append(parts.answer);
    line += parts.made;
}

}  // namespace

// Both lines come from one decoding. They are appended without a newline, which is left to the
// caller.
void AppendLines(std::string& compact, std::string& readable, const CallTape& tape, const TapeCall& call)
{
    CallParts parts;
    parts.Read(tape, call);
    ComposeCompact(compact, call, parts);
    ComposeReadable(readable, call, parts);
}

void AppendCompact(std::string& line, const CallTape& tape, const TapeCall& call)
{
    CallParts parts;
    parts.Read(tape, call);
    ComposeCompact(line, call, parts);
}

void AppendReadable(std::string& line, const CallTape& tape, const TapeCall& call)
{
    CallParts parts;
    parts.Read(tape, call);
    ComposeReadable(line, call, parts);
}

namespace {

// Picks the call's own handles out of its range: if it made h1 and h3 and a nested call made h2,
// only h1 and h3 are listed. The range is set for host allocations alone, so an AllocateHandle
// line gets no " new".
void AppendMade(std::string& line, const CallTape& tape, const TapeCall& call)
{
    if (call.firstMade != 0) {
        // Those between the first and the last that a call inside this one made are not its own.
        line += " new";
        for (UInt32 n = call.firstMade; n <= call.lastMade; ++n) {
            const TapeHandle& handle = tape.Handles()[n - 1];
            // Compares addresses, so call has to be the tape's own element: for a copy, or for a
            // call already handed over, no handle would match.
            if (handle.madeBy == 0 || tape.CallNumbered(handle.madeBy) != &call)
                continue;
            line += " h";
            AppendNumber(line, n);
            line += '(';
            AppendNumber(line, (Int32)handle.size);
            line += ')';
        }
    }
}

}  // namespace

std::string CompactCall(const CallTape& tape, const TapeCall& call)
{
    std::string line;
    AppendCompact(line, tape, call);
    return line;
}

std::string ReadableCall(const CallTape& tape, const TapeCall& call)
{
    std::string line;
    AppendReadable(line, tape, call);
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
    // getline leaves the space that followed the entry; dropping it lets the tests below look for
    // "= " at the very start.
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    int stepNumber = 0, entryNumber = 0;
    try {
        // stoi throws when there is no number or it is out of range; such a line is of another
        // form and goes back unchanged.
        stepNumber = std::stoi(step);
    } catch (...) {
        return compact;
    }
    std::string place = StepPlace(stepNumber) + " ";
    // Tested before the entry is read as a number, since these names would fail there and the line
    // would come back as it was. FreeHandle has no " = ", so its whole rest lands in the
    // parentheses.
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

// number has to be that of a known handle, from 1 up; 0 and NotAHandle have no entry in Handles().
// The maker is read from the handle itself, so this works after its call was handed over.
std::string HandleSourceText(const CallTape& tape, UInt32 number)
{
    const TapeHandle& handle = tape.Handles()[number - 1];
    std::string text = "h" + std::to_string(number) + ", " + std::to_string(handle.size) + " bytes, made by ";
    if (handle.madeBy == 0)
        return text + "the host";
    text += StepPlace(handle.makerStep) + " ";
    if (handle.makerEntry == GSRootAllocate)
        return text + "GSRoot AllocateHandle (the module's own)";
    const char* name = api::EntryName(handle.makerEntry);
    return text + std::to_string(handle.makerEntry) + " " + (name != nullptr ? name : "entry");
}

// Covers the calls the tape still keeps, and so does the count in the heading; with a sink, those
// handed over are not among them. The handles are complete in either case.
void WriteCallsSummary(std::ostream& out, const CallTape& tape, std::string* compact)
{
    std::string lines;
    lines.reserve(1 << 16);
    lines += "host calls (" + std::to_string(tape.Calls().size()) + "):\n";
    CallParts parts;
    for (const TapeCall& call : tape.Calls()) {
        parts.Read(tape, call);
        lines += "  ";
        ComposeReadable(lines, call, parts);
        lines += '\n';
        if (compact != nullptr) {
            ComposeCompact(*compact, call, parts);
            *compact += '\n';
        }
        // Written out in pieces of about 1 MiB, so the buffer doesn't grow with the length of the
        // log.
        if (lines.size() > (1 << 20)) {
            out << lines;
            lines.clear();
        }
    }
    std::vector<UInt32> alive;
    // Positions count from 0 and handle numbers from 1, hence the + 1 when one is kept.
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

void WriteCallsJson(JsonWriter& out, const CallTape& tape, const std::string* compact)
{
    out.BeginObject();
    out.Key("calls");
    out.BeginArray();
    std::string line;
    // An empty compact text falls back to decoding the tape, which gives the same empty array when
    // there are no calls.
    if (compact != nullptr && !compact->empty()) {
        for (size_t from = 0; from < compact->size();) {
            // Every line, the last one included, has to end in a newline, as WriteCallsSummary
            // writes them: the loop moves on from the newline it finds.
            const size_t end = compact->find('\n', from);
            line.assign(*compact, from, end - from);
            out.String(line);
            from = end + 1;
        }
    } else {
        for (const TapeCall& call : tape.Calls()) {
            line.clear();
            AppendCompact(line, tape, call);
            out.String(line);
        }
    }
    out.EndArray();
    out.EndObject();
}

Json CallsJson(const CallTape& tape)
{
    Json calls = Json::array();
    // Iterates by reference, which ReadableCall needs to recognise the handles the call made.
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
    // Freed handles are listed as well; a freedBy of 0 marks those still alive.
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
