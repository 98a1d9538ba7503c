// Records the add-on exchanges with the host, each declared once in the
// host's byte layout (little-endian, packed) with its size and the offset of
// every field the add-on or the host relies on checked at compile time.
//
// Beside each record exchanged through a host entry, the fields the host's
// call log shows of it, in record order: API_..._FIELDS(X) with
// X(field, name, kind, role) -- the field as the record names it, the name
// shown, how its bytes read (platform/host/calls/RecordForms.h) and whether it
// is what the caller gives (In), what the host fills (Out) or both (InOut).
#ifndef ZARIK_HOST_RECORDS_H
#define ZARIK_HOST_RECORDS_H

#include "GSRoot.h"
#include "HostTypes.h"

// Element types.
constexpr Int32 API_ZombieElemID = 0;   // no type: the host could give none
constexpr Int32 API_WallID       = 1;
constexpr Int32 API_ColumnID     = 2;
constexpr Int32 API_BeamID       = 3;
constexpr Int32 API_WindowID     = 4;
constexpr Int32 API_DoorID       = 5;
constexpr Int32 API_ObjectID     = 6;
constexpr Int32 API_SlabID       = 8;
constexpr Int32 API_TextID       = 15;
constexpr Int32 API_LabelID      = 16;
constexpr Int32 API_ZoneID       = 17;
constexpr Int32 API_HatchID      = 18;
constexpr Int32 API_LineID       = 19;

// Label kind of a label that carries a text.
constexpr Int32 API_LabelKind_Text = FourCC("TEXT");

HOST_RECORDS_BEGIN

// Environment record handed to DescribeAddOn.
struct API_EnvirParams {
    Int32 hostCode;               // filled by the host; the add-on describes itself only when 0
    char  reserved[124];
    char  addOnName[256];         // NUL-terminated
    char  addOnDescription[256];  // NUL-terminated
};
HOST_RECORD_SIZE(API_EnvirParams, 640);
HOST_FIELD_AT(API_EnvirParams, hostCode, 0);
HOST_FIELD_AT(API_EnvirParams, addOnName, 128);
HOST_FIELD_AT(API_EnvirParams, addOnDescription, 384);

// Menu registration (host entry 10).
struct API_MenuRegistration {
    Int16 menuStrResID;           // string list of the menu: title, then the items
    Int16 promptStrResID;         // second string list of the menu
    Int32 menuPlacement;          // 5: an add-on menu of its own
    Int32 menuFlags;              // 0
    char  reserved[20];
};
HOST_RECORD_SIZE(API_MenuRegistration, 32);
HOST_FIELD_AT(API_MenuRegistration, menuStrResID, 0);
HOST_FIELD_AT(API_MenuRegistration, promptStrResID, 2);
HOST_FIELD_AT(API_MenuRegistration, menuPlacement, 4);
HOST_FIELD_AT(API_MenuRegistration, menuFlags, 8);
#define API_MENU_REGISTRATION_FIELDS(X)                                                  \
    X(menuStrResID, menuStrResID, Int16, InOut) X(promptStrResID, promptStrResID, Int16, InOut) \
    X(menuPlacement, menuPlacement, Int32, InOut) X(menuFlags, menuFlags, Int32, InOut)

// Menu command record handed to the menu handler.
struct API_MenuParams {
    Int16 menuResID;              // string list id of the menu picked from
    Int16 reserved;
    Int32 itemIndex;              // item number, from 1 in menu order
    char  reserved2[8];
};
HOST_RECORD_SIZE(API_MenuParams, 16);
HOST_FIELD_AT(API_MenuParams, menuResID, 0);
HOST_FIELD_AT(API_MenuParams, itemIndex, 4);

