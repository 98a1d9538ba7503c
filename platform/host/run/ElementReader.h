// A plan element of a scenario file read into the plan's Element: by the
// strict reader of its value, whose refusals say what is wrong and where,
// or straight from its parsed events when it is plainly well formed (every
// element of a floor is), which gives the same element without making a
// value of it or the places its refusals would name.
#ifndef ZARIK_HOST_ELEMENT_READER_H
#define ZARIK_HOST_ELEMENT_READER_H

#include "scenario/JsonTape.h"
#include "session/Plan.h"
#include "util/JsonValue.h"

#include <cstddef>
#include <string>

namespace host {

// The element at where, position its place in the plan from 0 (an element
// without a box stands in a row by it); throws ScenarioError.
Element ReadElement(const Json& object, const std::string& where, size_t position);

// The element of tape into element, as ReadElement reads it; false, with
// element left unspecified, when anything about it is not plainly right (a
// key it does not know, a value of another type, a rule it breaks), for
// ReadElement to read and refuse.
bool ReadPlainElement(const JsonTape& tape, size_t position, Element& element);

}  // namespace host

#endif
