/*
 * Turns a tape back into a Json value, and a Json value into a tape. Value replays the events in
 * order, a stack of open containers deciding where each value lands; Of walks a value depth first
 * and writes a container as a Begin, its contents and an End. Value needs each End to match a
 * Begin, and a Key before each member's value.
 */
#include "scenario/JsonTape.h"

namespace host {

Json JsonTape::Value() const
{
    Json root;
    // These pointers hold because only the innermost container grows: in [[1],[2]] the pointer to
    // [1] is popped before adding [2] can move it.
    std::vector<Json*> open;  // the objects and arrays being made, innermost last
    // One key is enough: a nested object is placed under it before its own keys overwrite it.
    std::string key;
    // Where the next value goes: the root, the end of the array being made,
    // or the member whose key came last.
    auto place = [&](Json&& value) -> Json* {
        if (open.empty()) {
            root = std::move(value);
            return &root;
        }
        if (open.back()->is_array()) {
            Json::array_t& array = open.back()->get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        // A repeated key keeps its last value: {"a": 1, "a": 2} gives 2.
        Json& member = (*open.back())[key];
        member = std::move(value);
        return &member;
    };
    for (const Event& event : events) {
        switch (event.kind) {
        case Kind::Null: place(nullptr); break;
        case Kind::Boolean: place(event.boolean); break;
        case Kind::Integer: place(event.integer); break;
        case Kind::Unsigned: place(event.whole); break;
        case Kind::Float: place(event.number); break;
        case Kind::String: place(std::string(Text(event))); break;
        case Kind::Key: key = std::string(Text(event)); break;
        case Kind::BeginObject: open.push_back(place(Json::object())); break;
        case Kind::BeginArray: open.push_back(place(Json::array())); break;
        case Kind::EndObject:
        case Kind::EndArray: open.pop_back(); break;
        }
    }
    return root;
}

JsonTape JsonTape::Of(const Json& value)
{
    JsonTape tape;
    // The lambda cannot name itself while its type is being deduced, so it is passed in as self.
    auto record = [&tape](const Json& each, auto& self) -> void {
        switch (each.type()) {
        case Json::value_t::null: tape.Null(); break;
        case Json::value_t::boolean: tape.Boolean(each.get<bool>()); break;
        case Json::value_t::number_integer: tape.Integer(each.get<int64_t>()); break;
        case Json::value_t::number_unsigned: tape.Unsigned(each.get<uint64_t>()); break;
        case Json::value_t::number_float: tape.Float(each.get<double>()); break;
        case Json::value_t::string: tape.String(each.get_ref<const std::string&>()); break;
        case Json::value_t::object:
            tape.Begin(false);
            for (auto it = each.begin(); it != each.end(); ++it) {
                tape.Key(it.key());
                self(it.value(), self);
            }
            tape.End(false);
            break;
        case Json::value_t::array:
            tape.Begin(true);
            for (const Json& item : each)
                self(item, self);
            tape.End(true);
            break;
        default: tape.Null(); break;  // binary and discarded: never in a parsed text
        }
    };
    record(value, record);
    return tape;
}

}  // namespace host
