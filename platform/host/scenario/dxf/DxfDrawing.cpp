/*
 * Builds a drawing from a file's bytes in one forward pass. ReadDrawing loads the file and hands
 * the bytes to ReadDrawingBytes, which splits them into groups and runs Structure over them to
 * fill the layers, blocks and entities. Entities refer to groups by index and groups refer to the
 * bytes by offset, so the bytes must stay unchanged as long as the rest is used. The look-ups on
 * Drawing work from those indexes and search the bytes again when asked.
 */
#include "scenario/dxf/DxfDrawing.h"

#include "scenario/dxf/DxfFields.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace host::dxf {

namespace {

char UpperAscii(char c)
{
    // Bytes outside a to z pass unchanged, so the letters of a multi-byte text are compared
    // exactly.
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

bool IsOwned(std::string_view type)
{
    return type == "VERTEX" || type == "SEQEND" || type == "ATTRIB";
}

// Walks the groups record by record (a 0 group and those up to the next):
// sections, the header's variables, the layer table, blocks and entities.
class Structure {
public:
    explicit Structure(Drawing& drawing) : drawing(drawing) {}

    // Whether the groups hold a section (an empty drawing is one).
    bool Read()
    {
        const size_t count = drawing.groups.size();
        size_t g = 0;
        while (g < count && drawing.Code(g) != 0)
            ++g;  // groups before the first 0 (comments) belong to no record
        while (g < count) {
            size_t end = g + 1;
            while (end < count && drawing.Code(end) != 0)
                ++end;
            // The span ends before the next 0 group, so a record never sees the groups of its
            // successor.
            Record(GroupSpan{drawing.bytes, &drawing.groups, g, end});
            g = end;
        }
        return sections;
    }

private:
    enum class Section { None, Header, Tables, Blocks, Entities, Other };

    // What a record means depends on the section it stands in, so the section markers are tested
    // first. Records in the header, in an unknown section or outside any section fall through and
    // are dropped.
    void Record(const GroupSpan& span)
    {
        const std::string_view type = span.Type();
        if (type == "SECTION") {
            OpenSection(span);
            return;
        }
        if (type == "ENDSEC" || type == "EOF") {
            section = Section::None;
            Leave();
            return;
        }
        if (section == Section::Tables && type == "LAYER") {
            const Fields fields = ReadFields(span);
            Layer& layer = drawing.layers[std::string(fields.name)];
            // The flags are bits: 5 is both frozen and locked. A negative colour, such as -7,
            // means the layer is off. A later record with the same name overwrites these three
            // values.
            layer.frozen = (fields.flags & 1) != 0;
            layer.locked = (fields.flags & 4) != 0;
            layer.off = fields.color < 0;
            return;
        }
        if (section == Section::Blocks) {
            if (type == "BLOCK") {
                // Closes a block that had no ENDBLK, so its successor starts with no owner carried
                // over.
                Leave();
                Block block;
                const Fields fields = ReadFields(span);
                block.name = std::string(fields.name);
                block.baseX = fields.x;
                block.baseY = fields.y;
                block_ = (int)drawing.blocks.size();
                // The index is taken before the push, so it is the new block's own. emplace leaves
                // an existing entry alone, which keeps the first of two blocks with one name. A
                // block without a name is stored but cannot be looked up.
                if (!block.name.empty())
                    drawing.blockNamed.emplace(block.name, drawing.blocks.size());
                drawing.blocks.push_back(std::move(block));
            } else if (type == "ENDBLK") {
                // Records between ENDBLK and the next BLOCK are then skipped, because block_ is
                // -1.
                Leave();
            } else if (block_ >= 0) {
                Add(span, block_);
            }
            return;
        }
        if (section == Section::Entities)
            Add(span, -1);
    }

    void OpenSection(const GroupSpan& span)
    {
        Leave();
        sections = true;
        // Stays so for a name not matched below, and the section's records are ignored up to the
        // next section.
        section = Section::Other;
        std::string_view name;
        for (size_t g = span.first + 1; g < span.end; ++g)
            if (span.Code(g) == 2) {
                name = Trimmed(span.Value(g));
                break;
            }
        if (name == "HEADER") {
            section = Section::Header;
            // The variables carry no 0 group, so they all lie in the SECTION record's own span and
            // are read at once.
            Header(span);
        } else if (name == "TABLES") {
            section = Section::Tables;
        } else if (name == "BLOCKS") {
            section = Section::Blocks;
        } else if (name == "ENTITIES") {
            section = Section::Entities;
        }
    }

    // The header's variables: a 9 group names one, the next group is its value.
    void Header(const GroupSpan& span)
    {
        // Stops one group early so that the value at g + 1 is still within the span.
        for (size_t g = span.first + 1; g + 1 < span.end; ++g) {
            if (span.Code(g) != 9)
                continue;
            const std::string_view name = Trimmed(span.Value(g));
            if (name == "$ACADVER")
                drawing.version = std::string(Trimmed(span.Value(g + 1)));
            else if (name == "$DWGCODEPAGE")
                drawing.codePage = std::string(Trimmed(span.Value(g + 1)));
        }
    }

    // Out of a block (or into the next section): VERTEX, ATTRIB and SEQEND
    // follow an entity of the same block only.
    void Leave()
    {
        // The two are reset together: an owner index left over from one block would attach the
        // next block's stray VERTEX to a foreign entity.
        block_ = -1;
        owner = -1;
    }

    Entity Kept(const GroupSpan& span) const
    {
        Entity entity;
        entity.firstGroup = span.first;
        entity.endGroup = span.end;
        // The first 5 and the first 8 count, but the last 67 wins. A 67 whose value is not a whole
        // number makes the whole read throw.
        for (size_t g = span.first + 1; g < span.end; ++g) {
            const int code = span.Code(g);
            if (code == 5 && entity.handleGroup == NoGroup) {
                entity.handleGroup = g;
            } else if (code == 8 && entity.layerGroup == NoGroup) {
                entity.layerGroup = g;
            } else if (code == 67) {
                entity.paperSpace = WholeNumber(span, g) == 1;
            }
        }
        return entity;
    }

    void Add(const GroupSpan& span, int block)
    {
        Entity entity = Kept(span);
        entity.block = block;
        // The index the entity will have once pushed; blocks and owners refer to entities by it.
        const size_t index = drawing.entities.size();
        // An owned entity does not become an owner itself. With a POLYLINE at 7, the VERTEX
        // entities at 8 and 9 and the SEQEND at 10 all get owner 7. With nothing before it, an
        // owned entity keeps -1.
        if (IsOwned(span.Type()))
            entity.owner = owner;
        else
            owner = (int)index;
        if (block >= 0)
            drawing.blocks[(size_t)block].entities.push_back(index);
        drawing.entities.push_back(entity);
    }

    Drawing& drawing;
    bool     sections = false;  // a SECTION was read
    Section  section = Section::None;
    int      block_ = -1;  // the block being read
    int      owner = -1;   // the last entity that VERTEX, ATTRIB and SEQEND follow
};

}  // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = UpperAscii(a[i]), y = UpperAscii(b[i]);
        // Compared unsigned, so that bytes above 127 sort after ASCII whether or not char is
        // signed.
        if (x != y)
            return (unsigned char)x < (unsigned char)y;
    }
    // When one name begins the other, the shorter sorts first; equal lengths are equivalent names.
    return a.size() < b.size();
}

