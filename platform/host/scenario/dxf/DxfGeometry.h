// Where a drawing's entities stand: the points of each entity that a move
// translates, and the box the host gives it. A text's extent is estimated
// from its height, width factor and length: each character advances 0.6 of
// the height (times the width factor), a line of an MTEXT is 5/3 of the
// height apart (times its spacing factor), and the rectangle is placed by
// the text's justification and turned by its rotation; the box holds the
// turned rectangle.
#ifndef ZARIK_HOST_DXF_GEOMETRY_H
#define ZARIK_HOST_DXF_GEOMETRY_H

#include "session/Plan.h"
#include "scenario/dxf/DxfDrawing.h"

#include <string>
#include <vector>

namespace host::dxf {

constexpr double CharacterAdvance = 0.6;     // of the height, times the width factor
constexpr double MTextLineSpacing = 5.0 / 3;  // of the height, times the spacing factor

// A point of an entity: its x group and its y group (the next).
struct PointGroups {
    size_t x = 0, y = 0;
};

// The groups of the entity's own points that are places in the drawing (not
// directions, sizes or offsets), in order. Throws DxfError for a coordinate
// that is no number.
std::vector<PointGroups> PlacePoints(const Drawing& drawing, const Entity& entity);
double Number(const Drawing& drawing, size_t group, const Entity& entity);

// The box of an entity with its points; none: it has no point to place it by.
// text: the entity's plain text (TEXT, MTEXT, MULTILEADER), for its extent.
// Throws DxfError for a number that is none.
std::optional<Box> EntityBox(const Drawing& drawing, size_t entity, const std::string& text);

// The estimated box of a text's rectangle.
Box TextBox(const TextPlacement& text, const std::string& plain);

// The entities that follow an entity and belong to it (VERTEX, ATTRIB, SEQEND).
std::vector<size_t> OwnedEntities(const Drawing& drawing, size_t entity);

}  // namespace host::dxf

#endif