// One selection entry; the selection is a handle holding an array of them.
struct API_Neig {
    Int32 neigKind;               // the host's entry kind; selector 'NTOE' gives its element type
    Int32 elemIndex;              // the element's index
    Int16 subIndex;               // part of the element the entry is for
    char  unused[6];
};
HOST_RECORD_SIZE(API_Neig, 16);
HOST_FIELD_AT(API_Neig, neigKind, 0);
HOST_FIELD_AT(API_Neig, elemIndex, 4);
HOST_FIELD_AT(API_Neig, subIndex, 8);
#define API_NEIG_FIELDS(X) X(neigKind, neigKind, EntryKind, InOut) X(elemIndex, elemIndex, Int32, InOut)

// Selection info record filled with the selection (host entry 190).
struct API_SelectionInfo {
    Int32    typeID;              // kind of selection
    Int32    sel_nElem;           // number of selected elements
    Int32    sel_nElemEdit;       // number of editable selected elements
    char     reserved[28];
    GSHandle marquee;             // released by every caller at once, unread
    char     reserved2[20];
};
HOST_RECORD_SIZE(API_SelectionInfo, 64);
HOST_FIELD_AT(API_SelectionInfo, sel_nElemEdit, 8);
HOST_FIELD_AT(API_SelectionInfo, marquee, 40);
#define API_SELECTION_INFO_FIELDS(X)                                                                  \
    X(typeID, typeID, Int32, InOut) X(sel_nElem, sel_nElem, Int32, InOut) X(sel_nElemEdit, sel_nElemEdit, Int32, InOut) \
    X(marquee, marquee, Handle, InOut)

// Header of every element record.
struct API_Elem_Head {
    Int32 typeID;                 // element type
    Int32 variation;
    Int32 index;                  // element index
    Int16 layer;
    Int16 floorInd;
    Int32 groupId;
    Int32 drawIndex;
    Int32 lockOwner;              // 0 when no other user holds the element
    Int32 reserved;
};
HOST_RECORD_SIZE(API_Elem_Head, 32);
HOST_FIELD_AT(API_Elem_Head, typeID, 0);
HOST_FIELD_AT(API_Elem_Head, index, 8);
HOST_FIELD_AT(API_Elem_Head, lockOwner, 24);

// Body of a label's element record, from byte 32 of the record.
struct API_LabelType {
    char  reserved1[232];
    Int32 labelKind;              // API_LabelKind_Text for a text label
    char  reserved2[8];
    Int32 testField;              // a text label is converted only when 0
    char  reserved3[320];
};
HOST_RECORD_SIZE(API_LabelType, 568);

// Body of a text's element record: where the host keeps its placement.
struct API_TextType {
    double locX;
    double locY;
    double width;
    double height;
    char   reserved[536];
};
HOST_RECORD_SIZE(API_TextType, 568);

// Element record: 600 bytes, the header then the body of the element's type.
struct API_Element {
    API_Elem_Head header;
    union {
        API_LabelType label;
        API_TextType  text;
        char          raw[568];
    };
};
HOST_RECORD_SIZE(API_Element, 600);
HOST_FIELD_AT(API_Element, header.typeID, 0);
HOST_FIELD_AT(API_Element, header.index, 8);
HOST_FIELD_AT(API_Element, label.labelKind, 264);
HOST_FIELD_AT(API_Element, label.testField, 276);
// The header's fields a call shows, then a label's (only for a label): when
// the record goes both ways, the header as given and the label as filled.
#define API_ELEMENT_FIELDS(X) X(header.typeID, typeID, ElemType, In) X(header.index, index, Int32, In)
#define API_ELEMENT_LABEL_FIELDS(X) X(label.labelKind, labelKind, FourCC, Out) X(label.testField, testField, Int32, Out)

// One record of a memo's nested record list (568 bytes each).
constexpr Int16 API_AddParOwnsArray = 2;  // typeMod value: the record owns arrayValue
struct API_AddParType {
    Int16    index;
    Int16    typeID;
    Int16    reserved;
    Int16    typeMod;             // API_AddParOwnsArray: arrayValue is the record's own handle
    char     name[32];
    char     reserved2[272];
    GSHandle arrayValue;          // owned when typeMod is API_AddParOwnsArray
    char     reserved3[252];
};
HOST_RECORD_SIZE(API_AddParType, 568);
HOST_FIELD_AT(API_AddParType, typeMod, 6);
HOST_FIELD_AT(API_AddParType, arrayValue, 312);

