// A DXF drawing as read: the file's bytes, its groups (DxfGroups.h), and
// what they make: the header's version and code page, the layer table, the
// blocks, and the entities of the ENTITIES section and of each block, each
// as the range of its groups. Nothing of an entity is copied out of the
// bytes; its fields are read from its groups when the host needs them
// (DxfFields.h), so the drawing costs its bytes and a few words a group.
#ifndef ZARIK_HOST_DXF_DRAWING_H
#define ZARIK_HOST_DXF_DRAWING_H

#include "scenario/dxf/DxfGroups.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

constexpr size_t NoGroup = (size_t)-1;

struct Entity {
    size_t firstGroup = 0, endGroup = 0;  // its groups, from its 0 group on
    size_t handleGroup = NoGroup;         // its 5
    size_t layerGroup = NoGroup;          // its 8; none: layer "0"
    int    block = -1;   // the block it belongs to (Drawing::blocks); -1: the ENTITIES section
    int    owner = -1;   // VERTEX, ATTRIB, SEQEND: the entity they follow
    bool   paperSpace = false;  // 67 is 1
    bool   repeatedHandle = false;  // an element before it in the plan has its handle (DxfPlan)
};

struct Layer {
    bool frozen = false, locked = false, off = false;
};

struct Block {
    std::string         name;      // its BLOCK's 2, wherever it stands among the BLOCK's groups
    double              baseX = 0, baseY = 0;  // its base point: where an insert places it
    std::vector<size_t> entities;  // its entities, in order
};

// Names the drawing looks up as AutoCAD does, whatever the case of their
// ASCII letters ("Door" inserts the block "DOOR").
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct Drawing {
    std::string              shown;   // the file as messages name it
    std::string              bytes;
    std::vector<Group>       groups;      // up to 0 EOF; group g stands on lines 2g and 2g + 1
    std::vector<Entity>      entities;    // in the file's order, blocks' entities too
    std::vector<Block>       blocks;
    std::map<std::string, size_t, NameLess> blockNamed;  // the first block of each name
    std::map<std::string, Layer, NameLess>  layers;
    std::string              version;     // $ACADVER, "AC1015"
    std::string              codePage;    // $DWGCODEPAGE, "ANSI_1252"

    std::string_view Value(size_t group) const { return GroupValue(bytes, groups[group]); }
    int              Code(size_t group) const { return groups[group].code; }
    // The first byte of a line, counted from 0 (group g's code line is 2g,
    // its value line 2g + 1); for the line after 0 EOF's value, where what
    // the file holds after it starts.
    size_t           LineStart(size_t line) const;
    // A line without its line end, and its line end ("\n", "\r\n" or none).
    std::string_view Line(size_t line) const;
    std::string_view LineEnding(size_t line) const;

    std::string_view Type(const Entity& entity) const { return Trimmed(Value(entity.firstGroup)); }
    std::string_view Handle(const Entity& entity) const;  // empty: none
    std::string_view LayerOf(const Entity& entity) const;
    // The value of the entity's first group with this code; none: it has none.
    std::optional<std::string_view> First(const Entity& entity, int code) const;
    std::optional<size_t>           FirstGroup(const Entity& entity, int code) const;
    // "entity 2F (TEXT)", "entity without a handle (TEXT)".
    std::string Name(const Entity& entity) const;
    // R2007 and later hold their texts in UTF-8.
    bool Utf8() const;
    const Block* BlockNamed(std::string_view name) const;
};

// Reads the file; throws DxfError naming the line or the entity.
Drawing ReadDrawing(const std::string& path, const std::string& shown);
// Reads a drawing's bytes (the fuzz target's way in, and ReadDrawing's).
Drawing ReadDrawingBytes(std::string bytes, const std::string& shown);

}  // namespace host::dxf

#endif
