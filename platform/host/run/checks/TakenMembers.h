// What the texts and boxes checks take of their objects as a scenario is
// parsed (CheckKind::take): each member of a plan's element read straight
// from its events when it is plainly right, as a whole floor's are; and
// what was taken put back with what the check's reader read of the rest.
#ifndef ZARIK_HOST_TAKEN_MEMBERS_H
#define ZARIK_HOST_TAKEN_MEMBERS_H

#include "scenario/JsonTape.h"
#include "scenario/StrictJson.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A text or null of a text or label the plan has; false for anything else.
bool TakeText(TextsExpectation& texts, const std::string& id, const JsonTape& value, const ReadContext& context);
// A plain box of an element the plan has, as ReadBox reads it; false for
// anything else.
bool TakeBox(std::vector<BoxExpectation>& boxes, const std::string& id, const JsonTape& value,
             const ReadContext& context);

// What was taken of an object as it was parsed, in the file's order, put
// with what its reader read of the rest, in key order: the whole in the
// order of the object's keys, as the document would hold it. (Its keys are
// its own: a key given twice is refused as the document is parsed.)
template <typename Entry, typename Id>
void PutWithTaken(std::vector<Entry>& read, std::optional<std::vector<Entry>> taken, Id id)
{
    if (!taken)
        return;
    auto before = [&id](const Entry& a, const Entry& b) { return id(a) < id(b); };
    if (!std::is_sorted(taken->begin(), taken->end(), before))
        std::sort(taken->begin(), taken->end(), before);
    if (read.empty()) {
        read = std::move(*taken);
        if (read.capacity() - read.size() > read.size() / 8)
            read.shrink_to_fit();  // held for the run: what it was given beyond its entries given back
        return;
    }
    std::vector<Entry> all;
    all.reserve(read.size() + taken->size());
    std::merge(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()),
               std::make_move_iterator(taken->begin()), std::make_move_iterator(taken->end()),
               std::back_inserter(all), before);
    read = std::move(all);
}

}  // namespace host

#endif