// Memo record: the variable-length data of an element, as handles that the
// caller owns once the host has filled them. Its 18 handle fields, bytes 0 to
// 71, are listed once here, in record order; the record, and the table of
// them that code releasing or filling a memo walks, follow from the list.
//   params        (16) a nested record list of API_AddParType, whose owning
//                      records hold a handle of their own
//   textContent   (48) the element's text, NUL-terminated 8-bit characters
#define API_ELEMENT_MEMO_HANDLES(X)                                                                    \
    X(polyCoords) X(polyEnds) X(polyArcs) X(vertexIDs) X(params) X(edgeIDs) X(contourIDs) X(meshPolyZ) \
    X(meshLevelCoords) X(meshLevelEnds) X(gables) X(sectionData) X(textContent) X(linkedData)           \
    X(customData) X(pictureData) X(styleData) X(auxData)

struct API_ElementMemo {
#define API_MEMO_HANDLE_FIELD(name) GSHandle name;
    API_ELEMENT_MEMO_HANDLES(API_MEMO_HANDLE_FIELD)
#undef API_MEMO_HANDLE_FIELD
    char otherData[56];  // 72..127: not handles
};
HOST_RECORD_SIZE(API_ElementMemo, 128);
HOST_FIELD_AT(API_ElementMemo, params, 16);
HOST_FIELD_AT(API_ElementMemo, edgeIDs, 20);
HOST_FIELD_AT(API_ElementMemo, textContent, 48);
HOST_FIELD_AT(API_ElementMemo, auxData, 68);
HOST_FIELD_AT(API_ElementMemo, otherData, 72);

// Each handle field of the memo record, in record order, with its name.
struct API_MemoHandleField {
    GSHandle API_ElementMemo::*field;
    const char*                name;
};
constexpr API_MemoHandleField API_ElementMemoHandles[] = {
#define API_MEMO_HANDLE_ENTRY(name) {&API_ElementMemo::name, #name},
    API_ELEMENT_MEMO_HANDLES(API_MEMO_HANDLE_ENTRY)
#undef API_MEMO_HANDLE_ENTRY
};
static_assert(sizeof API_ElementMemoHandles / sizeof API_ElementMemoHandles[0] == 18, "the memo has 18 handles");

// A point of the plan, in the host's length unit: x to the right, y upwards.
struct API_Coord3D {
    double x;
    double y;
    double z;
};
HOST_RECORD_SIZE(API_Coord3D, 24);

// An element's extent in the plan (selector 'CABO', host entry 70).
struct API_Box3D {
    double xMin;
    double yMin;
    double zMin;                  // the host's own; the align command ignores it
    double xMax;
    double yMax;
    double zMax;                  // the host's own; the align command ignores it
};
HOST_RECORD_SIZE(API_Box3D, 48);
HOST_FIELD_AT(API_Box3D, xMin, 0);
HOST_FIELD_AT(API_Box3D, yMin, 8);
HOST_FIELD_AT(API_Box3D, xMax, 24);
HOST_FIELD_AT(API_Box3D, yMax, 32);
#define API_BOX3D_FIELDS(X) \
    X(xMin, xMin, Double, InOut) X(yMin, yMin, Double, InOut) X(xMax, xMax, Double, InOut) X(yMax, yMax, Double, InOut)

