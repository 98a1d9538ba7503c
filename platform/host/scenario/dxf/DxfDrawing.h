// A DXF drawing as read: the file's bytes and lines, every group with the
// line it stands on, and its entities as dxflib reads them. dxflib reads the
// groups and the entities it knows (texts, multi-line texts, leaders,
// inserts, circles and arcs, the layer table, the header's variables); the
// handles, the line of each group and the entities it does not know are
// taken from the groups it hands over, so that the drawing can be written
// back group by group.
#ifndef ZARIK_HOST_DXF_DRAWING_H
#define ZARIK_HOST_DXF_DRAWING_H

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

// What is wrong with a drawing: "line 12: ..." or "entity 2F (TEXT): ...".
struct DxfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Group {
    int    code = 0;
    size_t line = 0;  // the code's line, from 0; the value stands on the next
};

// A text's placement as dxflib reads it (TEXT and MTEXT).
struct TextPlacement {
    bool   multiline = false;   // MTEXT
    double x = 0, y = 0;        // insertion point
    double alignX = 0, alignY = 0;  // TEXT: second alignment point
    double height = 0;
    double widthFactor = 1;     // TEXT
    double rotation = 0;        // degrees, counter-clockwise
    int    hJustify = 0, vJustify = 0;  // TEXT: 72 and 73
    int    attachment = 1;      // MTEXT: 1..9, top left to bottom right
    double width = 0;           // MTEXT: the reference rectangle's width, 0 none
    double lineSpacing = 1;     // MTEXT
};

struct InsertPlacement {
    std::string block;
    double      x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;  // degrees
};

struct Entity {
    std::string type;     // "TEXT", "LWPOLYLINE", ...
    std::string handle;   // as the file writes it, "2F"; empty: none
    std::string layer = "0";
    size_t      firstGroup = 0, endGroup = 0;  // its groups, from its 0 group on
    bool        paperSpace = false;
    std::string block;    // the block it belongs to; empty: the ENTITIES section
    int         owner = -1;  // VERTEX, ATTRIB, SEQEND: the entity they follow
    std::optional<TextPlacement>   text;
    std::optional<InsertPlacement> insert;
    std::optional<double>          radius;  // CIRCLE, ARC
};

struct Layer {
    bool frozen = false, locked = false, off = false;
};

struct Drawing {
    std::string              shown;   // the file as messages name it
    std::string              bytes;
    std::vector<size_t>      lineStarts;  // each line's first byte; one past the last line's end last
    std::vector<Group>       groups;
    std::vector<Entity>      entities;    // in the file's order, blocks' entities too
    std::map<std::string, Layer> layers;
    std::map<std::string, std::vector<size_t>> blockEntities;  // each block's entities, in order
    std::string              version;     // $ACADVER, "AC1015"
    std::string              codePage;    // $DWGCODEPAGE, "ANSI_1252"

    // A line without its line end.
    std::string_view Line(size_t line) const;
    std::string_view Value(const Group& group) const { return Line(group.line + 1); }
    // The value of the entity's first group with this code; none: it has none.
    std::optional<std::string_view> First(const Entity& entity, int code) const;
    // R2007 and later hold their texts in UTF-8.
    bool Utf8() const;
};

// Reads the file; throws DxfError naming the line or the entity.
Drawing ReadDrawing(const std::string& path, const std::string& shown);

}  // namespace host::dxf

#endif
