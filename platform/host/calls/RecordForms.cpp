// The record forms more than one entry, or the tests, name: made from the
// field lists beside the records (HostRecords.h), most through
// HOST_RECORD_FORM; the element's (its label fields shown for labels only),
// the memo's (its handles by name) and the single values by hand, alike.
#include "calls/RecordForms.h"

#include <cstring>
#include <vector>

namespace host {
namespace calls {

namespace {

// The size of field path of Record, without an object.
#define FIELD_SIZE(Record, path) sizeof(static_cast<Record*>(nullptr)->path)

// One Field of Record; a kind of fixed size must be the field's size.
#define FORM_FIELD(Record, only, path, name, kind, role)                                                  \
    Field{#name, (unsigned)offsetof(Record, path), (unsigned)FIELD_SIZE(Record, path), FieldKind::kind,     \
          FieldRole::role, only},
#define FORM_CHECK(Record, path, name, kind, role)                                                         \
    static_assert(KindSize(FieldKind::kind) == 0 || KindSize(FieldKind::kind) == FIELD_SIZE(Record, path), \
                  #Record "." #path " is not the size of a " #kind);

// The header's fields first: the first is the type the label's fields need.
#define ELEMENT_FIELD(path, name, kind, role) FORM_FIELD(API_Element, 0, path, name, kind, role)
#define LABEL_FIELD(path, name, kind, role) FORM_FIELD(API_Element, API_LabelID, path, name, kind, role)
#define ELEMENT_CHECK(path, name, kind, role) FORM_CHECK(API_Element, path, name, kind, role)
API_ELEMENT_FIELDS(ELEMENT_CHECK)
API_ELEMENT_LABEL_FIELDS(ELEMENT_CHECK)
const Field elementFields[] = {API_ELEMENT_FIELDS(ELEMENT_FIELD) API_ELEMENT_LABEL_FIELDS(LABEL_FIELD)};
static_assert(offsetof(API_Element, header.typeID) == 0, "the element's type is its first field");

// The memo's handles, from its own list: the text and the parameter list by
// name, the rest as one set.
#define MEMO_FIELD(name)                                                                                      \
    Field{#name, (unsigned)offsetof(API_ElementMemo, name), 4,                                               \
          std::strcmp(#name, "textContent") == 0 ? FieldKind::TextHandle                                     \
          : std::strcmp(#name, "params") == 0    ? FieldKind::Handle                                         \
                                                 : FieldKind::HandleSet,                                     \
          FieldRole::InOut, 0},
const Field memoFields[] = {API_ELEMENT_MEMO_HANDLES(MEMO_FIELD)};

// The next three describe a lone value passed by address as a record with one field at offset 0,
// so that it can go through the same forms as a real record. Their sizes are written by hand: 4
// bytes for the kind and the type, 1 for the flag.
const Field entryKindFields[] = {{"neigKind", 0, 4, FieldKind::EntryKind, FieldRole::InOut, 0}};
const Field elemTypeFields[] = {{"typeID", 0, 4, FieldKind::ElemType, FieldRole::InOut, 0}};
const Field flagFields[] = {{"flag", 0, 1, FieldKind::UInt8, FieldRole::InOut, 0}};

// Takes the field count from the array's type, so it cannot disagree with the array. The form
// points at the fields without copying them, which is why they are file-level constants.
template <size_t N>
constexpr RecordForm Form(const char* name, const Field (&fields)[N])
{
    return RecordForm{name, fields, N};
}

const RecordForm elementForm = Form("API_Element", elementFields);
const RecordForm memoForm = Form("API_ElementMemo", memoFields);
const RecordForm entryKindForm = Form("entry kind", entryKindFields);
const RecordForm elemTypeForm = Form("element type", elemTypeFields);
const RecordForm flagForm = Form("flag", flagFields);

}  // namespace

const RecordForm& MenuRegistrationForm()
{
    return HOST_RECORD_FORM("API_MenuRegistration", API_MenuRegistration, API_MENU_REGISTRATION_FIELDS);
}

const RecordForm& PaletteRegistrationForm()
{
    return HOST_RECORD_FORM("API_PaletteRegistration", API_PaletteRegistration, API_PALETTE_REGISTRATION_FIELDS);
}

const RecordForm& SelectionInfoForm()
{
    return HOST_RECORD_FORM("API_SelectionInfo", API_SelectionInfo, API_SELECTION_INFO_FIELDS);
}

const RecordForm& NeigForm()
{
    return HOST_RECORD_FORM("API_Neig", API_Neig, API_NEIG_FIELDS);
}

const RecordForm& ElementForm() { return elementForm; }
const RecordForm& MemoForm() { return memoForm; }

const RecordForm& BoxForm()
{
    return HOST_RECORD_FORM("API_Box3D", API_Box3D, API_BOX3D_FIELDS);
}

const RecordForm& GetPointForm()
{
    return HOST_RECORD_FORM("API_GetPointType", API_GetPointType, API_GET_POINT_FIELDS);
}

const RecordForm& GetLineForm()
{
    return HOST_RECORD_FORM("API_GetLineType", API_GetLineType, API_GET_LINE_FIELDS);
}

const RecordForm& EditParsForm()
{
    return HOST_RECORD_FORM("API_EditPars", API_EditPars, API_EDIT_PARS_FIELDS);
}

const RecordForm& EntryKindValueForm() { return entryKindForm; }
const RecordForm& ElemTypeValueForm() { return elemTypeForm; }
const RecordForm& FlagValueForm() { return flagForm; }

}  // namespace calls
}  // namespace host
