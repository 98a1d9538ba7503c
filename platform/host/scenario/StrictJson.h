// Strict readers of a scenario's single JSON values, which every reader of a
// scenario shares (the file's, each step kind's, each check's): each failure
// named by its place as a JSON pointer (a ScenarioError), and the look-ups a
// value may need in the scenario read so far.
#ifndef ZARIK_HOST_STRICT_JSON_H
#define ZARIK_HOST_STRICT_JSON_H

#include "scenario/Scenario.h"
#include "util/JsonValue.h"

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

// Throws ScenarioError at where ("/" for the whole file).
[[noreturn]] void Fail(const std::string& where, const std::string& what);

// The pointer of a key or an index below where.
std::string At(const std::string& where, const std::string& key);
std::string At(const std::string& where, size_t index);

// "a string", "an array", ... for messages.
std::string TypeName(const Json& value);
void        RequireType(const Json& value, const std::string& where, bool ok, const std::string& wanted);

// An object with no keys but the allowed ones.
void        CheckObject(const Json& object, const std::string& where, const std::vector<std::string>& allowed);
const Json& Required(const Json& object, const std::string& where, const std::string& key);

std::string String(const Json& value, const std::string& where);
bool        Bool(const Json& value, const std::string& where);
int64_t     Integer(const Json& value, const std::string& where, int64_t minimum, int64_t maximum);
double      Number(const Json& value, const std::string& where);  // finite
const Json& Array(const Json& value, const std::string& where);
// An error code by name ("APIERR_BADINDEX") or number; as signed 32 bits.
GSErr       ErrorCode(const Json& value, const std::string& where);
// [x, y] or [x, y, z] (z 0 when left out).
API_Coord3D Coordinates(const Json& value, const std::string& where);
// [xMin, yMin, xMax, yMax], xMin <= xMax and yMin <= yMax.
Box         ReadBox(const Json& value, const std::string& where);

// The plan's element ids, each with its position in Scenario::plan.
using PlanIds = std::unordered_map<std::string, size_t>;

// What the scenario's reader took of a value as the document was parsed (a
// whole floor's texts, each as it came), by the value's place; the
// document holds the rest of the value, for the value's reader.
using TakenParts = std::map<std::string, std::any>;

// What a reader may look at besides its own value.
struct ReadContext {
    const Scenario& scenario;  // the plan is read before anything that names elements
    bool            atEnd = false;  // reading expectAtEnd
    const PlanIds*  planIds = nullptr;  // the plan's ids; none: looked for in the plan itself
    TakenParts*     taken = nullptr;  // none: nothing was taken
};

// What was taken of the value at where, moved out (a value is read once);
// none when nothing was.
template <typename Value>
std::optional<Value> TakenPart(const ReadContext& context, const std::string& where)
{
    if (context.taken == nullptr)
        return std::nullopt;
    auto found = context.taken->find(where);
    if (found == context.taken->end())
        return std::nullopt;
    std::optional<Value> part;
    if (found->second.has_value())  // else nothing was offered: the object was empty
        part.emplace(std::move(std::any_cast<Value&>(found->second)));
    context.taken->erase(found);
    return part;
}

// The plan's element with this id, or null.
const Element*           PlanElement(const ReadContext& context, const std::string& id);
// An element id of the plan.
std::string              KnownId(const ReadContext& context, const Json& value, const std::string& where);
std::vector<std::string> ElementIds(const ReadContext& context, const Json& list, const std::string& where,
                                    bool unique);
// A selection: a list of element ids, or {"layer": name} or {"type": name},
// every element on that layer or of that type in plan order.
std::vector<std::string> ChosenElements(const ReadContext& context, const Json& value, const std::string& where);

}  // namespace host

#endif
