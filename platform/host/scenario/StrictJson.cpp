/*
 * Turns values of a parsed scenario into typed C++ values, refusing whatever does not have the
 * exact form asked for. A caller passes each value with where, its JSON pointer so far; readers of
 * composite values extend it with At before reading a part, so a refusal names the innermost
 * place. Refusals leave through Fail as a ScenarioError, which means the first wrong thing ends
 * the read and no partial result comes back. The simple readers rest on RequireType, and the
 * readers of element ids resolve them against the plan in ReadContext, so the plan has to be
 * filled before they are called.
 */
#include "scenario/StrictJson.h"

#include "session/ErrorCodes.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace host {

namespace {

// Escapes a key for use in a JSON pointer: "a/b~c" becomes "a~1b~0c". Going character by character
// keeps the '~' of an added "~1" from being escaped again.
std::string PointerToken(const std::string& key)
{
    std::string token;
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

}  // namespace

// Never returns, and callers depend on it: ErrorCode ends in a call to it without a return, and
// others go on to use what they have just checked. The root's pointer is empty and is shown as
// "/".
void Fail(const std::string& where, const std::string& what)
{
    throw ScenarioError(where.empty() ? "/" : where, what);
}

std::string At(const std::string& where, const std::string& key)
{
    // A pointer names a place in messages: a long key (one a scenario made
    // up, not one the format knows) stands there by its start and length.
    if (key.size() > NameSize.whole)
        return where + "/" + PointerToken(Escaped(key.substr(0, NameSize.shown))) + "...(" +
               std::to_string(key.size()) + " bytes)";
    return where + "/" + PointerToken(key);
}

std::string At(const std::string& where, size_t index)
{
    return where + "/" + std::to_string(index);
}

std::string TypeName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_float: return "a fractional number";
    default: return "a number";
    }
}

// The caller does the test and passes its result as ok; wanted has to read well after "must be".
void RequireType(const Json& value, const std::string& where, bool ok, const std::string& wanted)
{
    if (!ok)
        Fail(where, "must be " + wanted + ", not " + TypeName(value));
}

// Looks only at which keys are present, not at their values or at keys that are absent, which
// Required reports. It stops at the first unknown key.
void CheckObject(const Json& object, const std::string& where, const std::vector<std::string>& allowed)
{
    RequireType(object, where, object.is_object(), "an object");
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end())
            continue;
        std::string list;
        for (const std::string& key : allowed)
            list += (list.empty() ? "" : ", ") + key;
        const std::string meant = ClosestName(it.key(), allowed);
        Fail(At(where, it.key()), "unknown key " + QuotedExcerpt(it.key()) + " (" +
                                      (meant.empty() ? "" : "did you mean " + Quoted(meant) + "? ") +
                                      "known here: " + list + ")");
    }
}

// The reference points into object, so it must not outlive it.
const Json& Required(const Json& object, const std::string& where, const std::string& key)
{
    if (!object.contains(key))
        Fail(where, "\"" + key + "\" is missing");
    return object.at(key);
}

std::string String(const Json& value, const std::string& where)
{
    RequireType(value, where, value.is_string(), "a string");
    return value.get<std::string>();
}

bool Bool(const Json& value, const std::string& where)
{
    RequireType(value, where, value.is_boolean(), "true or false");
    return value.get<bool>();
}

int64_t Integer(const Json& value, const std::string& where, int64_t minimum, int64_t maximum)
{
    // A whole number written with more digits than 64 bits hold is read as a
    // fraction; it is a whole number out of range all the same.
    const auto range = [&] { return " is out of range " + std::to_string(minimum) + ".." + std::to_string(maximum); };
    // This has to come before the type check: 20000000000000000000 arrives as a float, and would
    // otherwise be refused as "a fractional number". A small float such as 1.0 is not caught here
    // and is refused by the next check, even though its value is whole.
    if (value.is_number_float() && std::isfinite(value.get<double>()) &&
        std::floor(value.get<double>()) == value.get<double>() && std::fabs(value.get<double>()) >= 9.2e18)
        Fail(where, "a whole number of more than 64 bits" + range());
    RequireType(value, where, value.is_number_integer(), "a whole number");
    // Checked before the conversion to int64_t, where 9223372036854775808 would wrap to a negative
    // number and could then pass the range test.
    if (value.is_number_unsigned() && value.get<uint64_t>() > (uint64_t)INT64_MAX)
        Fail(where, value.dump() + range());
    const int64_t number = value.get<int64_t>();
    if (number < minimum || number > maximum)
        Fail(where, std::to_string(number) + range());
    return number;
}

