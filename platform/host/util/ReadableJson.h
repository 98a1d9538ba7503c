// JSON laid out as people write it in a scenario file: a value on one line
// when it fits, else a member or an item a line. What the host writes for
// people to read on: a session saved from the page, a scenario written back
// by run --accept.
#ifndef ZARIK_HOST_READABLE_JSON_H
#define ZARIK_HOST_READABLE_JSON_H

#include "util/JsonValue.h"

#include <cstddef>
#include <string>

namespace host {

// value on one line (a space after each ':' and ',') when it fits in 100
// columns from indent, else one member or item a line, indented by two
// more, each laid out so in turn. No line end after the last line.
std::string ReadableJsonAt(const OrderedJson& value, size_t indent);

}  // namespace host

#endif
