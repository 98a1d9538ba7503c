/*
 * Splits the text of a drawing into groups in one forward pass and reads the values those groups
 * point at. ReadGroups records an offset and a code for each pair of lines and stops at the first
 * fault by throwing; the value functions work on demand from those offsets. The string views
 * handed out borrow the file's bytes, which must outlive them. The number readers answer none
 * rather than throw, so the caller decides what a bad number means.
 */
#include "scenario/dxf/DxfGroups.h"

#include "util/Text.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host::dxf {

namespace {

constexpr size_t None = std::string_view::npos;
constexpr int    LastCode = 1071;

// CR counts as a space here, so the code line of a CR LF file needs no step of its own to drop it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code a code line holds: digits with spaces around them (as Python's
// int() reads it, which ezdxf's reader uses), 0 to 1071; none otherwise.
std::optional<int> CodeValue(std::string_view line)
{
    while (!line.empty() && IsSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsSpace(line.back()))
        line.remove_suffix(1);
    if (line.empty())
        return std::nullopt;
    int code = 0;
    for (char c : line) {
        if (!IsDigit(c))
            return std::nullopt;
        code = code * 10 + (c - '0');
        // Checked after each digit, so the code never grows past 10719 before it is refused and
        // cannot overflow, however long the line; leading zeros still pass, 007 being 7.
        if (code > LastCode)
            return std::nullopt;
    }
    return code;
}

size_t LineEnd(std::string_view bytes, size_t from)
{
    const size_t end = bytes.find('\n', from);
    // A last line without a line feed ends at the size of the bytes, so one past the end may lie
    // beyond them; ReadGroups tests for that before it reads on.
    return end == None ? bytes.size() : end;
}

}  // namespace

std::string LineText(size_t line)
{
    return "line " + std::to_string(line + 1);
}

std::string_view Trimmed(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

std::string_view GroupValue(std::string_view bytes, const Group& group)
{
    size_t end = LineEnd(bytes, group.value);
    // The first test keeps an empty value from looking at the byte before its own line. One CR at
    // most is dropped; others stay in the value.
    if (end > group.value && bytes[end - 1] == '\r')
        --end;
    return bytes.substr(group.value, end - group.value);
}

std::string_view GroupSpan::Handle() const
{
    // Starts past the 0 group, and the first 5 decides even when its value is blank.
    for (size_t g = first + 1; g < end; ++g)
        if (Code(g) == 5)
            return Trimmed(Value(g));
    return {};
}

std::string GroupSpan::Name() const
{
    const std::string_view handle = Handle();
    return "entity " + (handle.empty() ? std::string("without a handle") : NameText(std::string(handle))) + " (" +
           NameText(std::string(Type())) + ")";
}

std::vector<Group> ReadGroups(std::string_view bytes)
{
    static constexpr std::string_view binarySentinel = "AutoCAD Binary DXF";
    // Tested before the search for a NUL, so that a binary file gets this message and not one
    // about a stray byte.
    if (bytes.substr(0, binarySentinel.size()) == binarySentinel)
        throw DxfError("line 1: a binary DXF file, which the host does not read: save the drawing as ASCII DXF");
    if (bytes.empty())
        throw DxfError("line 1: empty, not a DXF drawing");
    // A NUL ends a text for the module and for the C library: a group that
    // holds one cannot be kept whole, so it is named, wherever it stands
    // before 0 EOF (after it nothing is read).
    const size_t nul = bytes.find('\0');

    // Two lines a group: one vector, reserved once for the lines there are.
    size_t lines = 1;
    for (size_t at = bytes.find('\n'); at != None; at = bytes.find('\n', at + 1))
        ++lines;
    std::vector<Group> groups;
    // Each group takes two lines, so this bound is never exceeded and the vector does not
    // reallocate: five line feeds make six lines, room for four groups where three at most fit.
    groups.reserve(lines / 2 + 1);

    size_t at = 0;
    for (;;) {
        const size_t line = 2 * groups.size();
        // Empty input was refused above, so at least one group has been read here and line - 1 is
        // the index of its value line.
        if (at >= bytes.size())
            throw DxfError(LineText(line - 1) + ": the file ends without 0 EOF (truncated?)");
        const size_t codeEnd = LineEnd(bytes, at);
        // With no NUL in the file nul is the largest size_t, and this test fails for every line.
        if (nul < codeEnd)
            throw DxfError(LineText(line) + ": a NUL byte, which no DXF group holds");
        std::string_view codeLine = bytes.substr(at, codeEnd - at);
        // A UTF-8 byte order mark, which some writers put first.
        if (at == 0 && codeLine.substr(0, 3) == "\xEF\xBB\xBF")
            codeLine.remove_prefix(3);
        const std::optional<int> code = CodeValue(codeLine);
        if (!code)
            throw DxfError(LineText(line) + ": not a group code, so not a DXF drawing (or not one written as text)");
        if (codeEnd + 1 >= bytes.size())
            throw DxfError(LineText(line) + ": the file ends after a group code, without its value (truncated?)");
        const Group group{codeEnd + 1, *code};
        const size_t valueEnd = LineEnd(bytes, group.value);
        if (nul < valueEnd)
            throw DxfError(LineText(line + 1) + ": a NUL byte, which no DXF group holds");
        groups.push_back(group);
        // Both the code and the value must match: a text that reads EOF under another code does
        // not end the drawing.
        if (group.code == 0 && Trimmed(GroupValue(bytes, group)) == "EOF")
            return groups;
        at = valueEnd + 1;
    }
}

std::optional<double> RealValue(std::string_view value)
{
    value = Trimmed(value);
    size_t i = 0, digits = 0;
    const size_t n = value.size();
    if (i < n && (value[i] == '+' || value[i] == '-'))
        ++i;
    for (; i < n && IsDigit(value[i]); ++i)
        ++digits;
    if (i < n && value[i] == '.')
        for (++i; i < n && IsDigit(value[i]); ++i)
            ++digits;
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (value[i] == 'e' || value[i] == 'E')) {
        ++i;
        if (i < n && (value[i] == '+' || value[i] == '-'))
            ++i;
        size_t exponent = 0;
        for (; i < n && IsDigit(value[i]); ++i)
            ++exponent;
        if (exponent == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    // strtod reads the form checked above alone (the C locale's point), and
    // needs its text ended by a NUL.
    char buffer[64];
    // Declared outside the branch that fills it, since text may point into it until strtod has
    // run.
    std::string longer;
    const char* text = buffer;
    if (n < sizeof buffer) {
        std::memcpy(buffer, value.data(), n);
        buffer[n] = '\0';
    } else {
        longer.assign(value);
        text = longer.c_str();
    }
    const double number = std::strtod(text, nullptr);
    // The form alone does not bound the size: 1e999 passes the checks above and becomes infinite
    // here.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<int> WholeValue(std::string_view value)
{
    value = Trimmed(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty())
        return std::nullopt;
    long long number = 0;
    for (char c : value) {
        if (!IsDigit(c))
            return std::nullopt;
        number = number * 10 + (c - '0');
        // The limit is one above INT_MAX so that -2147483648 gets through; 2147483648 without a
        // sign passes here and is refused by the range test below. Stopping at this size also
        // keeps number from overflowing on a long run of digits.
        if (number > (long long)INT_MAX + 1)
            return std::nullopt;
    }
    if (negative)
        number = -number;
    if (number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return (int)number;
}

}  // namespace host::dxf