// Whole numbers are accepted too and converted to double, so one beyond 2^53 may be rounded.
double Number(const Json& value, const std::string& where)
{
    RequireType(value, where, value.is_number(), "a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        Fail(where, "must be a finite number");
    return number;
}

const Json& Array(const Json& value, const std::string& where)
{
    RequireType(value, where, value.is_array(), "an array");
    return value;
}

GSErr ErrorCode(const Json& value, const std::string& where)
{
    if (value.is_string()) {
        std::optional<GSErr> code = ErrorCodeNamed(value.get<std::string>());
        if (!code)
            Fail(where, "unknown error name " + QuotedExcerpt(value.get<std::string>()));
        return *code;
    }
    // The range spans both signed and unsigned 32-bit spellings of a code; the casts keep the low
    // 32 bits, so -1 and 4294967295 give the same code.
    if (value.is_number_integer())
        return (GSErr)(UInt32)(uint64_t)Integer(value, where, INT32_MIN, UINT32_MAX);
    Fail(where, "must be an error name like \"APIERR_BADINDEX\" or a number, not " + TypeName(value));
}

API_Coord3D Coordinates(const Json& value, const std::string& where)
{
    RequireType(value, where, value.is_array(), "[x, y] or [x, y, z]");
    if (value.size() != 2 && value.size() != 3)
        Fail(where, "must be [x, y] or [x, y, z], not " + std::to_string(value.size()) + " numbers");
    API_Coord3D point{Number(value[0], At(where, 0)), Number(value[1], At(where, 1)), 0};
    if (value.size() == 3)
        point.z = Number(value[2], At(where, 2));
    return point;
}

// The four numbers are read in order, so the first bad one is named. Equal edges pass: a box may
// have no width or height.
Box ReadBox(const Json& box, const std::string& where)
{
    Array(box, where);
    if (box.size() != 4)
        Fail(where, "must be [xMin, yMin, xMax, yMax], not " + std::to_string(box.size()) + " numbers");
    Box read{Number(box[0], At(where, 0)), Number(box[1], At(where, 1)), Number(box[2], At(where, 2)),
             Number(box[3], At(where, 3))};
    if (read.xMin > read.xMax)
        Fail(where, "xMin is greater than xMax");
    if (read.yMin > read.yMax)
        Fail(where, "yMin is greater than yMax");
    return read;
}

// Null when the plan has no such id. The pointer goes into the plan's vector and holds only while
// that vector is not changed. With planIds the id's index is looked up and checked against the
// plan's size; without it the plan is scanned from the start.
const Element* PlanElement(const ReadContext& context, const std::string& id)
{
    const std::vector<Element>& plan = context.scenario.plan;
    if (context.planIds != nullptr) {
        auto found = context.planIds->find(id);
        return found != context.planIds->end() && found->second < plan.size() ? &plan[found->second] : nullptr;
    }
    for (const Element& element : plan)
        if (element.id == id)
            return &element;
    return nullptr;
}

std::string KnownId(const ReadContext& context, const Json& value, const std::string& where)
{
    std::string id = String(value, where);
    if (PlanElement(context, id) == nullptr) {
        // Ids are matched exactly; one that differs only by case is named.
        std::vector<std::string> sameLength;
        // A change of case in plain letters keeps the length, so only ids as long as this one are
        // candidates.
        for (const Element& element : context.scenario.plan)
            if (element.id.size() == id.size())
                sameLength.push_back(element.id);
        const std::string meant = ClosestName(id, sameLength, true);
        Fail(where, "no element " + QuotedExcerpt(id) + " in the plan" +
                        (meant.empty() ? "" : " (did you mean " + QuotedExcerpt(meant) + "?)"));
    }
    return id;
}

namespace {

// The ids of list when every one is a string naming an element of the plan
// (listed once when unique), as a whole floor's selection is: found by
// their places in the plan, without the places in the list a refusal would
// name; none when any is not, for the strict reader to refuse.
std::optional<std::vector<std::string>> PlainElementIds(const ReadContext& context, const Json& list, bool unique)
{
    if (context.planIds == nullptr || !list.is_array())
        return std::nullopt;
    const size_t planSize = context.scenario.plan.size();
    // Marks elements by their index in the plan, which spares a set of strings; it stays empty
    // when repeats are allowed.
    std::vector<bool> listed(unique ? planSize : 0);
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const Json& item : list) {
        if (!item.is_string())
            return std::nullopt;
        const std::string& id = item.get_ref<const std::string&>();
        auto found = context.planIds->find(id);
        if (found == context.planIds->end() || found->second >= planSize)
            return std::nullopt;
        if (unique) {
            if (listed[found->second])
                return std::nullopt;
            listed[found->second] = true;
        }
        ids.push_back(id);
    }
    return ids;
}

}  // namespace

