// A scenario file's JSON text made a document, stricter than the library is
// by itself: a duplicate key is refused by its pointer (the library would
// keep the last one silently), nesting beyond a handful of levels before it
// is built, and every error names its place as "line:column".
#ifndef ZARIK_HOST_SCENARIO_DOCUMENT_H
#define ZARIK_HOST_SCENARIO_DOCUMENT_H

#include "scenario/Scenario.h"
#include "util/JsonValue.h"

#include <string>

namespace host {

// The document of text; throws ScenarioError.
Json ParseScenarioJson(const std::string& text);

}  // namespace host

#endif