// Input record of the interactive point input (ACAPI_Interface,
// APIIo_GetPointID): the caller clears it and writes the prompt, the host
// writes the point the user entered.
struct API_GetPointType {
    char        prompt[256];      // NUL-terminated, shown while the host waits
    char        reserved1;
    UInt8       changeFilter;     // 0: the host keeps its input filter
    UInt8       changePlane;      // 0: the host keeps its input plane
    char        reserved2[101];
    API_Coord3D pos;              // the point entered
    char        reserved3[16];
};
HOST_RECORD_SIZE(API_GetPointType, 400);
HOST_FIELD_AT(API_GetPointType, prompt, 0);
HOST_FIELD_AT(API_GetPointType, changeFilter, 257);
HOST_FIELD_AT(API_GetPointType, changePlane, 258);
HOST_FIELD_AT(API_GetPointType, pos, 360);
#define API_GET_POINT_FIELDS(X) X(prompt, prompt, Chars, In) X(pos, pos, Point, Out)

// Input record of the interactive line input (APIIo_GetLineID): the caller
// gives the line's start, the host writes its other end.
struct API_GetLineType {
    char        prompt[256];      // NUL-terminated, shown while the host waits
    char        reserved1;
    UInt8       changeFilter;
    UInt8       changePlane;
    char        reserved2[77];
    API_Coord3D startCoord;       // where the line starts: the point entered before
    API_Coord3D pos;              // the other end, as the user entered it
    char        reserved3[16];
};
HOST_RECORD_SIZE(API_GetLineType, 400);
HOST_FIELD_AT(API_GetLineType, prompt, 0);
HOST_FIELD_AT(API_GetLineType, changeFilter, 257);
HOST_FIELD_AT(API_GetLineType, changePlane, 258);
HOST_FIELD_AT(API_GetLineType, startCoord, 336);
HOST_FIELD_AT(API_GetLineType, pos, 360);
#define API_GET_LINE_FIELDS(X) X(prompt, prompt, Chars, In) X(startCoord, startCoord, Point, In) X(pos, pos, Point, Out)

// Edit kinds of ACAPI_Element_Edit (host entry 156).
constexpr Int32 APIEdit_Drag = FourCC("DRAG");

// Edit record of ACAPI_Element_Edit: a drag moves each listed element by
// toPoint - fromPoint.
struct API_EditPars {
    Int32       editKind;         // APIEdit_Drag
    UInt8       withDelete;       // 1: the element itself moves (no copy is left behind)
    char        reserved1[19];
    API_Coord3D fromPoint;
    API_Coord3D toPoint;
    char        reserved2[88];
};
HOST_RECORD_SIZE(API_EditPars, 160);
HOST_FIELD_AT(API_EditPars, editKind, 0);
HOST_FIELD_AT(API_EditPars, withDelete, 4);
HOST_FIELD_AT(API_EditPars, fromPoint, 24);
HOST_FIELD_AT(API_EditPars, toPoint, 48);
#define API_EDIT_PARS_FIELDS(X)                                                                       \
    X(editKind, editKind, FourCC, InOut) X(withDelete, withDelete, UInt8, InOut) X(fromPoint, fromPoint, Point, InOut) \
    X(toPoint, toPoint, Point, InOut)

// What the host calls for a registered palette: referenceID is the id the
// palette registered with, messageID what the host asks (1: close).
typedef Int32 (ACAPI_CALL* APIPaletteControlCallBackProc)(Int32 referenceID, Int32 messageID);
constexpr Int32 APIPalMsg_ClosePalette = 1;

// Palette registration (host entry 53).
struct API_PaletteRegistration {
    Int32                         dialogId;        // the palette's dialog id, widened with its sign
    APIPaletteControlCallBackProc controlCallback;
    Int32                         flags;           // 3
    char                          reserved[56];
};
HOST_RECORD_SIZE(API_PaletteRegistration, 68);
HOST_FIELD_AT(API_PaletteRegistration, dialogId, 0);
HOST_FIELD_AT(API_PaletteRegistration, controlCallback, 4);
HOST_FIELD_AT(API_PaletteRegistration, flags, 8);
#define API_PALETTE_REGISTRATION_FIELDS(X) \
    X(dialogId, dialogId, Int32, InOut) X(controlCallback, controlCallback, Callback, InOut) X(flags, flags, Int32, InOut)

HOST_RECORDS_END

#endif
