/*
 * Turns a recorded call's bytes back into readable text. AppendArguments looks up the entry's form
 * and walks its arguments with two Readers, one at the given parts and one at the returned parts;
 * AppendArgumentPart picks the decoder for each argument, and records go on through AppendRecord
 * and AppendFields. The decoders read no field names from the tape, only values, so each must
 * consume just the bytes that were written, shown or not, or whatever follows is read from the
 * wrong place.
 */
#include "calls/CallDecode.h"

#include "HostTable.h"
#include "session/ErrorCodes.h"
#include "session/Plan.h"
#include "session/PlanJson.h"
#include "util/NumberText.h"
#include "util/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace host {
namespace calls {

namespace {

// Reads the tape's bytes back in the order CallTape wrote them.
struct Reader {
    // Held by reference, so the tape's bytes must outlive the Reader.
    const std::string& bytes;
    size_t             at;

    template <typename T>
    T Get()
    {
        // A value that would run past the end of the tape comes back as zero, yet at still moves
        // on. The copy goes through memcpy because a value can start at any offset, aligned or
        // not.
        T value{};
        if (at + sizeof value <= bytes.size())
            std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string Text()
    {
        // The low 15 bits are the number of bytes that follow and the top bit asks for dots after
        // them: a mark of 0x8005 means five bytes, shown quoted and then "...". A length that runs
        // past the end of the tape gives an empty text.
        const UInt16 mark = Get<UInt16>();
        const size_t length = mark & 0x7FFF;
        std::string text = at + length <= bytes.size() ? bytes.substr(at, length) : std::string();
        at += length;
        std::string shown = Quoted(text);
        if (mark & 0x8000)
            shown += "...";
        return shown;
    }
};

// 32-bit: a 64-bit division is a call of its own on this target.
std::string HandleText(UInt32 number)
{
    std::string text;
    AppendHandle(text, number);
    return text;
}

// "h1-h4,h6": numbers in order, each run of consecutive ones as a range.
void AppendHandleSet(std::string& text, const UInt32* numbers, size_t count)
{
    for (size_t i = 0; i < count;) {
        size_t j = i;
        // For 1, 2, 3, 4, 6 the first pass moves j from 0 to 3 and writes h1-h4; then i becomes 4
        // and h6 stands alone. NotAHandle is a marker and not a number to count on from, so a
        // range does not continue past it.
        while (j + 1 < count && numbers[j + 1] == numbers[j] + 1 && numbers[j] != NotAHandle)
            ++j;
        if (i > 0)
            text += ',';
        AppendHandle(text, numbers[i]);
        if (j > i) {
            text += '-';
            AppendHandle(text, numbers[j]);
        }
        i = j + 1;
    }
}

void AppendEntryKind(std::string& text, Int32 kind)
{
    // A kind that TypeOfEntryKind has no element type for still shows its number, after the word
    // "kind".
    std::optional<Int32> type = TypeOfEntryKind(kind);
    if (type) {
        text += ElementTypeName(*type);
    } else {
        text += "kind ";
        AppendNumber(text, kind);
    }
}

void AppendValue(std::string& text, FieldKind kind, UInt32 value)
{
    switch (kind) {
    case FieldKind::ElemType:
        text += ElementTypeName((Int32)value);
        break;
    case FieldKind::EntryKind:
        AppendEntryKind(text, (Int32)value);
        break;
    case FieldKind::FourCC:
        text += '\'';
        // The highest byte comes first, so 0x41424344 reads 'ABCD'. Bytes outside printable ASCII,
        // the backslash and the double quote go through Escaped.
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char c = (char)((value >> shift) & 0xFF);
            if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
                text += c;
            else
                text += Escaped(std::string(1, c));
        }
        text += '\'';
        break;
    case FieldKind::Handle:
    case FieldKind::HandleSet:
        AppendHandle(text, value);
        break;
    case FieldKind::Callback:
        // The address itself is not shown, only whether a callback was given.
        text += value != 0 ? "set" : "null";
        break;
    default:
        // The raw bits are taken as signed, so 0xFFFFFFFF shows as -1.
        AppendNumber(text, (Int32)value);
        break;
    }
}

// The fields of form, read from the tape; only those of role part are shown.
void AppendFields(std::string& text, Reader& in, const RecordForm& form, unsigned part)
{
    // Handles of HandleSet fields are gathered here while the other fields are written, then shown
    // together as "others=". There is room for 32; further ones are read from the tape but not
    // shown.
    UInt32 set[32];
    size_t setCount = 0;
    Int32 type = 0;
    bool first = true;
    for (size_t i = 0; i < form.count; ++i) {
        const Field& field = form.fields[i];
        // The first four bytes are only looked at here, with the reader left in place, because the
        // same field is read again below. When the first field is not a four-byte value, type
        // stays 0 and fields meant for one type are hidden.
        if (i == 0 && KindSize(field.kind) == 4 && field.kind != FieldKind::TextHandle) {
            // The record's type, which the fields after it may depend on.
            if (in.at + 4 <= in.bytes.size())
                std::memcpy(&type, in.bytes.data() + in.at, 4);
        }
        // An onlyForType of 0 means the field belongs to every type. A field that is not shown
        // still goes through its read below, since its bytes have to be consumed.
        const bool shown = ((unsigned)field.role & part) != 0 && (field.onlyForType == 0 || field.onlyForType == type);
        if (field.kind == FieldKind::HandleSet) {
            const UInt32 number = in.Get<UInt32>();
            if (shown && number != 0 && setCount < sizeof set / sizeof set[0])
                set[setCount++] = number;
            continue;
        }
        if (shown) {
            if (!first)
                text += ", ";
            first = false;
            text.append(field.name).append("=");
        }
        switch (field.kind) {
        case FieldKind::Int16: {
            const Int16 value = in.Get<Int16>();
            if (shown)
                AppendNumber(text, (Int32)value);
            break;
        }
        case FieldKind::UInt8: {
            const UInt8 value = in.Get<UInt8>();
            if (shown)
                AppendNumber(text, (Int32)value);
            break;
        }
        case FieldKind::Double: {
            const double value = in.Get<double>();
            if (shown)
                text += NumberText(value);
            break;
        }
        case FieldKind::Point: {
            API_Coord3D point;
            point.x = in.Get<double>();
            point.y = in.Get<double>();
            point.z = in.Get<double>();
            if (shown)
                text += PointText(point);
            break;
        }
        case FieldKind::Chars: {
            std::string quoted = in.Text();
            if (shown)
                text += quoted;
            break;
        }
        case FieldKind::TextHandle: {
            const UInt32 number = in.Get<UInt32>();
            in.Get<UInt32>();  // the block's size
            const std::string quoted = in.Text();
            if (shown) {
                AppendHandle(text, number);
                if (number != 0 && number != NotAHandle)
                    text.append(" ").append(quoted);
            }
            break;
        }
        default: {
            const UInt32 raw = in.Get<UInt32>();
            if (shown)
                AppendValue(text, field.kind, raw);
            break;
        }
        }
    }
    // The comma is left out when no field came before the set.
    if (setCount != 0) {
        text.append(first ? "" : ", ").append("others=");
        AppendHandleSet(text, set, setCount);
    }
}

// A record of one field (a value passed by address) shows that value alone.
void AppendRecord(std::string& text, Reader& in, const RecordForm& form, unsigned part)
{
    // One byte leads the record: 0 for null, NotFilled for a record that was not filled, and
    // otherwise the fields follow. In the first two cases nothing more is read.
    const UInt8 present = in.Get<UInt8>();
    if (present == 0) {
        text += "null";
        return;
    }
    if (present == NotFilled) {
        text += "not filled";
        return;
    }
    if (form.count == 1) {
        const size_t start = text.size();
        AppendFields(text, in, form, part);
        // The search starts where this record's text starts, so the "=" of the argument's own name
        // is not hit. A field written as "count=5" is cut down to "5"; when the field was not
        // shown there is nothing to cut.
        const size_t equals = text.find('=', start);
        if (equals != std::string::npos)
            text.erase(start, equals + 1 - start);
        return;
    }
    text += '{';
    AppendFields(text, in, form, part);
    text += '}';
}

void AppendNeigs(std::string& text, Reader& in, UInt32 more)
{
    const UInt16 kept = in.Get<UInt16>();
    text += '[';
    for (UInt16 i = 0; i < kept; ++i) {
        const Int32 kind = in.Get<Int32>();
        const Int32 index = in.Get<Int32>();
        text += i > 0 ? ", {neigKind=" : "{neigKind=";
        AppendEntryKind(text, kind);
        text += ", elemIndex=";
        AppendNumber(text, index);
        text += '}';
    }
    // The tape may keep fewer entries than the handle held. With 20 held and 16 kept, the list
    // ends in ", +4"; with none kept it is just "[+20]".
    if (more > kept) {
        text += kept > 0 ? ", +" : "+";
        AppendNumber(text, more - kept);
    }
    text += ']';
}

// One argument's part (In: as given, Out: as it came back); answers the
// value read for a Value argument.
UInt32 AppendArgumentPart(std::string& text, Reader& in, const ArgForm& arg, unsigned part, UInt32 previous)
{
    switch (arg.kind) {
    case ArgKind::Value: {
        const UInt32 value = in.Get<UInt32>();
        AppendValue(text, arg.valueKind, value);
        return value;
    }
    case ArgKind::Text:
        if (in.Get<UInt8>() != 0)
            text += in.Text();
        else
            text += "null";
        break;
    case ArgKind::Record:
        // A record that goes both ways shows only the fields of the part being read, so given and
        // returned values stand on their own sides of the arrow. One that goes a single way is
        // masked with FieldRole::InOut instead.
        AppendRecord(text, in, *arg.form, arg.way == ArgWay::InOut ? part : (unsigned)FieldRole::InOut);
        break;
    case ArgKind::InputRecord:
        // The record's layout depends on the code passed just before it, which is why previous is
        // handed in. The wrong form would read the fields at the wrong offsets.
        AppendRecord(text, in, (Int32)previous == APIIo_GetLineID ? *arg.lineForm : *arg.form, part);
        break;
    case ArgKind::NeigList: {
        const UInt32 number = in.Get<UInt32>();
        if (number == 0 || number == NotAHandle) {
            in.at += 2 + 8 * (size_t)in.Get<UInt16>();
            AppendHandle(text, number);
        } else {
            AppendNeigs(text, in, 0);
        }
        break;
    }
    case ArgKind::HandleOut: {
        const UInt8 present = in.Get<UInt8>();
        if (present == 0 || present == NotFilled) {
            text += present == 0 ? "null" : "not filled";
            break;
        }
        // number is the handle that came back and held is how many entries it had, which
        // AppendNeigs compares with the count kept on the tape.
        const UInt32 number = in.Get<UInt32>();
        const UInt32 held = in.Get<UInt32>();
        AppendHandle(text, number);
        if (number != 0 && number != NotAHandle) {
            text += ' ';
            AppendNeigs(text, in, held);
        } else {
            // There is no list to show, but its bytes are still passed over: Get takes the
            // two-byte count, then each entry is two Int32 values, 8 bytes.
            in.at += 8 * (size_t)in.Get<UInt16>();
        }
        break;
    }
    case ArgKind::Token:
        break;
    }
    return 0;
}

}  // namespace

void AppendNumber(std::string& text, Int32 value)
{
    // The longest Int32, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code needs no check.
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, (size_t)(written.ptr - digits));
}
void AppendNumber(std::string& text, UInt32 value)
{
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, (size_t)(written.ptr - digits));
}

