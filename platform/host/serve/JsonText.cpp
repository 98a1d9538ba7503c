/*
 * JSON strings and numbers are written onto the end of a caller's string, with UTF-8 checked on
 * the way. AppendJsonString asks Utf8Length about each byte from 0x80 up and either keeps the
 * sequence or replaces a single byte; JsonString wraps it for callers without a buffer.
 */
#include "serve/JsonText.h"

#include <charconv>
#include <cmath>

namespace host {

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not).
size_t Utf8Length(std::string_view text, size_t at)
{
    const unsigned char lead = (unsigned char)text[at];
    size_t length = 0;
    unsigned min = 0;
    // C0, C1 and F5 to FF begin no valid sequence, nor does a continuation byte, so they all end
    // in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, min = 0x10000;
    else
        return 0;
    if (at + length > text.size())
        return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = (unsigned char)text[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule out E0 80 80, which decodes to 0, below the 0x800 that
    // three bytes must reach.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    size_t plain = 0;  // start of the bytes copied as they are
    size_t at = 0;
    // Appends the bytes from plain up to at, leaving both where they are; callers move plain on
    // themselves.
    auto flush = [&] {
        out.append(text.data() + plain, at - plain);
    };
    while (at < text.size()) {
        const unsigned char c = (unsigned char)text[at];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        if (c >= 0x80) {
            if (const size_t length = Utf8Length(text, at)) {
                at += length;
                continue;
            }
            flush();
            out += "\\ufffd";
            plain = ++at;
            continue;
        }
        flush();
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        plain = ++at;
    }
    flush();
    out += '"';
}

void AppendJsonNumber(std::string& out, double value)
{
    // JSON has no literal for NaN or the infinities, so they leave as quoted strings before
    // to_chars is reached.
    if (std::isnan(value)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    char digits[32];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

std::string JsonString(std::string_view text)
{
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace host
