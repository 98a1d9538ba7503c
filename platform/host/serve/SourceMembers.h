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

// As above, in the same pass, and the values of the members unread names
// (none of keys) emptied in document where they are arrays or objects: their
// brackets kept and the line ends between them, nothing else, so that the
// scenario reader reads the rest of the file at the lines it has there and
// never builds a tree of what is not used. entries, when given, gets for
// each of unread how many entries its value held (0 when it is absent or no
// array or object, which is left as it is for the reader to judge). A
// document refused is left as it was.
std::string SourceMembers(std::string& document, const std::vector<std::string>& keys,
                          const std::vector<std::string>& unread, std::vector<size_t>* entries);

}  // namespace host

#endif
