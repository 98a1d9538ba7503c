// How the plan's values look in JSON, the same in the result file and in the
// page's state: boxes, elements and four-character codes (a number's JSON is
// NumberJson, util/JsonValue.h). An element is written by one function for
// both, through any writer with the calls of JsonWriter (util/JsonWriter.h
// streams the result file; ElementJson builds a value for the page).
#ifndef ZARIK_HOST_PLAN_JSON_H
#define ZARIK_HOST_PLAN_JSON_H

#include "HostRecords.h"
#include "session/Plan.h"
#include "util/CodePage.h"
#include "util/JsonValue.h"

#include <string>
#include <type_traits>

namespace host {

// "TEXT": a four-character code as its characters.
std::string FourCCText(Int32 code);

// [xMin, yMin, xMax, yMax].
template <typename Writer>
void WriteBox(Writer& out, const Box& box)
{
    out.BeginArray();
    for (double value : {box.xMin, box.yMin, box.xMax, box.yMax})
        out.Double(value);
    out.EndArray();
}

// A plan's text (none: null), as UTF-8: a drawing's text converted from
// its code page (ShownText, CodePage.h), a scenario's as it is.
template <typename Writer>
void WriteText(Writer& out, const std::optional<std::string>& text, CodePage page)
{
    if (!text)
        out.Null();
    else if (ShownAsItIs(*text, page))
        out.String(*text);
    else
        out.String(ShownText(*text, page));
}

// Which of an element's values are written: every one (the page's state),
// or those a scenario's plan would have to give, the rest being at their
// defaults (the result file, whose plans are as large as the plan): no
// `index` (the list is in plan order), `editable` only when false, a
// label's `labelKind` only when not "TEXT" and `testField` only when not 0,
// `writeBacks` and `refusedWrites` only when not 0.
enum class ElementFields { All, NotDefault };

// page: the code page the plan's texts are held in; layout, how the writer
// lays the element out (the result file: one a line).
template <typename Writer, typename Layout = int>
void WriteElement(Writer& out, const Element& element, CodePage page, Layout layout = {},
                  ElementFields fields = ElementFields::All)
{
    const bool hasText = TypeHasText(element.typeID);
    const bool isLabel = element.typeID == API_LabelID;
    const bool all = fields == ElementFields::All;
    if constexpr (std::is_same<Layout, int>::value)
        out.BeginObject();
    else
        out.BeginObject(layout);
    out.Key("box");
    WriteBox(out, element.box);
    if (all || !element.editable) {
        out.Key("editable");
        out.Bool(element.editable);
    }
    out.Key("id");
    out.String(element.id);
    if (all) {
        out.Key("index");
        out.Int(element.index);
    }
    if (isLabel && (all || element.labelKind != API_LabelKind_Text)) {
        out.Key("labelKind");
        out.String(FourCCText(element.labelKind));
    }
    if (all || element.refusedWrites != 0) {
        out.Key("refusedWrites");
        out.Int(element.refusedWrites);
    }
    if (isLabel && (all || element.testField != 0)) {
        out.Key("testField");
        out.Int(element.testField);
    }
    if (hasText) {
        out.Key("text");
        WriteText(out, element.text, page);
    }
    out.Key("type");
    out.String(ElementTypeName(element.typeID));
    if (hasText && element.unterminated) {
        out.Key("unterminated");
        out.Bool(true);
    }
    if (all || element.writeBacks != 0) {
        out.Key("writeBacks");
        out.Int(element.writeBacks);
    }
    out.EndObject();
}

// The element as WriteElement writes it, as a value.
Json ElementJson(const Element& element, CodePage page);

}  // namespace host

#endif
