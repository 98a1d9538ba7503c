// The fields the host reads from an entity or a table record: one table a
// type, each line a group code and the field its value fills (a number, a
// whole number or a name), taken from the first group of that code before
// an embedded object (101: R2018's MTEXT columns, an ATTRIB's MTEXT). Every
// value read is checked here, at load: one that is no number (DxfGroups.h)
// is refused with the entity and the line. A field the entity lacks keeps
// its default.
#ifndef ZARIK_HOST_DXF_FIELDS_H
#define ZARIK_HOST_DXF_FIELDS_H

#include "scenario/dxf/DxfGroups.h"

#include <string_view>

namespace host::dxf {

struct Fields {
    // 10, 20: TEXT's, ATTRIB's, MTEXT's and INSERT's insertion point, BLOCK's base point
    double x = 0, y = 0;
    // 11, 21: TEXT's and ATTRIB's second alignment point
    double alignX = 0, alignY = 0;
    bool   hasAlignX = false, hasAlignY = false;
    // 11, 21: MTEXT's direction
    double directionX = 0, directionY = 0;
    // 12, 22 and 41: MULTILEADER's text location and text height
    double textX = 0, textY = 0, textHeight = 1;
    bool   hasTextX = false, hasTextY = false;
    double height = 0;         // 40: TEXT, ATTRIB, MTEXT
    double widthFactor = 1;    // 41: TEXT, ATTRIB
    double width = 0;          // 41: MTEXT's reference rectangle, 0 none
    double lineSpacing = 1;    // 44: MTEXT
    double rotation = 0;       // 50, degrees counter-clockwise
    double radius = 0;         // 40: CIRCLE, ARC
    double scaleX = 1, scaleY = 1;             // 41, 42: INSERT
    double columnSpacing = 0, rowSpacing = 0;  // 44, 45: INSERT (a MINSERT's grid)
    int    columns = 1, rows = 1;              // 70, 71: INSERT
    int    hJustify = 0, vJustify = 0;  // 72, and 73 (TEXT) or 74 (ATTRIB)
    int    attachment = 1;              // 71: MTEXT, 1..9 top left to bottom right
    int    flags = 0, color = 0;        // 70, 62: LAYER
    std::string_view name;              // 2: INSERT's block, BLOCK's and LAYER's name
};

// The fields of an entity or record, by its type (TEXT, ATTRIB, MTEXT,
// MULTILEADER, INSERT, CIRCLE, ARC, BLOCK, LAYER; any other has none).
// Throws DxfError naming the entity and the line of a value that is no number.
Fields ReadFields(const GroupSpan& span);

// The number a group holds, and its whole number; throw DxfError as
// ReadFields does.
double Coordinate(const GroupSpan& span, size_t group);
int    WholeNumber(const GroupSpan& span, size_t group);

}  // namespace host::dxf

#endif
