// What each host entry's arguments are, for the call log: one line of
// arguments per entry, in the order of its declared type (HostTable.h). A
// record is copied as its form says (RecordForms.h) when the call is made
// (In), when it returns (Out) or both (InOut).
#ifndef ZARIK_HOST_CALLS_ENTRY_FORMS_H
#define ZARIK_HOST_CALLS_ENTRY_FORMS_H

#include "calls/RecordForms.h"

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

// The form of entry number; null for an entry the host does not implement.
const EntryForm* FormOfEntry(int number);
// The parameters of entry number's declared type; -1 for an entry not declared.
// Each form has as many arguments (the tests check it).
int DeclaredParameterCount(int number);

// The most entries of a list (NeigList, HandleOut) a call keeps and shows.
constexpr unsigned MaxListedNeigs = 8;
// The most bytes of a text (Text, Chars, TextHandle) a call keeps and shows.
constexpr unsigned MaxTextBytes = 256;

}  // namespace calls
}  // namespace host

#endif