size_t Drawing::LineStart(size_t line) const
{
    const size_t group = line / 2;
    if (group < groups.size() && line % 2 == 1)
        return groups[group].value;
    if (line == 0)
        return 0;
    // After the value line of the group before.
    const size_t end = bytes.find('\n', groups[std::min(group, groups.size()) - 1].value);
    return end == std::string::npos ? bytes.size() : end + 1;
}

std::string_view Drawing::Line(size_t line) const
{
    const size_t begin = LineStart(line);
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos)
        end = bytes.size();
    // A carriage return is cut only when it stands right before the line's end, and never from an
    // empty line.
    if (end > begin && bytes[end - 1] == '\r')
        --end;
    return std::string_view(bytes).substr(begin, end - begin);
}

std::string_view Drawing::LineEnding(size_t line) const
{
    // Starts where Line stopped, so the carriage return it cut off belongs to the ending, and the
    // two together give back the whole line.
    const size_t content = LineStart(line) + Line(line).size();
    size_t end = bytes.find('\n', content);
    end = end == std::string::npos ? bytes.size() : end + 1;
    return std::string_view(bytes).substr(content, end - content);
}

std::string_view Drawing::Handle(const Entity& entity) const
{
    return entity.handleGroup == NoGroup ? std::string_view() : Trimmed(Value(entity.handleGroup));
}

