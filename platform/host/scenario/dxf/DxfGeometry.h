// Where a drawing's entities stand: the points of each entity that a move
// translates, and the box the host gives it. A text's extent is estimated
// from its height, width factor and length: each character advances 0.6 of
// the height (times the width factor), a line of an MTEXT is 5/3 of the
// height apart (times its spacing factor), and the rectangle is placed by
// the text's justification and turned by its rotation; the box holds the
// turned rectangle. An insert's box holds its block's extent, scaled,
// turned and placed (a MINSERT's whole grid of rows and columns); each
// block's extent is computed once, and a block that inserts itself
// (directly or through others) counts there as its insertion point.
//
// A box that no double holds (a scale of 1e308, a text height of 1e308) is
// returned non-finite, never cut to a finite one, so that the plan can keep
// the entity as one it cannot place.
#ifndef ZARIK_HOST_DXF_GEOMETRY_H
#define ZARIK_HOST_DXF_GEOMETRY_H

#include "session/Plan.h"
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfFields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

constexpr double CharacterAdvance = 0.6;     // of the height, times the width factor
constexpr double MTextLineSpacing = 5.0 / 3;  // of the height, times the spacing factor

// A point of an entity: its x group and its y group (the next).
struct PointGroups {
    size_t x = 0, y = 0;
};

// A text's placement (TEXT, ATTRIB, MTEXT, a MULTILEADER's text).
struct TextPlacement {
    bool   multiline = false;       // MTEXT's way
    double x = 0, y = 0;            // insertion point
    double alignX = 0, alignY = 0;  // TEXT, ATTRIB: second alignment point
    double height = 0;
    double widthFactor = 1;     // TEXT, ATTRIB
    double rotation = 0;        // degrees, counter-clockwise
    int    hJustify = 0, vJustify = 0;
    int    attachment = 1;      // MTEXT: 1..9, top left to bottom right
    double width = 0;           // MTEXT: the reference rectangle's width, 0 none
    double lineSpacing = 1;     // MTEXT
};

// TEXT, ATTRIB and MTEXT: the entities placed as texts of their own.
bool IsText(std::string_view type);
// The placement of such an entity from its fields. A TEXT or ATTRIB
// without its second alignment point (11, 21) takes its first for it, as
// CAD programs do.
TextPlacement PlacementOf(std::string_view type, const Fields& fields);

// The groups of the entity's own points that are places in the drawing (not
// directions, sizes or offsets), in order.
std::vector<PointGroups> PlacePoints(const Drawing& drawing, const Entity& entity);

// The estimated box of a text's rectangle.
Box TextBox(const TextPlacement& text, const std::string& plain);

// The entities that follow an entity and belong to it (VERTEX, ATTRIB, SEQEND).
std::vector<size_t> OwnedEntities(const Drawing& drawing, size_t entity);

// The boxes of a drawing's entities, with each block's extent kept once
// computed.
class Extents {
public:
    explicit Extents(const Drawing& drawing);

    // The box of an entity with its points and those of what it owns; none:
    // it has no point to place it by. text: its plain text (TEXT, ATTRIB,
    // MTEXT, MULTILEADER), for its extent. Throws DxfError for a number
    // that is none.
    std::optional<Box> EntityBox(size_t entity, const std::string& text);

    // The blocks found inserting themselves so far, in the order found.
    const std::vector<std::string>& SelfInserting() const { return selfInserting; }

private:
    enum class State : unsigned char { Unseen, Open, Done };

    void Resolve(size_t block);
    std::optional<Box> LocalBox(size_t entity, const std::string& text, bool pointsOnly);

    const Drawing&                 drawing;
    std::vector<State>             states;   // by block
    std::vector<std::optional<Box>> extents;  // by block, once Done: its entities' box in its coordinates
    std::vector<bool>              cycled;   // by block: found inserting itself
    std::vector<std::string>       selfInserting;
};

}  // namespace host::dxf

#endif
