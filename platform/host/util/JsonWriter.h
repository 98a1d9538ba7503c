// The result file's JSON, written as it goes in the layout of
// nlohmann::json's dump(2), invalid UTF-8 replaced; a value that stands for
// one thing (an element, a change) may be laid out on one line.
#ifndef ZARIK_HOST_JSON_WRITER_H
#define ZARIK_HOST_JSON_WRITER_H

#include "util/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// Writes JSON as it goes, in the layout of nlohmann::json's dump(2) with
// invalid UTF-8 replaced: the result file of a run over a whole floor holds
// millions of values, and is never built in memory as a whole. The caller
// gives each object's keys in sorted order, as nlohmann::json keeps them;
// a key out of order is a mistake of this file and throws.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& stream) : stream(stream) {}
    ~JsonWriter() { Flush(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Hands what is buffered to the stream.
    void Flush()
    {
        stream.write(out.data(), (std::streamsize)out.size());
        out.clear();
    }

    // Line: the value and all it holds on one line, ", " between its
    // members: an element of a long list, one line each.
    enum class Layout { Indented, Line };
    void BeginObject(Layout layout = Layout::Indented) { Open('{', true, layout); }
    void EndObject() { Close('}'); }
    void BeginArray(Layout layout = Layout::Indented) { Open('[', false, layout); }
    void EndArray() { Close(']'); }

    void Key(const char* key)
    {
        Frame& frame = frames.back();
        if (!frame.object || (frame.lastKey != nullptr && std::strcmp(frame.lastKey, key) >= 0))
            throw std::logic_error(std::string("result file: key \"") + key + "\" out of order");
        frame.lastKey = key;
        Separate();
        out += '"';
        out += key;
        out += "\": ";
        afterKey = true;
    }

    void Int(long long value)
    {
        BeforeValue();
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, (size_t)(written.ptr - digits));
    }
    void Bool(bool value)
    {
        BeforeValue();
        out += value ? "true" : "false";
    }
    void Null()
    {
        BeforeValue();
        out += "null";
    }
    // As NumberJson(value) dumps, written straight into the output: the
    // library's own shortest form of a finite number ("12.0", "-0.0",
    // "1e+308"), the string of a NaN or an infinity.
    void Double(double value)
    {
        if (!std::isfinite(value)) {
            String(NumberJson(value).get<std::string>());
            return;
        }
        BeforeValue();
        char digits[64];
        const char* end = ShortNumber(digits, value);
        if (end == nullptr)
            end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, (size_t)(end - digits));
    }

    // A number of a plan's kind (a whole number or one of sixteenths, below
    // 2^30) written as the library writes it, without its general search
    // for the shortest digits: such a number's exact decimal digits are the
    // shortest that read back as it (any shorter one is farther from it
    // than half the spacing of doubles there). Null for any other number.
    static char* ShortNumber(char* first, double value)
    {
        const double magnitude = std::fabs(value);
        const double sixteenths = magnitude * 16;  // exact: a power of two
        if (!(magnitude > 0 && magnitude < 1073741824.0) || sixteenths != std::floor(sixteenths))
            return nullptr;
        // In 32 bits (64-bit division is a call on the 32-bit host): the whole
        // part, then the sixteenths as ten-thousandths, trailing zeros dropped.
        const uint32_t whole = (uint32_t)magnitude;
        uint32_t fraction = ((uint32_t)sixteenths - whole * 16) * 625;
        if (std::signbit(value))
            *first++ = '-';
        char* at = first;
        int exponent = 0;
        if (fraction == 0) {
            uint32_t digits = whole;
            while (digits % 10 == 0) {
                digits /= 10;
                ++exponent;
            }
            at = std::to_chars(at, at + 12, digits).ptr;
        } else {
            int places = 4;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            exponent = -places;
            if (whole != 0) {
                at = std::to_chars(at, at + 12, whole).ptr;
                char padded[4];
                uint32_t rest = fraction;
                for (int place = places - 1; place >= 0; --place) {
                    padded[place] = (char)('0' + rest % 10);
                    rest /= 10;
                }
                std::memcpy(at, padded, (size_t)places);
                at += places;
            } else {
                at = std::to_chars(at, at + 12, fraction).ptr;
            }
        }
        return nlohmann::detail::dtoa_impl::format_buffer(first, (int)(at - first), exponent, -4,
                                                          std::numeric_limits<double>::digits10);
    }

    void String(const std::string& text)
    {
        BeforeValue();
        // Printable ASCII stands as it is, quotes and backslashes escaped as
        // the library escapes them; anything else goes through the library's
        // own escaping. Texts are the module's bytes: anything not UTF-8 is
        // shown replaced.
        size_t escapes = 0;
        const bool plain = std::all_of(text.begin(), text.end(), [&escapes](char c) {
            escapes += c == '"' || c == '\\' ? 1 : 0;
            return c >= 0x20 && c < 0x7F;
        });
        if (plain && escapes == 0) {
            out += '"';
            out += text;
            out += '"';
        } else if (plain) {
            out += '"';
            for (char c : text) {
                if (c == '"' || c == '\\')
                    out += '\\';
                out += c;
            }
            out += '"';
        } else {
            out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }
    void OptionalString(const std::optional<std::string>& text)
    {
        if (text)
            String(*text);
        else
            Null();
    }
    // A value made whole: small ones, laid out by the library and indented
    // to where they stand.
    void Value(const Json& value)
    {
        BeforeValue();
        const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
        const std::string indent(2 * frames.size(), ' ');
        size_t from = 0;
        for (size_t newline = text.find('\n'); newline != std::string::npos; newline = text.find('\n', from)) {
            out.append(text, from, newline + 1 - from);
            out += indent;
            from = newline + 1;
        }
        out.append(text, from, std::string::npos);
    }

private:
    struct Frame {
        bool        object = false;
        bool        empty = true;
        bool        line = false;  // on one line, as the frame it is in
        const char* lastKey = nullptr;
    };

    void Separate()
    {
        Frame& frame = frames.back();
        if (frame.line) {
            if (!frame.empty)
                out += ", ";
            frame.empty = false;
            return;
        }
        if (!frame.empty)
            out += ',';
        frame.empty = false;
        out += '\n';
        out.append(2 * frames.size(), ' ');
    }
    void BeforeValue()
    {
        if (afterKey)
            afterKey = false;
        else if (!frames.empty())
            Separate();
        if (out.size() >= chunk)
            Flush();
    }
    void Open(char bracket, bool object, Layout layout)
    {
        BeforeValue();
        out += bracket;
        const bool line = layout == Layout::Line || (!frames.empty() && frames.back().line);
        frames.push_back({object, true, line, nullptr});
    }
    void Close(char bracket)
    {
        const bool empty = frames.back().empty;
        const bool line = frames.back().line;
        frames.pop_back();
        if (!empty && !line) {
            out += '\n';
            out.append(2 * frames.size(), ' ');
        }
        out += bracket;
    }

    static constexpr size_t chunk = 1 << 16;

    // What is not handed to the stream yet: bytes put straight into place,
    // each write a bounds check and a copy (a std::string's appends are
    // calls into the library, several for every key and number).
    class Buffer {
    public:
        Buffer() { Grow(0); }
        Buffer& operator+=(char c)
        {
            Room(1);
            *end++ = c;
            return *this;
        }
        Buffer& operator+=(const char* text) { return append(text, std::strlen(text)); }
        Buffer& operator+=(const std::string& text) { return append(text.data(), text.size()); }
        Buffer& append(const char* bytes, size_t count)
        {
            Room(count);
            std::memcpy(end, bytes, count);
            end += count;
            return *this;
        }
        Buffer& append(size_t count, char c)
        {
            Room(count);
            std::memset(end, c, count);
            end += count;
            return *this;
        }
        Buffer& append(const std::string& text, size_t from, size_t count)
        {
            return append(text.data() + from, std::min(count, text.size() - from));
        }
        const char* data() const { return begin; }
        size_t      size() const { return (size_t)(end - begin); }
        void        clear() { end = begin; }

    private:
        void Room(size_t count)
        {
            if ((size_t)(limit - end) < count)
                Grow(count);
        }
        void Grow(size_t count)
        {
            const size_t used = size();
            storage.resize(std::max({storage.size() * 2, used + count, chunk + 4096}));
            begin = storage.data();
            end = begin + used;
            limit = begin + storage.size();
        }
        std::vector<char> storage;
        char*             begin = nullptr;
        char*             end = nullptr;
        char*             limit = nullptr;
    };

    std::ostream&      stream;
    Buffer             out;
    std::vector<Frame> frames;
    bool               afterKey = false;
};

}  // namespace host

#endif