std::string_view Drawing::LayerOf(const Entity& entity) const
{
    return entity.layerGroup == NoGroup ? std::string_view("0") : Trimmed(Value(entity.layerGroup));
}

std::optional<size_t> Drawing::FirstGroup(const Entity& entity, int code) const
{
    // The search starts after the 0 group, so the entity's type is never found by code 0.
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g)
        if (groups[g].code == code)
            return g;
    return std::nullopt;
}

std::optional<std::string_view> Drawing::First(const Entity& entity, int code) const
{
    if (std::optional<size_t> group = FirstGroup(entity, code))
        return Value(*group);
    return std::nullopt;
}

std::string Drawing::Name(const Entity& entity) const
{
    return GroupSpan{bytes, &groups, entity.firstGroup, entity.endGroup}.Name();
}

bool Drawing::Utf8() const
{
    // AC1021 is R2007; the versions sort as their text.
    return version.size() == 6 && version.compare(0, 2, "AC") == 0 && version >= "AC1021";
}

const Block* Drawing::BlockNamed(std::string_view name) const
{
    // The map compares through NameLess, so the view is looked up without making a string. The
    // pointer returned is into blocks and holds only while that vector doesn't grow.
    const auto found = blockNamed.find(name);
    return found == blockNamed.end() ? nullptr : &blocks[found->second];
}

Drawing ReadDrawingBytes(std::string bytes, const std::string& shown)
{
    Drawing drawing;
    drawing.shown = shown;
    drawing.bytes = std::move(bytes);
    // Read from the bytes in their final place, after the move.
    drawing.groups = ReadGroups(drawing.bytes);
    if (!Structure(drawing).Read())
        throw DxfError("line 1: no section (header, tables, entities): not a DXF drawing");
    return drawing;
}

Drawing ReadDrawing(const std::string& path, const std::string& shown)
{
    namespace fs = std::filesystem;
    const fs::path file = fs::u8path(path);
    std::error_code error;
    // With an error code these calls report failure as false instead of throwing, so a path that
    // cannot be examined ends in one of the refusals below.
    if (fs::is_directory(file, error))
        throw DxfError("is a folder, not a DXF drawing");
    if (!fs::exists(file, error))
        throw DxfError("no such file");
    // A device or a pipe is never a drawing, and could be read forever.
    if (!fs::is_regular_file(file, error))
        throw DxfError("not a file a drawing is kept in");
    // Read whole, in binary mode (a ^Z byte is no end), into a string of the
    // file's size: the bytes are held once.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw DxfError("cannot be read");
    std::string bytes;
    // The size only saves reallocations. If it is unavailable or changes meanwhile, the loop below
    // still reads to the end.
    const uintmax_t size = fs::file_size(file, error);
    if (!error && size < bytes.max_size())
        bytes.reserve((size_t)size);
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and fails, yet leaves bytes in the chunk; gcount lets
    // them be appended. The read after it yields 0 and ends the loop.
    while (in.read(chunk.data(), (std::streamsize)chunk.size()) || in.gcount() > 0)
        bytes.append(chunk.data(), (size_t)in.gcount());
    if (in.bad())
        throw DxfError("cannot be read");
    return ReadDrawingBytes(std::move(bytes), shown);
}

}  // namespace host::dxf
