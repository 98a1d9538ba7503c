// What a host entry's arguments are, for the call log: one form of arguments
// per entry, in the order of its declared type (HostTable.h), each entry's
// given with its row (entries/). A record is copied as its form says
// (RecordForms.h) when the call is made (In), when it returns (Out) or both
// (InOut). A tape is handed the forms of the entries it records.
#ifndef ZARIK_HOST_CALLS_ENTRY_FORMS_H
#define ZARIK_HOST_CALLS_ENTRY_FORMS_H

#include "HostTable.h"
#include "calls/RecordForms.h"

#include <array>
#include <cstddef>

namespace host {
namespace calls {

enum class ArgKind : unsigned char {
    Token,        // the host's token: not shown
    Value,        // a 32-bit value read as its field kind says
    Text,         // a NUL-terminated text the caller gives
    Record,       // the address of a record of form
    InputRecord,  // entry 72's input record: form for 'IPOI', lineForm for 'ILIN' (the argument before it)
    NeigList,     // a handle of API_Neig entries, as many as the argument countArg says
    HandleOut,    // the address where the host writes a handle of API_Neig entries
};

enum class ArgWay : unsigned char { In = 1, Out = 2, InOut = 3 };

struct ArgForm {
    const char*       name;
    ArgKind           kind;
    FieldKind         valueKind = FieldKind::Int32;  // Value
    const RecordForm* form = nullptr;               // Record, InputRecord
    ArgWay            way = ArgWay::In;
    const RecordForm* lineForm = nullptr;           // InputRecord
    int               countArg = 0;                 // NeigList
};

struct EntryForm {
    int            number;
    const ArgForm* args;
    int            count;
};

// The forms a tape reads its calls by, by entry number; null for an entry
// it has none of.
using EntryForms = std::array<const EntryForm*, API_HostTableSize>;

// The arguments' forms, as an entry's row gives them.
inline ArgForm Token() { return {"token", ArgKind::Token}; }
inline ArgForm Value(const char* name, FieldKind kind = FieldKind::Int32) { return {name, ArgKind::Value, kind}; }
inline ArgForm Text(const char* name) { return {name, ArgKind::Text}; }
inline ArgForm Record(const char* name, const RecordForm& form, ArgWay way)
{
    return {name, ArgKind::Record, FieldKind::Int32, &form, way};
}
// Entry 72's record: pointForm for 'IPOI', lineForm for 'ILIN'.
inline ArgForm InputRecord(const char* name, const RecordForm& pointForm, const RecordForm& lineForm)
{
    return {name, ArgKind::InputRecord, FieldKind::Int32, &pointForm, ArgWay::InOut, &lineForm};
}
// A handle of API_Neig entries, as many as argument countArg says.
inline ArgForm NeigList(const char* name, int countArg)
{
    return {name, ArgKind::NeigList, FieldKind::Int32, nullptr, ArgWay::In, nullptr, countArg};
}
inline ArgForm HandleOut(const char* name) { return {name, ArgKind::HandleOut, FieldKind::Int32, nullptr, ArgWay::Out}; }

template <typename Proc>
struct ParameterCount;
template <typename... Args>
struct ParameterCount<GSErr (*)(Args...)> {
    static constexpr int value = sizeof...(Args);
};

// The parameters of entry number's declared type; -1 for an entry not declared.
int DeclaredParameterCount(int number);

// The most entries of a list (NeigList, HandleOut) a call keeps and shows.
constexpr unsigned MaxListedNeigs = 8;
// The most bytes of a text (Text, Chars, TextHandle) a call keeps and shows.
constexpr unsigned MaxTextBytes = 256;

}  // namespace calls
}  // namespace host

#endif
