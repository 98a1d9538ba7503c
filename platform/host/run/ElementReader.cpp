/*
 * Turns one element of a plan into an Element by two routes that have to agree. ReadElement works
 * on a parsed Json value and stops at the first broken rule with a message naming the place.
 * ReadPlainElement walks the flat events of a tape once, answers false at the first doubt without
 * saying why, and checks the rules that tie keys together only after the walk. Both share the
 * character code and row box helpers, so a rule or key changed in one route has to be changed in
 * the other.
 */
#include "run/ElementReader.h"

#include "scenario/StrictJson.h"
#include "util/Text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

// "TEXT" as the four-character code of a label's kind.
Int32 FourCharacterCode(const char* kind)
{
    // Each char goes through UInt8 first, since a signed char above 127 would otherwise spread its
    // sign over the higher bytes. "TEXT" gives 0x54455854, the first character highest.
    return (Int32)(((UInt32)(UInt8)kind[0] << 24) | ((UInt32)(UInt8)kind[1] << 16) | ((UInt32)(UInt8)kind[2] << 8) |
                   (UInt32)(UInt8)kind[3]);
}

// Without a box, elements stand in a row in plan order.
Box RowBox(size_t position)
{
    // Position 2 gives x from 240 to 340 and y from 0 to 40, so neighbours stand 20 apart.
    const double x = 120.0 * (double)position;
    return {x, 0, x + 100, 40};
}

}  // namespace

Element ReadElement(const Json& object, const std::string& where, size_t position)
{
    // The keys listed here are the same eight that ReadPlainElement's chain of branches takes.
    CheckObject(object, where, {"id", "type", "text", "unterminated", "labelKind", "testField", "box", "editable"});
    Element element;
    element.id = String(Required(object, where, "id"), At(where, "id"));
    if (element.id.empty())
        Fail(At(where, "id"), "must not be empty");
    const std::string typeName = String(Required(object, where, "type"), At(where, "type"));
    std::optional<Int32> typeID = ElementTypeNamed(typeName);
    if (!typeID) {
        std::string list;
        for (const ElementTypeEntry& known : ElementTypeNames())
            list += (list.empty() ? "" : ", ") + std::string(known.name);
        Fail(At(where, "type"), "unknown element type " + QuotedExcerpt(typeName) + " (known: " + list + ")");
    }
    element.typeID = *typeID;
    // The type is read before the other keys because it decides which of them are allowed.
    const bool hasText = TypeHasText(element.typeID);
    const bool isLabel = element.typeID == API_LabelID;

    // Presence alone counts, so even a null text is refused on a type that has none.
    for (const char* key : {"text", "unterminated"})
        if (object.contains(key) && !hasText)
            Fail(At(where, key), "only texts and labels have a text");
    for (const char* key : {"labelKind", "testField"})
        if (object.contains(key) && !isLabel)
            Fail(At(where, key), "only labels have a " + std::string(key));

    // A null text leaves element.text unset, just as a missing key does.
    if (object.contains("text") && !object["text"].is_null())
        element.text = String(object["text"], At(where, "text"));
    if (object.contains("unterminated")) {
        element.unterminated = Bool(object["unterminated"], At(where, "unterminated"));
        // Only true needs a text; an explicit false passes without one.
        if (element.unterminated && !element.text)
            Fail(At(where, "unterminated"), "an element without a text cannot have it unterminated");
    }
    element.labelKind = API_LabelKind_Text;
    if (object.contains("labelKind")) {
        const std::string kind = String(object["labelKind"], At(where, "labelKind"));
        // The size is in bytes, so a character outside ASCII counts as more than one.
        if (kind.size() != 4)
            Fail(At(where, "labelKind"), "must be 4 characters like \"TEXT\", not " + std::to_string(kind.size()));
        element.labelKind = FourCharacterCode(kind.data());
    }
    if (object.contains("testField"))
        element.testField = (Int32)Integer(object["testField"], At(where, "testField"), INT32_MIN, INT32_MAX);
    if (object.contains("box"))
        element.box = ReadBox(object["box"], At(where, "box"));
    else
        element.box = RowBox(position);
    if (object.contains("editable"))
        element.editable = Bool(object["editable"], At(where, "editable"));
    return element;
}