// An empty result from the quick pass is not yet an error: the list is read again from its start,
// item by item, to find the place to name. With unique, ["a", "b", "a"] fails the quick pass at
// its third item and is then refused at where/2. Both passes must accept the same lists, or the
// outcome would depend on whether planIds is set.
std::vector<std::string> ElementIds(const ReadContext& context, const Json& list, const std::string& where,
                                    bool unique)
{
    if (std::optional<std::vector<std::string>> plain = PlainElementIds(context, list, unique))
        return std::move(*plain);
    Array(list, where);
    std::vector<std::string> ids;
    ids.reserve(list.size());
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string id = KnownId(context, list[i], At(where, i));
        if (unique && !seen.insert(id).second)
            Fail(At(where, i), QuotedExcerpt(id) + " is listed twice");
        ids.push_back(std::move(id));
    }
    return ids;
}

// Takes either a list of ids, without repeats, or an object choosing by layer or by type. A list
// keeps its own order; a choice by kind gives ids in plan order.
std::vector<std::string> ChosenElements(const ReadContext& context, const Json& value, const std::string& where)
{
    if (!value.is_object())
        return ElementIds(context, value, where, true);
    CheckObject(value, where, {"layer", "type"});
    // Only the two keys can be left after CheckObject, so a size of 1 means exactly one of them;
    // {} and an object with both are refused.
    if (value.size() != 1)
        Fail(where, "a selection by kind has exactly one of \"layer\", \"type\"");
    const bool byLayer = value.contains("layer");
    const std::string key = byLayer ? "layer" : "type";
    const std::string name = String(value[key], At(where, key));
    std::optional<Int32> typeID;
    if (!byLayer) {
        typeID = ElementTypeNamed(name);
        if (!typeID)
            Fail(At(where, key), "unknown element type " + QuotedExcerpt(name));
    }
    std::vector<std::string> ids;
    const std::vector<std::string>& layers = context.scenario.layers;
    // The search starts at index 1, so a name found only in entry 0 does not count; the test for
    // empty keeps the start from passing the end. The position in the whole vector is the layer's
    // number: a name in the third entry gives 2.
    const auto named = std::find(layers.begin() + (layers.empty() ? 0 : 1), layers.end(), name);
    const Int32 layer = named != layers.end() ? (Int32)(named - layers.begin()) : -1;
    bool layerKnown = false;
    for (const Element& element : context.scenario.plan) {
        layerKnown = layerKnown || element.layer == layer;
        if (byLayer ? element.layer == layer : element.typeID == *typeID)
            ids.push_back(element.id);
    }
    // A layer that is listed but holds no element is refused like an unknown one, whereas a known
    // type that no element has gives an empty list.
    if (byLayer && !layerKnown)
        Fail(At(where, key), "no element of the plan is on layer " + QuotedExcerpt(name));
    return ids;
}

}  // namespace host
