// The host's JSON values (nlohmann::json), and how a number is one: the
// result file, the page's state and the scenario readers all hold JSON this
// way.
#ifndef ZARIK_HOST_JSON_VALUE_H
#define ZARIK_HOST_JSON_VALUE_H

#include <nlohmann/json.hpp>

namespace host {

using Json = nlohmann::json;
// JSON whose objects keep their keys in the order they were made or read:
// what is written for people to read on (a scenario written back).
using OrderedJson = nlohmann::ordered_json;

// A number as the result file and the page hold it: JSON has no NaN or
// infinity, so those are the strings "nan", "inf" and "-inf" (NumberText.h);
// every other number, negative zero too, is a JSON number.
Json NumberJson(double value);

}  // namespace host

#endif
