// A fuzz input read front to back as the answers of a fake host, and the
// writer that makes seed inputs in the same order. Reading past the end
// gives zero bytes, so every input, however short, is a whole run.
#ifndef ZARIK_FUZZ_INPUT_H
#define ZARIK_FUZZ_INPUT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take()
    {
        T value;
        std::memset(&value, 0, sizeof value);
        const size_t count = sizeof value < Left() ? sizeof value : Left();
        if (count != 0)
            std::memcpy(&value, data_ + pos_, count);
        pos_ += count;
        return value;
    }

    // Up to count bytes, fewer when the input ends first.
    std::vector<uint8_t> Bytes(size_t count)
    {
        const size_t n = count < Left() ? count : Left();
        std::vector<uint8_t> bytes(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return bytes;
    }

    // A plan coordinate: small whole numbers and quarters most of the time,
    // else any 64-bit pattern (NaN and infinities among them) or one of the
    // values at the edges of the type.
    double Coordinate()
    {
        static const double edges[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min(),
                                       1e300,
                                       -1e300,
                                       -0.0,
                                       0.00005};
        const uint8_t mode = Take<uint8_t>();
        switch (mode % 4) {
        case 0: return (double)Take<int8_t>();
        case 1: return (double)Take<int16_t>() / 4.0;
        case 2: return edges[Take<uint8_t>() % (sizeof edges / sizeof edges[0])];
        default: return Take<double>();
        }
    }

    size_t Left() const { return pos_ < size_ ? size_ - pos_ : 0; }

private:
    const uint8_t* data_;
    size_t         size_;
    size_t         pos_ = 0;
};

// Writes what Input reads, for seed inputs.
class Writer {
public:
    template <typename T>
    Writer& Put(T value)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof value);
        return *this;
    }

    Writer& Bytes(const void* data, size_t count)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return *this;
    }

    // A coordinate Input::Coordinate reads back exactly.
    Writer& Coordinate(double value)
    {
        return Put<uint8_t>(3).Put<double>(value);
    }

    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace fuzz

#endif
