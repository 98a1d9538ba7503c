// The group grammar of a DXF drawing written as text: two lines a group, a
// group code (a whole number from 0 to 1071 on a line of its own, spaces
// around it allowed) and then its value, up to 0 EOF; lines end in LF or
// CR LF and may be of any length. What follows 0 EOF is not read (as ezdxf
// and AutoCAD leave it) but stays part of the file. Every group is kept as
// where its value starts and its code, so that group g stands on lines 2g
// and 2g + 1 and nothing is copied out of the file's bytes.
//
// The numbers of values are read here too, checked whole: a real value is
// a decimal number (digits, one point, an exponent), finite as a double;
// a whole value an integer of 32 bits. "nan", "inf", "1e999", "12,5", a hex
// number and an empty value are none.
#ifndef ZARIK_HOST_DXF_GROUPS_H
#define ZARIK_HOST_DXF_GROUPS_H

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

// What is wrong with a drawing: "line 12: ..." or "entity 2F (TEXT): ...".
struct DxfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Group {
    size_t value = 0;  // the first byte of its value line
    int    code = 0;
};

// The groups of bytes, 0 EOF the last. Throws DxfError naming the line of a
// NUL byte, of a line where a code belongs that is none, of a code without
// its value, or of the file's end without 0 EOF.
std::vector<Group> ReadGroups(std::string_view bytes);

// The value without the spaces and tabs around it.
std::string_view Trimmed(std::string_view value);

// The value of group (its line without the line end).
std::string_view GroupValue(std::string_view bytes, const Group& group);

// The groups of one entity or table record: its 0 group, then those up to
// the next 0 group.
struct GroupSpan {
    std::string_view          bytes;
    const std::vector<Group>* groups = nullptr;
    size_t                    first = 0, end = 0;

    std::string_view Value(size_t group) const { return GroupValue(bytes, (*groups)[group]); }
    int              Code(size_t group) const { return (*groups)[group].code; }
    std::string_view Type() const { return Trimmed(Value(first)); }
    std::string_view Handle() const;  // its first 5; empty: none
    // "entity 2F (TEXT)", "entity without a handle (TEXT)", for messages.
    std::string Name() const;
};

// "line 12", from the line's index from 0.
std::string LineText(size_t line);


// The number a value holds, none when it holds none (see above).
std::optional<double> RealValue(std::string_view value);
std::optional<int>    WholeValue(std::string_view value);

}  // namespace host::dxf

#endif
