// How the call log reads the host's records: each record a form, a list of
// the fields it shows with their place, size, kind and role, made from the
// field lists beside the record declarations (HostRecords.h). The kinds say
// how a field's bytes are copied when a call is made and how they read when
// the call is shown (CallText.h).
#ifndef ZARIK_HOST_CALLS_RECORD_FORMS_H
#define ZARIK_HOST_CALLS_RECORD_FORMS_H

#include "HostRecords.h"

#include <cstddef>

namespace host {
namespace calls {

enum class FieldKind : unsigned char {
    Int16,       // a number
    Int32,       // a number
    UInt8,       // a number
    Double,      // a number, shortest form that reads back
    ElemType,    // an element type by name: text, label, type 99
    EntryKind,   // a selection entry's kind by the element type it stands for
    FourCC,      // a four-character code: 'TEXT'
    Point,       // an API_Coord3D: (x, y), z when it is not 0
    Handle,      // a GSRoot handle by its number in the log: h5, null
    HandleSet,   // the same, shown with the record's other such fields as one set: others=h1-h16
    TextHandle,  // a handle to NUL-terminated text: h17 "the text"
    Chars,       // a NUL-terminated character array: "the prompt"
    Callback,    // a function address: set or null (addresses differ from run to run)
};

// When a field is shown: In, what the caller gives (before the call); Out,
// what the host fills (after it); InOut, both.
enum class FieldRole : unsigned char { In = 1, Out = 2, InOut = 3 };

struct Field {
    const char* name;
    unsigned    offset;
    unsigned    size;
    FieldKind   kind;
    FieldRole   role;
    Int32       onlyForType;  // shown only when the record's first field (its type) is this; 0: always
};

struct RecordForm {
    const char*  name;
    const Field* fields;
    size_t       count;
};

// The bytes a field of kind takes in its record; 0 for a character array,
// which takes the array's size.
constexpr unsigned KindSize(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Int16:
        return 2;
    case FieldKind::UInt8:
        return 1;
    case FieldKind::Double:
        return 8;
    case FieldKind::Point:
        return 24;
    case FieldKind::Chars:
        return 0;
    default:
        return 4;
    }
}

// The form of Record, named name, from its field list (HostRecords.h), each
// field's offset and size taken from the declaration and each kind's size
// checked against the field's at compile time:
//   const RecordForm& form = HOST_RECORD_FORM("API_Something", API_Something, API_SOMETHING_FIELDS);
// made once, where its entries' rows name it (or below, for the forms more
// than one entry or the tests name).
#define HOST_RECORD_FORM(name, Record, FIELDS)                                                                \
    ([]() -> const ::host::calls::RecordForm& {                                                               \
        using FormRecord = Record;                                                                            \
        FIELDS(HOST_RECORD_FORM_CHECK)                                                                        \
        static const ::host::calls::Field fields[] = {FIELDS(HOST_RECORD_FORM_FIELD)};                         \
        static const ::host::calls::RecordForm form{name, fields, sizeof fields / sizeof fields[0]};          \
        return form;                                                                                          \
    }())
#define HOST_RECORD_FORM_SIZE(path) sizeof(static_cast<FormRecord*>(nullptr)->path)
#define HOST_RECORD_FORM_FIELD(path, name, kind, role)                                                        \
    ::host::calls::Field{#name, (unsigned)offsetof(FormRecord, path), (unsigned)HOST_RECORD_FORM_SIZE(path),  \
                         ::host::calls::FieldKind::kind, ::host::calls::FieldRole::role, 0},
#define HOST_RECORD_FORM_CHECK(path, name, kind, role)                                                        \
    static_assert(::host::calls::KindSize(::host::calls::FieldKind::kind) == 0 ||                             \
                      ::host::calls::KindSize(::host::calls::FieldKind::kind) == HOST_RECORD_FORM_SIZE(path), \
                  #path " is not the size of a " #kind);

const RecordForm& MenuRegistrationForm();
const RecordForm& PaletteRegistrationForm();
const RecordForm& SelectionInfoForm();
const RecordForm& NeigForm();
const RecordForm& ElementForm();
const RecordForm& MemoForm();
const RecordForm& BoxForm();
const RecordForm& GetPointForm();
const RecordForm& GetLineForm();
const RecordForm& EditParsForm();
// One value of its own, passed by address: selector 'NTOE's entry kind and
// element type, selector 'ISSG's flag.
const RecordForm& EntryKindValueForm();
const RecordForm& ElemTypeValueForm();
const RecordForm& FlagValueForm();

}  // namespace calls
}  // namespace host

#endif
