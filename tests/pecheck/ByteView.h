// Bounds-checked little-endian reads from a byte buffer: every read past the
// end throws FormatError naming what was read, the offset and the size.
#ifndef ZARIK_TESTS_BYTE_VIEW_H
#define ZARIK_TESTS_BYTE_VIEW_H

#include "ResourceEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pecheck {

class ByteView {
public:
    ByteView(const std::vector<uint8_t>& bytes, std::string source)
        : bytes_(bytes), source_(std::move(source)) {}

    size_t size() const { return bytes_.size(); }
    const std::string& source() const { return source_; }

    // Throws unless count bytes from offset lie inside the buffer.
    void Need(uint64_t offset, uint64_t count, const char* what) const
    {
        // Compares by subtraction because offset + count could wrap around for huge values; the
        // first test keeps the subtraction from going below zero. With 100 bytes, 4 at offset 98
        // throw since only 2 are left, while 0 at offset 100 pass.
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            throw FormatError(source_ + ": truncated: " + what + " needs " + std::to_string(count) +
                              " bytes at offset " + std::to_string(offset) + ", the data has " +
                              std::to_string(bytes_.size()));
    }
    uint8_t U8(uint64_t offset, const char* what) const
    {
        Need(offset, 1, what);
        return bytes_[offset];
    }
    uint16_t U16(uint64_t offset, const char* what) const
    {
        Need(offset, 2, what);
        return uint16_t(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    uint32_t U32(uint64_t offset, const char* what) const
    {
        Need(offset, 4, what);
        // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more
        // would not fit a signed int when moved up by 24.
        return uint32_t(bytes_[offset]) | uint32_t(bytes_[offset + 1]) << 8 |
               uint32_t(bytes_[offset + 2]) << 16 | uint32_t(bytes_[offset + 3]) << 24;
    }
    std::vector<uint8_t> Slice(uint64_t offset, uint64_t count, const char* what) const
    {
        // Checked before the copy, so a corrupt count cannot cause a huge allocation.
        Need(offset, count, what);
        return std::vector<uint8_t>(bytes_.begin() + offset, bytes_.begin() + offset + count);
    }
    // Only builds the text; throwing is left to the caller.
    std::string Error(uint64_t offset, const std::string& message) const
    {
        return source_ + ": offset " + std::to_string(offset) + ": " + message;
    }

private:
    // A reference, not a copy: the buffer must outlive the view.
    const std::vector<uint8_t>& bytes_;
    std::string                 source_;
};

}  // namespace pecheck

#endif
