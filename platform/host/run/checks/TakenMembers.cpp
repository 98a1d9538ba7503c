#include "run/checks/TakenMembers.h"

#include <cmath>

namespace host {

namespace {

// Taken entries name elements of the plan, each once: room for as many as
// the plan has, made once, of which only the pages filled are touched.
template <typename Entry>
void ReserveForPlan(std::vector<Entry>& taken, const ReadContext& context)
{
    if (taken.capacity() == 0)
        taken.reserve(context.scenario.plan.size());
}

}  // namespace

// A text or null, as the document is parsed, of a text or label the plan
// has: a whole floor's are.
bool TakeText(TextsExpectation& texts, const std::string& id, const JsonTape& value, const ReadContext& context)
{
    const std::vector<JsonTape::Event>& events = value.Events();
    if (events.size() != 1 || (events[0].kind != JsonTape::Kind::String && events[0].kind != JsonTape::Kind::Null))
        return false;
    const Element* known = PlanElement(context, id);
    if (known == nullptr || !TypeHasText(known->typeID))
        return false;
    ReserveForPlan(texts, context);
    if (events[0].kind == JsonTape::Kind::Null)
        texts.emplace_back(id, std::nullopt);
    else
        texts.emplace_back(id, std::string(value.Text(events[0])));
    return true;
}

// A plain box, as the document is parsed, of an element the plan has, as
// PlainBox takes it: a whole floor's are.
bool TakeBox(std::vector<BoxExpectation>& boxes, const std::string& id, const JsonTape& value,
             const ReadContext& context)
{
    const std::vector<JsonTape::Event>& events = value.Events();
    if (events.size() != 6 || events[0].kind != JsonTape::Kind::BeginArray ||
        events[5].kind != JsonTape::Kind::EndArray)
        return false;
    double corners[4];
    for (size_t i = 0; i < 4; ++i)
        if (!JsonTape::Number(events[i + 1], corners[i]) || !std::isfinite(corners[i]))
            return false;
    const Box box{corners[0], corners[1], corners[2], corners[3]};
    if (!(box.xMin <= box.xMax && box.yMin <= box.yMax) || PlanElement(context, id) == nullptr)
        return false;
    ReserveForPlan(boxes, context);
    boxes.push_back({id, box, false});
    return true;
}

}  // namespace host
