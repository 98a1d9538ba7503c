// JSON text appended straight to a string, for the page's large texts (a
// plan's elements, the trace): no tree of values on the way. Strings that
// are not UTF-8 get U+FFFD for each bad byte, as the page's other JSON
// does; numbers are the shortest text that reads back the same, and the
// ones that are not finite are the strings "nan", "inf" and "-inf".
#ifndef ZARIK_HOST_SERVE_JSON_APPEND_H
#define ZARIK_HOST_SERVE_JSON_APPEND_H

#include <string>
#include <string_view>

namespace host {

void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, double value);

// text as a JSON string.
std::string JsonString(std::string_view text);

}  // namespace host

#endif
