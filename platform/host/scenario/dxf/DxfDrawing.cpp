#include "scenario/dxf/DxfDrawing.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace host::dxf {

std::string_view Drawing::Line(size_t line) const
{
    size_t begin = lineStarts[line], end = lineStarts[line + 1];
    while (end > begin && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
        --end;
    return std::string_view(bytes).substr(begin, end - begin);
}

std::optional<std::string_view> Drawing::First(const Entity& entity, int code) const
{
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g)
        if (groups[g].code == code)
            return Value(groups[g]);
    return std::nullopt;
}

bool Drawing::Utf8() const
{
    // AC1021 is R2007; the versions sort as their text.
    return version.size() == 6 && version.compare(0, 2, "AC") == 0 && version >= "AC1021";
}

namespace {

constexpr double Pi = 3.14159265358979323846;

std::string LineText(size_t line)
{
    return "line " + std::to_string(line + 1);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The file's lines and groups, checked for the form dxflib reads (a group
// code, an integer, on a line of its own, then its value; lines shorter than
// the longest dxflib reads whole; 0 EOF at the end), so that a file dxflib
// would misread stops here with its line.
void IndexGroups(Drawing& drawing)
{
    const std::string& bytes = drawing.bytes;
    static const char binarySentinel[] = "AutoCAD Binary DXF";
    if (bytes.compare(0, sizeof binarySentinel - 1, binarySentinel) == 0)
        throw DxfError("line 1: a binary DXF file; dxflib reads DXF as text only: save the drawing as ASCII DXF");
    drawing.lineStarts.push_back(0);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
            drawing.lineStarts.push_back(i + 1);
    if (drawing.lineStarts.back() != bytes.size())
        drawing.lineStarts.push_back(bytes.size());
    const size_t lines = drawing.lineStarts.size() - 1;
    if (lines == 0)
        throw DxfError("line 1: empty, not a DXF drawing");
    for (size_t line = 0; line < lines; ++line) {
        if (drawing.lineStarts[line + 1] - drawing.lineStarts[line] >= DL_DXF_MAXLINE - 1)
            throw DxfError(LineText(line) + ": longer than " + std::to_string(DL_DXF_MAXLINE - 2) +
                           " bytes, which a DXF line never is");
        if (line % 2 != 0)
            continue;
        const std::string_view code = Trimmed(drawing.Line(line));
        char* end = nullptr;
        const std::string text(code);
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < 0 || value > 1071)
            throw DxfError(LineText(line) + ": not a group code, so not a DXF drawing (or not one written as text)");
        drawing.groups.push_back({(int)value, line});
    }
    if (lines % 2 != 0)
        throw DxfError(LineText(lines - 1) + ": the file ends after a group code, without its value (truncated?)");
    const Group& last = drawing.groups.back();
    if (last.code != 0 || Trimmed(drawing.Value(last)) != "EOF")
        throw DxfError(LineText(lines - 1) + ": the file ends without 0 EOF (truncated?)");
}

// Follows dxflib through the file: each group it hands over is the next of
// drawing.groups, and each entity it reads is the one that ended as the
// next entity's 0 group came (dxflib reads an entity when the next begins).
class Collector : public DL_CreationAdapter {
public:
    explicit Collector(Drawing& drawing) : drawing(drawing) {}

    void processCodeValuePair(unsigned int code, const std::string& value) override
    {
        if (next >= drawing.groups.size() || (unsigned)drawing.groups[next].code != code) {
            // Not thrown through dxflib, which would leave its file open.
            if (mismatch.empty())
                mismatch = LineText(next < drawing.groups.size() ? drawing.groups[next].line : 0) +
                           ": dxflib read another group than stands here";
            return;
        }
        const size_t at = next++;
        if (code == 0) {
            Close(at);
            Open(at, std::string(Trimmed(value)));
        } else if (current >= 0) {
            Entity& entity = drawing.entities[(size_t)current];
            if (code == 5 && entity.handle.empty())
                entity.handle = std::string(Trimmed(value));
            else if (code == 8)
                entity.layer = value;
            else if (code == 67)
                entity.paperSpace = Trimmed(value) == "1";
        } else if (code == 2 && afterSection) {
            section = std::string(Trimmed(value));
        } else if (code == 2 && afterBlock) {
            block = value;
        }
        if (code != 0) {
            afterSection = false;
            afterBlock = false;
        }
    }

    void setVariableString(const std::string& key, const std::string& value, int) override
    {
        if (key == "$ACADVER")
            drawing.version = value;
        else if (key == "$DWGCODEPAGE")
            drawing.codePage = value;
    }

    void addLayer(const DL_LayerData& data) override
    {
        Layer& layer = drawing.layers[data.name];
        layer.frozen = (data.flags & 1) != 0;
        layer.locked = (data.flags & 4) != 0;
        layer.off = getAttributes().getColor() < 0;
    }

