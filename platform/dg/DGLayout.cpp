// Reading dialog layouts ('GSDG') and tooltip lists ('GSDH') from resource
// bytes. Every read is checked against the end of the bytes: a malformed
// resource gives an error naming the byte where it went wrong, never an
// overread.
#include "DGControl.h"

#include <set>
#include <string>

namespace dg {
namespace {

// A cursor over the bytes. It keeps a reference, so the vector must outlive it. A read that fails
// leaves the position where it was, and since the position never passes the end, Left cannot wrap
// below zero.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    size_t Offset() const { return pos_; }
    size_t Left() const { return bytes_.size() - pos_; }

    bool U16(UInt16& out)
    {
        if (Left() < 2) return false;
        // The low byte comes first: the bytes 2C 01 give 0x012C, which is 300.
        out = (UInt16)(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool U32(UInt32& out)
    {
        if (Left() < 4) return false;
        // Each byte is widened before it is shifted; as a plain int, a high byte of 0x80 or more
        // would be shifted into the sign bit.
        out = (UInt32)bytes_[pos_] | ((UInt32)bytes_[pos_ + 1] << 8) | ((UInt32)bytes_[pos_ + 2] << 16) |
              ((UInt32)bytes_[pos_ + 3] << 24);
        pos_ += 4;
        return true;
    }
    // A NUL-terminated string; false when the bytes end before the NUL.
    bool CString(std::string& out)
    {
        for (size_t end = pos_; end < bytes_.size(); ++end) {
            if (bytes_[end] == 0) {
                // The text leaves out the NUL, but the position moves past it. A NUL right at the
                // start gives an empty string and counts as success.
                out.assign(reinterpret_cast<const char*>(bytes_.data()) + pos_, end - pos_);
                pos_ = end + 1;
                return true;
            }
        }
        return false;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t                      pos_ = 0;
};

std::string At(size_t offset, const std::string& what)
{
    return "at byte " + std::to_string(offset) + ": " + what;
}

// The leading byte count must be the size of everything after it.
bool CheckByteCount(Reader& in, size_t total, std::string& error)
{
    UInt32 count = 0;
    if (!in.U32(count)) {
        error = At(0, "only " + std::to_string(total) + " bytes, too short for the byte count");
        return false;
    }
    // The subtraction cannot wrap, because the count was just read and total is therefore at least
    // 4. A resource of 20 bytes must begin with the count 16.
    if (count != total - 4) {
        error = At(0, "byte count " + std::to_string(count) + " does not match the " +
                          std::to_string(total - 4) + " bytes that follow it");
        return false;
    }
    return true;
}

}  // namespace

Parsed<DialogLayout> ParseDialogLayout(const std::vector<uint8_t>& bytes)
{
    // The value is set only at the very end, so each earlier return leaves an error and no
    // half-read layout.
    Parsed<DialogLayout> result;
    Reader in(bytes);
    if (!CheckByteCount(in, bytes.size(), result.error)) return result;

    DialogLayout layout;
    UInt16 zero1 = 0, zero2 = 0, width = 0, height = 0;
    // Six fields of 2 bytes follow the 4-byte count, which makes the 16 bytes of the header. The
    // reads stop at the first failure, so the offset in the error is that of the missing field.
    if (!in.U16(layout.settingA) || !in.U16(layout.settingB) || !in.U16(zero1) || !in.U16(zero2) ||
        !in.U16(width) || !in.U16(height)) {
        result.error = At(in.Offset(), "the header ends early (it is 16 bytes)");
        return result;
    }
    layout.width  = width;
    layout.height = height;
    size_t titleAt = in.Offset();
    if (!in.CString(layout.title)) {
        result.error = At(titleAt, "the title has no terminating NUL");
        return result;
    }
    UInt16 count = 0;
    if (!in.U16(count)) {
        result.error = At(in.Offset(), "the item count is missing");
        return result;
    }

    std::set<Int16> numbers;
    for (UInt16 n = 1; n <= count; ++n) {
        size_t itemAt = in.Offset();
        std::string which = "item record " + std::to_string(n) + " of " + std::to_string(count);
        // The fixed part of a record is eight 16-bit fields; a kind may add an icon id or a text
        // after it. Errors name the start of the record, not the field.
        UInt16 f[8];
        for (UInt16& field : f) {
            if (!in.U16(field)) {
                result.error = At(itemAt, which + " is truncated");
                return result;
            }
        }
        ItemLayout item;
        item.number      = (Int16)f[0];
        item.kind        = (Int16)f[1];
        item.setting     = f[2];
        // Positions are signed while sizes are not: 0xFFF6 as left means -10, so an item may begin
        // outside the dialog.
        item.rect.left   = (Int16)f[3];
        item.rect.top    = (Int16)f[4];
        item.rect.width  = f[5];
        item.rect.height = f[6];
        item.group       = f[7];
        // The number was read as signed, so values from 0x8000 up are negative and are refused
        // here along with 0. Other code relies on this when it uses 0 for no item.
        if (item.number <= 0) {
            result.error = At(itemAt, which + " has item number " + std::to_string(item.number) +
                                          " (item numbers start at 1)");
            return result;
        }
        // Dialog::Find returns the first match, so a second item with the same number could never
        // be reached by number.
        if (!numbers.insert(item.number).second) {
            result.error = At(itemAt, which + " repeats item number " + std::to_string(item.number));
            return result;
        }
        switch (item.kind) {
        case DG_ITEM_ICONBUTTON:
        case DG_ITEM_PICTURE: {
            UInt16 icon = 0;
            if (!in.U16(icon)) {
                result.error = At(itemAt, which + " (item " + std::to_string(item.number) +
                                              ") is truncated: its icon id is missing");
                return result;
            }
            item.iconId = icon;
            break;
        }
        case DG_ITEM_BUTTON:
            if (!in.CString(item.text)) {
                result.error = At(itemAt, which + " (item " + std::to_string(item.number) +
                                              ") is truncated: its text has no terminating NUL");
                return result;
            }
            break;
        default:
            // What follows the fixed part depends on the kind, so after an unknown kind the start
            // of the next record cannot be found and reading has to stop.
            result.error = At(itemAt, which + " (item " + std::to_string(item.number) + ") has unknown kind " +
                                          std::to_string(item.kind));
            return result;
        }
        layout.items.push_back(item);
    }
    // Bytes left over mean that the item count and the contents disagree, so the layout is refused
    // although every record could be read.
    if (in.Left() != 0) {
        result.error = At(in.Offset(), std::to_string(in.Left()) + " bytes left over after the " +
                                           std::to_string(count) + " items");
        return result;
    }
    result.value = std::move(layout);
    return result;
}

Parsed<std::vector<Tooltip>> ParseTooltips(const std::vector<uint8_t>& bytes)
{
    // As with layouts, the caller gets either the full list or an error.
    Parsed<std::vector<Tooltip>> result;
    Reader in(bytes);
    if (!CheckByteCount(in, bytes.size(), result.error)) return result;
    UInt16 count = 0;
    if (!in.U16(count)) {
        result.error = At(in.Offset(), "the entry count is missing");
        return result;
    }
    std::vector<Tooltip> tips;
    for (UInt16 n = 1; n <= count; ++n) {
        size_t entryAt = in.Offset();
        std::string which = "tooltip " + std::to_string(n) + " of " + std::to_string(count);
        UInt16 item = 0;
        Tooltip tip;
        if (!in.U16(item)) {
            result.error = At(entryAt, which + " is truncated: its item number is missing");
            return result;
        }
        // The number is not checked here, as the layout is not known at this point; MakeDialog
        // looks it up and refuses a tooltip for an item the layout lacks.
        tip.item = (Int16)item;
        if (!in.CString(tip.text)) {
            result.error = At(entryAt, which + " is truncated: its text has no terminating NUL");
            return result;
        }
        tips.push_back(std::move(tip));
    }
    // With a count of 0, the two bytes of the count must be all that follows the byte count.
    if (in.Left() != 0) {
        result.error = At(in.Offset(), std::to_string(in.Left()) + " bytes left over after the " +
                                           std::to_string(count) + " tooltips");
        return result;
    }
    result.value = std::move(tips);
    return result;
}

}  // namespace dg