bool ReadPlainElement(const JsonTape& tape, size_t position, Element& element)
{
    using Kind = JsonTape::Kind;
    const std::vector<JsonTape::Event>& events = tape.Events();
    if (events.size() < 2 || events.front().kind != Kind::BeginObject || events.back().kind != Kind::EndObject)
        return false;
    bool hasId = false, hasType = false, hasBox = false, textKey = false, unterminatedKey = false;
    bool labelKindKey = false, testFieldKey = false;
    // Clears what a reused element held, since keys that are absent are not written below.
    element = Element();
    element.labelKind = API_LabelKind_Text;
    // The members one after the other: a key, then a scalar or the box's
    // four numbers. Anything nested otherwise is not a plain element.
    const size_t end = events.size() - 1;
    for (size_t i = 1; i < end;) {
        if (events[i].kind != Kind::Key || i + 1 >= end)
            return false;
        const std::string_view key = tape.Text(events[i]);
        const JsonTape::Event& value = events[i + 1];
        i += 2;
        if (key == "box") {
            // i now stands on the first number: the four fill i to i + 3 and the closing bracket
            // is i + 4. The bound on i + 5 is tested first, so that events[i + 4] is not read past
            // the members.
            if (value.kind != Kind::BeginArray || i + 5 > end || events[i + 4].kind != Kind::EndArray)
                return false;
            double corners[4];
            for (int corner = 0; corner < 4; ++corner) {
                if (!JsonTape::Number(events[i + (size_t)corner], corners[corner]) ||
                    !std::isfinite(corners[corner]))
                    return false;
            }
            i += 5;
            element.box = {corners[0], corners[1], corners[2], corners[3]};
            // Equal edges pass, so a box may have no width or height.
            if (element.box.xMin > element.box.xMax || element.box.yMin > element.box.yMax)
                return false;
            hasBox = true;
        } else if (key == "id") {
            if (value.kind != Kind::String || value.size == 0)
                return false;
            element.id = std::string(tape.Text(value));
            hasId = true;
        } else if (key == "type") {
            if (value.kind != Kind::String)
                return false;
            const std::string_view name = tape.Text(value);
            bool known = false;
            for (const ElementTypeEntry& type : ElementTypeNames())
                if (name == type.name) {
                    element.typeID = type.typeID;
                    known = true;
                    break;
                }
            if (!known)
                return false;
            hasType = true;
        } else if (key == "text") {
            if (value.kind == Kind::String)
                element.text = std::string(tape.Text(value));
            else if (value.kind != Kind::Null)
                return false;
            // Set for null too, so that the check after the loop still sees the key on a type
            // without texts.
            textKey = true;
        } else if (key == "unterminated") {
            if (value.kind != Kind::Boolean)
                return false;
            element.unterminated = value.boolean;
            unterminatedKey = true;
        } else if (key == "labelKind") {
            // The size has to be tested before the call below, which reads four bytes.
            if (value.kind != Kind::String || value.size != 4)
                return false;
            element.labelKind = FourCharacterCode(tape.Text(value).data());
            labelKindKey = true;
        } else if (key == "testField") {
            // A whole number can come as either of two kinds, each with its own field; the
            // unsigned one needs only the upper bound.
            if (value.kind == Kind::Integer && value.integer >= INT32_MIN && value.integer <= INT32_MAX)
                element.testField = (Int32)value.integer;
            else if (value.kind == Kind::Unsigned && value.whole <= (uint64_t)INT32_MAX)
                element.testField = (Int32)value.whole;
            else
                return false;
            testFieldKey = true;
        } else if (key == "editable") {
            if (value.kind != Kind::Boolean)
                return false;
            element.editable = value.boolean;
        } else {
            return false;
        }
    }
    // These checks wait for the end because keys come in any order: a text may stand before the
    // type that allows it.
    if (!hasId || !hasType)
        return false;
    const bool hasText = TypeHasText(element.typeID);
    const bool isLabel = element.typeID == API_LabelID;
    if (((textKey || unterminatedKey) && !hasText) || ((labelKindKey || testFieldKey) && !isLabel))
        return false;
    if (element.unterminated && !element.text)
        return false;
    if (!hasBox)
        element.box = RowBox(position);
    return true;
}

}  // namespace host