void AppendHandle(std::string& text, UInt32 number)
{
    if (number == 0) {
        text += "null";
    } else if (number == NotAHandle) {
        text += "not-a-handle";
    } else {
        text += 'h';
        AppendNumber(text, number);
    }
}


std::string ResultText(const TapeCall& call)
{
    // For AllocateHandle the result field holds a handle number and not an error code, so this
    // case must come before ErrorName; a 0 reads "null".
    if (call.entry == GSRootAllocate)
        return HandleText((UInt32)call.result);
    if (!call.returned)
        return "(did not return)";
    return ErrorName(call.result);
}

const char* GSRootName(int entry)
{
    return entry == GSRootAllocate ? "AllocateHandle" : "FreeHandle";
}

void AppendArguments(std::string& text, const CallTape& tape, const TapeCall& call)
{
    if (call.entry == GSRootAllocate) {
        text += "size=";
        AppendNumber(text, (Int32)call.size);
        return;
    }
    if (call.entry == GSRootFree) {
        // For FreeHandle the result field carries the number of the handle being freed.
        AppendHandle(text, (UInt32)call.result);
        return;
    }
    const EntryForm* form = tape.FormOf(call.entry);
    if (form == nullptr)
        return;
    // The In parts in argument order, then the Out parts; an argument may
    // read the value given just before it (entry 72's code).
    Reader in{tape.Bytes(), call.inAt};
    // The returned parts lie at their own offset, so both readers advance through the arguments
    // side by side.
    Reader out{tape.Bytes(), call.outAt};
    UInt32 previous = 0;
    bool first = true;
    for (int i = 0; i < form->count; ++i) {
        const ArgForm& arg = form->args[i];
        // Nothing is read from the tape for a Token, and it is left out of the text.
        if (arg.kind == ArgKind::Token)
            continue;
        if (!first)
            text += ", ";
        first = false;
        text.append(arg.name).append("=");
        const unsigned way = (unsigned)arg.way;
        const size_t start = text.size();
        UInt32 value = 0;
        if (way & (unsigned)ArgWay::In)
            value = AppendArgumentPart(text, in, arg, (unsigned)FieldRole::In, previous);
        if ((way & (unsigned)ArgWay::Out) && call.returned) {
            const bool given = text.size() > start;
            const size_t before = text.size();
            // The arrow is four characters long, and the check below compares what follows it, at
            // before + 4. It is tested only when given is true, since otherwise no arrow was
            // written and that position could lie past the end of the text.
            if (given)
                text += " -> ";
            AppendArgumentPart(text, out, arg, (unsigned)FieldRole::Out, previous);
            // A record given but none came back, or nothing of it shown as
            // filled: what was given.
            if (given && (text.compare(before + 4, std::string::npos, "null") == 0 ||
                          text.compare(before + 4, std::string::npos, "{}") == 0))
                text.resize(before);
        }
        // Updated only after both parts are decoded, so the given and the returned record are read
        // with the same preceding value, and so with the same form.
        previous = value;
    }
}

std::string ArgumentsText(const CallTape& tape, const TapeCall& call)
{
    std::string text;
    AppendArguments(text, tape, call);
    return text;
}

std::string RecordText(CallTape& tape, const RecordForm& form, const void* address)
{
    // The record takes the same path as a logged call's, written to the tape and decoded from the
    // offset CopyRecord answers, so both look alike.
    const UInt32 at = tape.CopyRecord(form, address);
    Reader in{tape.Bytes(), at};
    std::string text;
    AppendRecord(text, in, form, (unsigned)FieldRole::InOut);
    return text;
}

}  // namespace calls
}  // namespace host
