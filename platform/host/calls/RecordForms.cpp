// The record forms, made from the field lists beside the records
// (HostRecords.h): each field's offset and size come from the declaration
// itself, and each kind's size is checked against the field's at compile time.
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

#define MENU_FIELD(path, name, kind, role) FORM_FIELD(API_MenuRegistration, 0, path, name, kind, role)
#define MENU_CHECK(path, name, kind, role) FORM_CHECK(API_MenuRegistration, path, name, kind, role)
API_MENU_REGISTRATION_FIELDS(MENU_CHECK)
const Field menuFields[] = {API_MENU_REGISTRATION_FIELDS(MENU_FIELD)};

#define PALETTE_FIELD(path, name, kind, role) FORM_FIELD(API_PaletteRegistration, 0, path, name, kind, role)
#define PALETTE_CHECK(path, name, kind, role) FORM_CHECK(API_PaletteRegistration, path, name, kind, role)
API_PALETTE_REGISTRATION_FIELDS(PALETTE_CHECK)
const Field paletteFields[] = {API_PALETTE_REGISTRATION_FIELDS(PALETTE_FIELD)};

#define SELECTION_FIELD(path, name, kind, role) FORM_FIELD(API_SelectionInfo, 0, path, name, kind, role)
#define SELECTION_CHECK(path, name, kind, role) FORM_CHECK(API_SelectionInfo, path, name, kind, role)
API_SELECTION_INFO_FIELDS(SELECTION_CHECK)
const Field selectionFields[] = {API_SELECTION_INFO_FIELDS(SELECTION_FIELD)};

#define NEIG_FIELD(path, name, kind, role) FORM_FIELD(API_Neig, 0, path, name, kind, role)
#define NEIG_CHECK(path, name, kind, role) FORM_CHECK(API_Neig, path, name, kind, role)
API_NEIG_FIELDS(NEIG_CHECK)
const Field neigFields[] = {API_NEIG_FIELDS(NEIG_FIELD)};

// The header's fields first: the first is the type the label's fields need.
#define ELEMENT_FIELD(path, name, kind, role) FORM_FIELD(API_Element, 0, path, name, kind, role)
#define LABEL_FIELD(path, name, kind, role) FORM_FIELD(API_Element, API_LabelID, path, name, kind, role)
#define ELEMENT_CHECK(path, name, kind, role) FORM_CHECK(API_Element, path, name, kind, role)
API_ELEMENT_FIELDS(ELEMENT_CHECK)
API_ELEMENT_LABEL_FIELDS(ELEMENT_CHECK)
const Field elementFields[] = {API_ELEMENT_FIELDS(ELEMENT_FIELD) API_ELEMENT_LABEL_FIELDS(LABEL_FIELD)};
static_assert(offsetof(API_Element, header.typeID) == 0, "the element's type is its first field");

#define BOX_FIELD(path, name, kind, role) FORM_FIELD(API_Box3D, 0, path, name, kind, role)
#define BOX_CHECK(path, name, kind, role) FORM_CHECK(API_Box3D, path, name, kind, role)
API_BOX3D_FIELDS(BOX_CHECK)
const Field boxFields[] = {API_BOX3D_FIELDS(BOX_FIELD)};

#define POINT_FIELD(path, name, kind, role) FORM_FIELD(API_GetPointType, 0, path, name, kind, role)
#define POINT_CHECK(path, name, kind, role) FORM_CHECK(API_GetPointType, path, name, kind, role)
API_GET_POINT_FIELDS(POINT_CHECK)
const Field pointFields[] = {API_GET_POINT_FIELDS(POINT_FIELD)};

#define LINE_FIELD(path, name, kind, role) FORM_FIELD(API_GetLineType, 0, path, name, kind, role)
#define LINE_CHECK(path, name, kind, role) FORM_CHECK(API_GetLineType, path, name, kind, role)
API_GET_LINE_FIELDS(LINE_CHECK)
const Field lineFields[] = {API_GET_LINE_FIELDS(LINE_FIELD)};

#define EDIT_FIELD(path, name, kind, role) FORM_FIELD(API_EditPars, 0, path, name, kind, role)
#define EDIT_CHECK(path, name, kind, role) FORM_CHECK(API_EditPars, path, name, kind, role)
API_EDIT_PARS_FIELDS(EDIT_CHECK)
const Field editFields[] = {API_EDIT_PARS_FIELDS(EDIT_FIELD)};

// The memo's handles, from its own list: the text and the parameter list by
// name, the rest as one set.
#define MEMO_FIELD(name)                                                                                      \
    Field{#name, (unsigned)offsetof(API_ElementMemo, name), 4,                                               \
          std::strcmp(#name, "textContent") == 0 ? FieldKind::TextHandle                                     \
          : std::strcmp(#name, "params") == 0    ? FieldKind::Handle                                         \
                                                 : FieldKind::HandleSet,                                     \
          FieldRole::InOut, 0},
const Field memoFields[] = {API_ELEMENT_MEMO_HANDLES(MEMO_FIELD)};

const Field entryKindFields[] = {{"neigKind", 0, 4, FieldKind::EntryKind, FieldRole::InOut, 0}};
const Field elemTypeFields[] = {{"typeID", 0, 4, FieldKind::ElemType, FieldRole::InOut, 0}};
const Field flagFields[] = {{"flag", 0, 1, FieldKind::UInt8, FieldRole::InOut, 0}};

template <size_t N>
constexpr RecordForm Form(const char* name, const Field (&fields)[N])
{
    return RecordForm{name, fields, N};
}

const RecordForm menuForm = Form("API_MenuRegistration", menuFields);
const RecordForm paletteForm = Form("API_PaletteRegistration", paletteFields);
const RecordForm selectionForm = Form("API_SelectionInfo", selectionFields);
const RecordForm neigForm = Form("API_Neig", neigFields);
const RecordForm elementForm = Form("API_Element", elementFields);
const RecordForm memoForm = Form("API_ElementMemo", memoFields);
const RecordForm boxForm = Form("API_Box3D", boxFields);
const RecordForm pointForm = Form("API_GetPointType", pointFields);
const RecordForm lineForm = Form("API_GetLineType", lineFields);
const RecordForm editForm = Form("API_EditPars", editFields);
const RecordForm entryKindForm = Form("entry kind", entryKindFields);
const RecordForm elemTypeForm = Form("element type", elemTypeFields);
const RecordForm flagForm = Form("flag", flagFields);

}  // namespace

const RecordForm& MenuRegistrationForm() { return menuForm; }
const RecordForm& PaletteRegistrationForm() { return paletteForm; }
const RecordForm& SelectionInfoForm() { return selectionForm; }
const RecordForm& NeigForm() { return neigForm; }
const RecordForm& ElementForm() { return elementForm; }
const RecordForm& MemoForm() { return memoForm; }
const RecordForm& BoxForm() { return boxForm; }
const RecordForm& GetPointForm() { return pointForm; }
const RecordForm& GetLineForm() { return lineForm; }
const RecordForm& EditParsForm() { return editForm; }
const RecordForm& EntryKindValueForm() { return entryKindForm; }
const RecordForm& ElemTypeValueForm() { return elemTypeForm; }
const RecordForm& FlagValueForm() { return flagForm; }

}  // namespace calls
}  // namespace host
