/*
 * Reads typed values out of a record's groups by table instead of by code for each type.
 * ReadFields finds the table by the record's type, walks the groups once, and writes each matching
 * value through the member pointer of its rule. Coordinate and WholeNumber do the conversion and
 * can be called on their own; both report a bad value through Refuse. To read another group of a
 * type, add a rule to its table.
 */
#include "scenario/dxf/DxfFields.h"

#include "util/Text.h"

#include <cstdint>
#include <map>
#include <vector>

namespace host::dxf {

namespace {

// One line of a type's table: a group code and the field it fills.
struct Rule {
    // A rule sets exactly one of real, whole and name; ReadFields takes name when the other two
    // are null, so a rule with none would dereference a null pointer.
    int code;
    double Fields::*real = nullptr;
    int Fields::*whole = nullptr;
    std::string_view Fields::*name = nullptr;
    bool Fields::*seen = nullptr;  // set when the entity has the group
};

// Passing seen lets the caller tell a group that holds 0 from one that is absent, since both leave
// 0 in the field.
Rule Real(int code, double Fields::*field, bool Fields::*seen = nullptr)
{
    return {code, field, nullptr, nullptr, seen};
}

Rule Whole(int code, int Fields::*field)
{
    return {code, nullptr, field, nullptr, nullptr};
}

Rule Name(int code, std::string_view Fields::*field)
{
    return {code, nullptr, nullptr, field, nullptr};
}

using Table = std::vector<Rule>;

// TEXT and ATTRIB differ in their vertical justification's code.
Table TextTable(int vJustifyCode)
{
    return {Real(10, &Fields::x),
            Real(20, &Fields::y),
            Real(11, &Fields::alignX, &Fields::hasAlignX),
            Real(21, &Fields::alignY, &Fields::hasAlignY),
            Real(40, &Fields::height),
            Real(41, &Fields::widthFactor),
            Real(50, &Fields::rotation),
            Whole(72, &Fields::hJustify),
            Whole(vJustifyCode, &Fields::vJustify)};
}

const std::map<std::string_view, Table>& Tables()
{
    // Built on the first call and kept. The same code may fill different fields by type: 41 is a
    // width factor in TEXT, a width in MTEXT and a scale in INSERT.
    static const std::map<std::string_view, Table> tables = {
        {"TEXT", TextTable(73)},
        {"ATTRIB", TextTable(74)},
        {"MTEXT",
         {Real(10, &Fields::x), Real(20, &Fields::y), Real(11, &Fields::directionX), Real(21, &Fields::directionY),
          Real(40, &Fields::height), Real(41, &Fields::width), Real(44, &Fields::lineSpacing),
          Real(50, &Fields::rotation), Whole(71, &Fields::attachment)}},
        // The first 12 and 41 stand in the context data: the text's location
        // and height.
        {"MULTILEADER",
         {Real(12, &Fields::textX, &Fields::hasTextX), Real(22, &Fields::textY, &Fields::hasTextY),
          Real(41, &Fields::textHeight)}},
        {"INSERT",
         {Name(2, &Fields::name), Real(10, &Fields::x), Real(20, &Fields::y), Real(41, &Fields::scaleX),
          Real(42, &Fields::scaleY), Real(50, &Fields::rotation), Whole(70, &Fields::columns),
          Whole(71, &Fields::rows), Real(44, &Fields::columnSpacing), Real(45, &Fields::rowSpacing)}},
        {"CIRCLE", {Real(40, &Fields::radius)}},
        {"ARC", {Real(40, &Fields::radius)}},
        {"BLOCK", {Name(2, &Fields::name), Real(10, &Fields::x), Real(20, &Fields::y)}},
        {"LAYER", {Name(2, &Fields::name), Whole(70, &Fields::flags), Whole(62, &Fields::color)}},
    };
    return tables;
}

bool IsCoordinate(int code)
{
    // Chooses only the wording of the error; the value is parsed the same way either way.
    return code >= 10 && code <= 39;
}

[[noreturn]] void Refuse(const GroupSpan& span, size_t group, const char* what)
{
    // The value stands on the second of its group's two lines, hence 2 * group + 1, counted from
    // 0.
    throw DxfError(span.Name() + ": " + LineText(2 * group + 1) + ": " +
                   QuotedExcerpt(std::string(span.Value(group))) + " is not " + what);
}

}  // namespace

double Coordinate(const GroupSpan& span, size_t group)
{
    const std::optional<double> number = RealValue(span.Value(group));
    if (!number)
        Refuse(span, group, IsCoordinate(span.Code(group)) ? "a coordinate" : "a number");
    return *number;
}

int WholeNumber(const GroupSpan& span, size_t group)
{
    const std::optional<int> number = WholeValue(span.Value(group));
    if (!number)
        Refuse(span, group, "a whole number");
    return *number;
}

Fields ReadFields(const GroupSpan& span)
{
    Fields fields;
    const auto found = Tables().find(span.Type());
    // A type without a table is no error: the caller gets the defaults, and none of its values are
    // checked.
    if (found == Tables().end())
        return fields;
    const Table& table = found->second;
    // One bit a rule, so a table can hold at most 32; the longest, INSERT's, has 10.
    uint32_t taken = 0;  // the rules whose group was read: the first of each code counts
    for (size_t g = span.first + 1; g < span.end; ++g) {
        const int code = span.Code(g);
        if (code == 101)
            break;  // an embedded object (R2018's MTEXT columns, an ATTRIB's MTEXT): its own groups follow
        for (size_t r = 0; r < table.size(); ++r) {
            const Rule& rule = table[r];
            // A second 41 in a MULTILEADER finds its bit set and is passed over without being
            // parsed, so even a malformed repeat is not refused.
            if (rule.code != code || (taken & (1u << r)) != 0)
                continue;
            taken |= 1u << r;
            if (rule.real != nullptr) {
                fields.*rule.real = Coordinate(span, g);
            } else if (rule.whole != nullptr) {
                fields.*rule.whole = WholeNumber(span, g);
            } else {
                // The name is a view into the drawing's bytes, not a copy; a caller that keeps it
                // longer must make a string of it.
                fields.*rule.name = Trimmed(span.Value(g));
            }
            // Reached only when the value was read, since a bad one has thrown by now.
            if (rule.seen != nullptr)
                fields.*rule.seen = true;
            break;
        }
    }
    return fields;
}

}  // namespace host::dxf
