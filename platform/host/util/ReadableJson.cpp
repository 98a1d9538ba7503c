/*
 * Lays JSON out by trying each value on one line first and breaking it up only when that is too
 * wide. Compact makes the one-line form; WriteReadable measures it and calls itself for the
 * members of what did not fit.
 */
#include "util/ReadableJson.h"

namespace host {

namespace {

constexpr size_t LineWidth = 100;

// On one line, with a space after each ':' and ',' as people write it.
std::string Compact(const OrderedJson& value)
{
    if (value.is_object()) {
        std::string text = "{";
        for (auto item = value.begin(); item != value.end(); ++item)
            text += (item == value.begin() ? "" : ", ") + OrderedJson(item.key()).dump() + ": " + Compact(item.value());
        return text + "}";
    }
    if (value.is_array()) {
        std::string text = "[";
        for (size_t i = 0; i < value.size(); ++i)
            text += (i == 0 ? "" : ", ") + Compact(value[i]);
        return text + "]";
    }
    // The replace handler puts U+FFFD for invalid UTF-8 in a string value, where the library's
    // default would throw.
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

void WriteReadable(std::string& out, const OrderedJson& value, size_t indent)
{
    const std::string compact = Compact(value);
    // Scalars and empty containers have nothing to break, so they stay on one line at any width.
    // At indent 4 a container of 96 bytes still fits, one of 97 is broken up.
    if (!(value.is_object() || value.is_array()) || value.empty() || indent + compact.size() <= LineWidth) {
        out += compact;
        return;
    }
    const std::string inner(indent + 2, ' ');
    out += value.is_object() ? "{\n" : "[\n";
    size_t count = 0;
    for (auto item = value.begin(); item != value.end(); ++item, ++count) {
        out += (count == 0 ? "" : ",\n") + inner;
        if (value.is_object())
            out += OrderedJson(item.key()).dump() + ": ";
        WriteReadable(out, item.value(), indent + 2);
    }
    out += "\n" + std::string(indent, ' ') + (value.is_object() ? "}" : "]");
}

}  // namespace

std::string ReadableJsonAt(const OrderedJson& value, size_t indent)
{
    std::string out;
    WriteReadable(out, value, indent);
    return out;
}

}  // namespace host
