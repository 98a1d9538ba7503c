/*
 * Text is copied in runs: bytes that need no escape only move a position on, and a run is appended
 * when an escape interrupts it or the text ends. Both Append functions add to what the string
 * already holds.
 */
#include "serve/JsonAppend.h"

#include "util/Text.h"

#include <charconv>
#include <cmath>

namespace host {

void AppendJsonString(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    size_t plain = 0;  // start of the bytes copied as they are
    size_t at = 0;
    auto flush = [&] {
        out.append(text.data() + plain, at - plain);
    };
    while (at < text.size()) {
        const unsigned char c = (unsigned char)text[at];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        // A valid sequence joins the current run whole. Otherwise one byte is replaced and the
        // scan resumes at the next, so two stray bytes give two U+FFFD.
        if (c >= 0x80) {
            if (const size_t length = Utf8SequenceLength(text, at)) {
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
        // The next run starts after the escaped byte, which flush would otherwise copy as well.
        plain = ++at;
    }
    flush();
    out += '"';
}

void AppendJsonNumber(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    char digits[32];
    // The shortest form of a double takes at most 24 characters, so 32 suffice and the error code
    // needs no check.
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
