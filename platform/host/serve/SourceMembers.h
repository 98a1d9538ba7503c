// The members of a scenario file that "Save as scenario" writes back as the
// file has them (its host faults, plan and selection), found in the file's
// text by one pass that builds no tree of it: the text of each one's value,
// byte for byte. A plan of 300,000 elements costs a walk over its bytes, not
// a tree of values several times the file's size.
#ifndef ZARIK_HOST_SERVE_SOURCE_MEMBERS_H
#define ZARIK_HOST_SERVE_SOURCE_MEMBERS_H

#include <string>
#include <string_view>
#include <vector>

namespace host {

// One JSON object, {"key": value, ...} of the members of document's top
// level that keys names, in the order of keys, each value's text as the
// document has it; a key the document lacks is left out. Throws
// ScenarioError ("where" the byte offset) when document is not one JSON
// object, or nests deeper than a scenario ever does. It checks only what it
// needs to find the values: the scenario reader has read the document.
std::string SourceMembers(std::string_view document, const std::vector<std::string>& keys);

}  // namespace host

#endif