    void addText(const DL_TextData& data) override
    {
        if (Entity* entity = Read()) {
            TextPlacement text;
            text.x = data.ipx, text.y = data.ipy, text.alignX = data.apx, text.alignY = data.apy;
            text.height = data.height, text.widthFactor = data.xScaleFactor;
            text.rotation = data.angle * 180.0 / Pi;
            text.hJustify = data.hJustification, text.vJustify = data.vJustification;
            entity->text = text;
        }
    }

    void addMText(const DL_MTextData& data) override
    {
        if (Entity* entity = Read()) {
            TextPlacement text;
            text.multiline = true;
            text.x = data.ipx, text.y = data.ipy;
            text.height = data.height, text.width = data.width;
            text.attachment = data.attachmentPoint;
            text.lineSpacing = data.lineSpacingFactor > 0 ? data.lineSpacingFactor : 1;
            // dxflib's angle from a direction vector loses its quadrant: take
            // the vector itself when there is one.
            text.rotation = data.angle * 180.0 / Pi;
            if (data.dirx != 0 || data.diry != 0)
                text.rotation = std::atan2(data.diry, data.dirx) * 180.0 / Pi;
            entity->text = text;
        }
    }

    void addInsert(const DL_InsertData& data) override
    {
        if (Entity* entity = Read())
            entity->insert = InsertPlacement{data.name, data.ipx, data.ipy, data.sx, data.sy, data.angle};
    }

    void addCircle(const DL_CircleData& data) override
    {
        if (Entity* entity = Read())
            entity->radius = data.radius;
    }

    void addArc(const DL_ArcData& data) override
    {
        if (Entity* entity = Read())
            entity->radius = data.radius;
    }

    void Finish()
    {
        if (!mismatch.empty())
            throw DxfError(mismatch);
        Close(drawing.groups.size());
    }

private:
    // The entity dxflib hands over now: the one that ended last.
    Entity* Read() { return ended >= 0 ? &drawing.entities[(size_t)ended] : nullptr; }

    void Close(size_t at)
    {
        ended = current;
        if (current >= 0)
            drawing.entities[(size_t)current].endGroup = at;
        current = -1;
    }

    void Open(size_t at, const std::string& type)
    {
        afterSection = type == "SECTION";
        afterBlock = type == "BLOCK";
        if (type == "SECTION" || type == "ENDSEC" || type == "EOF") {
            section.clear();
            return;
        }
        if (type == "ENDBLK") {
            block.clear();
            return;
        }
        const bool inBlock = section == "BLOCKS" && !block.empty();
        if (!(section == "ENTITIES" || inBlock) || type == "BLOCK")
            return;
        Entity entity;
        entity.type = type;
        entity.firstGroup = at;
        entity.block = inBlock ? block : std::string();
        if (type == "VERTEX" || type == "SEQEND" || type == "ATTRIB")
            entity.owner = owner;
        else
            owner = (int)drawing.entities.size();
        current = (int)drawing.entities.size();
        if (inBlock)
            drawing.blockEntities[block].push_back(drawing.entities.size());
        drawing.entities.push_back(std::move(entity));
    }

    Drawing&    drawing;
    size_t      next = 0;       // the next group dxflib hands over
    int         current = -1;   // the entity being read
    int         ended = -1;     // the entity that ended last
    int         owner = -1;     // the last entity that VERTEX, ATTRIB and SEQEND follow
    std::string section, block;
    bool        afterSection = false, afterBlock = false;
    std::string mismatch;
};

}  // namespace

Drawing ReadDrawing(const std::string& path, const std::string& shown)
{
    namespace fs = std::filesystem;
    Drawing drawing;
    drawing.shown = shown;
    std::error_code error;
    if (fs::is_directory(fs::u8path(path), error))
        throw DxfError("is a folder, not a DXF drawing");
    if (!fs::exists(fs::u8path(path), error))
        throw DxfError("no such file");
    // A device or a pipe is never a drawing, and could be read forever.
    if (!fs::is_regular_file(fs::u8path(path), error))
        throw DxfError("not a file a drawing is kept in");
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        throw DxfError("cannot be read");
    std::ostringstream all;
    all << file.rdbuf();
    drawing.bytes = all.str();
    IndexGroups(drawing);

    Collector collector(drawing);
    DL_Dxf reader;
    if (!reader.in(fs::u8path(path).string(), &collector))
        throw DxfError("cannot be read");
    collector.Finish();
    if (drawing.entities.empty() && drawing.layers.empty() && drawing.version.empty())
        throw DxfError("line 1: no header, table or entity: not a DXF drawing");
    return drawing;
}

}  // namespace host::dxf
