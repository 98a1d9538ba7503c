#include "calls/CallsComparison.h"

#include "calls/CallText.h"
#include "util/Text.h"

#include <stdexcept>
#include <vector>

namespace host {
namespace calls {

namespace {

// The call log's lines, checked: an array of texts.
std::vector<std::string> Lines(const Json& log, const std::string& name)
{
    if (!log.is_object() || !log.contains("calls") || !log["calls"].is_array())
        throw std::runtime_error(name + ": no \"hostCalls\" with its \"calls\" (was it run with --calls?)");
    std::vector<std::string> lines;
    for (const Json& line : log["calls"]) {
        // All lines before this one were stored, so lines.size() is its index: a bad third line is
        // reported as /hostCalls/calls/2.
        if (!line.is_string())
            throw std::runtime_error(name + ": /hostCalls/calls/" + std::to_string(lines.size()) + " is not a text");
        lines.push_back(line.get<std::string>());
    }
    return lines;
}

// A compact line's arguments and answer, each a piece: the text between
// the entry and " = " cut at the commas outside braces and brackets, then
// the answer.
std::vector<std::string> Pieces(const std::string& line)
{
    // For "3 156 a=1, b={x=1, y=2} = NoError" the pieces are "a=1", "b={x=1, y=2}" and "=
    // NoError". Step and entry are left out, and handles made stay in the answer's piece.
    std::vector<std::string> pieces;
    size_t start = line.find(' ');
    // A line without a second space starts at its own end and gives a single empty piece.
    start = start == std::string::npos ? line.size() : line.find(' ', start + 1);
    start = start == std::string::npos ? line.size() : start + 1;
    int depth = 0;
    bool quoted = false;
    size_t from = start;
    for (size_t i = start; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // text; commas and brackets inside quotes are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '{' || c == '[' || c == '(')
            ++depth;
        else if (c == '}' || c == ']' || c == ')')
            --depth;
        else if (depth == 0 && (line.compare(i, 2, ", ") == 0 || line.compare(i, 3, " = ") == 0)) {
            pieces.push_back(line.substr(from, i - from));
            // A comma is dropped with its space, but for " = " only the space goes, so the answer
            // keeps its "= ".
            from = i + (line[i] == ',' ? 2 : 1);
        }
    }
    pieces.push_back(line.substr(from));
    return pieces;
}

std::string HowTheyDiffer(const std::string& a, const std::string& b)
{
    const std::vector<std::string> pa = Pieces(a), pb = Pieces(b);
    // Takes step and entry together, such as "3 156", so the same entry in another step is another
    // call. With no space at all, npos + 1 wraps to 0 and the whole line is taken.
    const std::string entryA = a.substr(0, a.find(' ', a.find(' ') + 1));
    const std::string entryB = b.substr(0, b.find(' ', b.find(' ') + 1));
    if (entryA != entryB)
        return "another call";
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        if (pa[i] != pb[i]) {
            const auto shown = QuotedDifference(pa[i], pb[i], SentenceSize);
            return shown.first + " against " + shown.second;
        }
    // Reached when all pieces both lines have are equal, so one line goes on longer than the
    // other.
    return "a different number of arguments";
}

}  // namespace

std::string CallsDifference(const Json& a, const Json& b, const std::string& aName, const std::string& bName)
{
    const std::vector<std::string> la = Lines(a, aName), lb = Lines(b, bName);
    // Runs to the longer log's end, so a log that merely stops early is reported at its first
    // absent call: with 5 calls against 3 equal ones, call 4.
    for (size_t i = 0; i < la.size() || i < lb.size(); ++i) {
        const std::string number = "call " + std::to_string(i + 1);
        if (i >= la.size())
            return number + " is in " + bName + " only (" + aName + " has " + std::to_string(la.size()) +
                   " calls):\n  " + bName + ": " + ReadableFromCompact(lb[i]) + "\n";
        if (i >= lb.size())
            return number + " is in " + aName + " only (" + bName + " has " + std::to_string(lb.size()) +
                   " calls):\n  " + aName + ": " + ReadableFromCompact(la[i]) + "\n";
        if (la[i] != lb[i])
            return number + " differs: " + HowTheyDiffer(la[i], lb[i]) + "\n  " + aName + ": " +
                   ReadableFromCompact(la[i]) + "\n  " + bName + ": " + ReadableFromCompact(lb[i]) + "\n";
    }
    return std::string();
}

}  // namespace calls
}  // namespace host
