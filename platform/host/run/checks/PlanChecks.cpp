// The plan and its history:
//   texts  element texts now
//   undo   the closed named changes applied now, in order
//   redo   the named changes undone that a redo can apply again, in order
//   boxes  element boxes now
//   moves  the moves since the previous expect, all and only, per element in
//          order (from the undo history: the change of a box's lower left corner)
#include "run/checks/Checks.h"
#include "run/checks/TakenMembers.h"

#include "util/NumberText.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace host {

namespace {

// An absolute distance, not scaled to the size of the numbers. Near 10 it forgives rounding, but
// near 1e8 neighbouring doubles are already further apart than this, so only equal values pass
// there.
constexpr double Tolerance = 1e-9;

// Bitwise when exact, else within Tolerance.
bool Same(double actual, double expected, bool exact)
{
    // Comparing the bytes is stricter than ==: 0.0 and -0.0 are equal numbers with different bits,
    // so they fail when exact and pass otherwise. A NaN never passes the tolerance branch, as
    // comparisons with it are false.
    return exact ? std::memcmp(&actual, &expected, sizeof actual) == 0 : std::fabs(actual - expected) <= Tolerance;
}

// An element's text and the one expected, for a message: "no text" for
// none, long ones shown where they differ.
std::pair<std::string, std::string> TextsOrNone(const std::optional<std::string>& actual,
                                                const std::optional<std::string>& expected)
{
    if (actual && expected)
        return QuotedDifference(*actual, *expected);
    // Reached when at least one side has no text, where there is nothing to find a difference in.
    // An empty text is still quoted, which keeps it apart from "no text".
    return {actual ? QuotedExcerpt(*actual) : "no text", expected ? QuotedExcerpt(*expected) : "no text"};
}

// ---- texts ---------------------------------------------------------------------

TextsExpectation ReadTexts(const Json& object, const ReadContext& context, const std::string& where)
{
    RequireType(object, where, object.is_object(), "an object of element ids and texts");
    // Entries taken earlier for this place come as a ready expectation. The loop below reads what
    // the object itself holds, and PutWithTaken at the end gets both parts.
    std::optional<TextsExpectation> taken = TakenPart<TextsExpectation>(context, where);
    TextsExpectation texts;
    texts.reserve(object.size());  // a whole floor's, never grown by doubling
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A text of a text or label the plan has, taken as it is: a whole
        // floor's are; anything else read strictly, for its refusal.
        const Element* known = PlanElement(context, it.key());
        // The null test comes first, as the type can only be read from an element that exists.
        // This path does not build the entry's place for messages, which saves a string for each
        // element of a large plan.
        if (known != nullptr && TypeHasText(known->typeID) && (it.value().is_null() || it.value().is_string())) {
            // Null is kept as no text, which is not the same as "": CheckTexts passes null only
            // where there is no text, and "" only where there is an empty one.
            if (it.value().is_null())
                texts.emplace_back(it.key(), std::nullopt);
            else
                texts.emplace_back(it.key(), it.value().get_ref<const std::string&>());
            continue;
        }
        const std::string at = At(where, it.key());
        // KnownId has to come before the line below, which dereferences the element without a test
        // and relies on the id being one the plan has.
        const std::string id = KnownId(context, it.key(), at);
        const Element& element = *PlanElement(context, id);
        if (!TypeHasText(element.typeID))
            Fail(at, QuotedExcerpt(id) + " is a " + ElementTypeName(element.typeID) +
                         "; only texts and labels have a text");
        if (it.value().is_null())
            texts.emplace_back(id, std::nullopt);
        else
            texts.emplace_back(id, String(it.value(), at));
    }
    // The lambda gives PutWithTaken the element id of an entry, the key both parts have in common.
    PutWithTaken(texts, std::move(taken), [](const auto& text) -> const std::string& { return text.first; });
    return texts;
}

// A scenario plan's texts are compared byte for byte; a drawing's as UTF-8,
// the host's text converted from the drawing's code page, as the file
// gives the expected one.
void CheckTexts(const TextsExpectation& expected, CheckRun& check)
{
    const CodePage page = check.record.codePage;
    for (const auto& [id, text] : expected) {
        // An element that is no longer in the plan counts as one without a text. An expected null
        // therefore holds for a deleted element too, while any expected string fails.
        const Element* element = check.session.plan().FindById(id);
        std::optional<std::string> actual = element != nullptr ? element->text : std::nullopt;
        // The conversion works on a local copy, so the plan keeps its own bytes. ObserveTexts
        // applies the same test and conversion, so what it writes compares equal here later.
        if (actual && !ShownAsItIs(*actual, page))
            actual = ShownText(*actual, page);
        if (actual == text)
            continue;
        const auto [has, wanted] = TextsOrNone(actual, text);
        check.Fail(NameText(id) + " has " + has + ", expected " + wanted);
    }
}

// ---- undo -------------------------------------------------------------------------

std::vector<UndoExpectation> ReadUndo(const Json& list, const ReadContext& context, const std::string& where)
{
    Array(list, where);
    std::vector<UndoExpectation> undo;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At(where, i);
        // A bare title leaves changes unset, and then only the title is compared. The object form
        // can add the ids of the changed elements. ReadUndo serves redo as well, so both lists are
        // written the same way.
        if (list[i].is_string()) {
            undo.push_back({list[i].get<std::string>(), std::nullopt});
        } else if (list[i].is_object()) {
            CheckObject(list[i], at, {"title", "changes"});
            UndoExpectation change{String(Required(list[i], at, "title"), At(at, "title")), std::nullopt};
            if (list[i].contains("changes"))
                change.changes = ElementIds(context, list[i]["changes"], At(at, "changes"), false);
            undo.push_back(change);
        } else {
            Fail(at, "must be a named change's title or {\"title\": ..., \"changes\": [...]}, not " +
                         TypeName(list[i]));
        }
    }
    return undo;
}

// The named changes of a list against those expected; what names the list
// in the message ("the undo history").
void CheckNamedChanges(const NamedChanges& actualChanges, const std::vector<UndoExpectation>& expected,
                       const std::string& what, CheckRun& check)
{
    const Plan& plan = check.session.plan();
    // Gives one id per element change, in order and with repeats: a named change that touches the
    // same element twice yields its id twice, and an expected list has to do the same.
    auto idsOf = [&plan](const NamedChange& change) {
        std::vector<std::string> ids;
        for (const ElementChange& element : change.changes)
            ids.push_back(element.Id(plan));
        return ids;
    };
    // The sizes are compared first, which also keeps expected[i] within its list. The ids are only
    // gathered for entries whose titles match and whose expectation lists changes.
    bool held = actualChanges.size() == expected.size();
    for (size_t i = 0; held && i < actualChanges.size(); ++i)
        held = actualChanges[i].title == expected[i].title &&
               (!expected[i].changes || idsOf(actualChanges[i]) == *expected[i].changes);
    if (held)
        return;
    // The actual side always shows the changed elements, even where only titles were expected, so
    // a reader can tell apart named changes that share a title.
    std::string actual, wanted;
    for (const NamedChange& change : actualChanges)
        actual += "\n      " + QuotedExcerpt(change.title) + " changing " + QuotedList(idsOf(change));
    for (const UndoExpectation& change : expected)
        wanted += "\n      " + QuotedExcerpt(change.title) +
                  (change.changes ? " changing " + QuotedList(*change.changes) : std::string());
    check.Fail(what + " is" + (actual.empty() ? std::string(" empty") : actual) + "\n    expected" +
               (wanted.empty() ? std::string(" none") : wanted));
}

void CheckUndo(const std::vector<UndoExpectation>& expected, CheckRun& check)
{
    // Undo and redo differ only in the list they hand over and the words for it; the rules for
    // titles, ids and order are those of CheckNamedChanges.
    CheckNamedChanges(check.session.undo().Closed(), expected, "the undo history", check);
}

// ---- redo -------------------------------------------------------------------------

void CheckRedo(const std::vector<UndoExpectation>& expected, CheckRun& check)
{
    CheckNamedChanges(check.session.undo().Undone(), expected, "what can be redone", check);
}

// ---- boxes ---------------------------------------------------------------------------

// Four finite numbers, each minimum at most its maximum, as ReadBox reads
// them; false for anything ReadBox would refuse.
bool PlainBox(const Json& value, Box& box)
{
    // Nothing is reported from here. False only sends the value to the strict path of ReadBoxes,
    // which words the refusal with the entry's place.
    if (!value.is_array() || value.size() != 4)
        return false;
    double corners[4];
    for (size_t i = 0; i < 4; ++i) {
        // Whole numbers pass as well as fractions, so [0, 0, 10, 5] is a plain box.
        if (!value[i].is_number())
            return false;
        corners[i] = value[i].get<double>();
        if (!std::isfinite(corners[i]))
            return false;
    }
    // The box is filled before its order is tested, so after false it may hold corners that were
    // refused. ReadBoxes does not use them: its strict path assigns the box again.
    box = {corners[0], corners[1], corners[2], corners[3]};
    // Equal corners are allowed, so a box without width or height, such as [3, 0, 3, 8], passes,
    // while [8, 0, 3, 8] does not.
    return box.xMin <= box.xMax && box.yMin <= box.yMax;
}

std::vector<BoxExpectation> ReadBoxes(const Json& object, const ReadContext& context, const std::string& where)
{
    RequireType(object, where, object.is_object(), "an object of element ids and boxes");
    std::optional<std::vector<BoxExpectation>> taken = TakenPart<std::vector<BoxExpectation>>(context, where);
    std::vector<BoxExpectation> boxes;
    boxes.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Made anew for each entry, so an exact flag read for one element does not carry over to
        // the next.
        BoxExpectation box;
        // A plain [xMin, yMin, xMax, yMax] of an element the plan has, taken
        // as it is: a whole floor's are; anything else read strictly, for
        // its refusal.
        if (PlanElement(context, it.key()) != nullptr && PlainBox(it.value(), box.box)) {
            // The id is the key as written, without KnownId, since the condition above has already
            // found the element. A plain box keeps the default for exact; only the object form can
            // set it.
            box.id = it.key();
            boxes.push_back(box);
            continue;
        }
        const std::string at = At(where, it.key());
        box.id = KnownId(context, it.key(), at);
        // The object form exists for the exact flag. Without "exact" it gives the same expectation
        // as the bare array, so {"box": [0, 0, 10, 5]} and [0, 0, 10, 5] are alike.
        if (it.value().is_object()) {
            CheckObject(it.value(), at, {"box", "exact"});
            box.box = ReadBox(Required(it.value(), at, "box"), At(at, "box"));
            if (it.value().contains("exact"))
                box.exact = Bool(it.value()["exact"], At(at, "exact"));
        } else {
            RequireType(it.value(), at, it.value().is_array(),
                        "[xMin, yMin, xMax, yMax] or {\"box\": [...], \"exact\": true}");
            box.box = ReadBox(it.value(), at);
        }
        boxes.push_back(box);
    }
    PutWithTaken(boxes, std::move(taken), [](const BoxExpectation& box) -> const std::string& { return box.id; });
    return boxes;
}

void CheckBoxes(const std::vector<BoxExpectation>& expected, CheckRun& check)
{
    for (const BoxExpectation& box : expected) {
        const Element* element = check.session.plan().FindById(box.id);
        // Unlike a text, a box has no value for a missing element, so this is a failure of its
        // own. The loop goes on, and the other boxes are still checked.
        if (element == nullptr) {
            check.Fail(NameText(box.id) + " is not in the plan");
            continue;
        }
        const Box& actual = element->box;
        // One flag governs all four numbers. With 10 expected for xMax, an actual 10.0000000005
        // holds by tolerance, being 5e-10 away, and fails when exact.
        const bool held = Same(actual.xMin, box.box.xMin, box.exact) && Same(actual.yMin, box.box.yMin, box.exact) &&
                          Same(actual.xMax, box.box.xMax, box.exact) && Same(actual.yMax, box.box.yMax, box.exact);
        // The message is made only for a failure: a whole floor's boxes hold.
        if (!held)
            check.Fail(NameText(box.id) + " is at " + BoxText(actual) + ", expected " + BoxText(box.box) +
                       (box.exact ? " exactly" : ""));
    }
}

// ---- moves ------------------------------------------------------------------------------

MoveExpectation ReadMove(const Json& value, const std::string& where)
{
    MoveExpectation move;
    // This points to the array of the two numbers, which is either the value itself or its "by"
    // member. The place is moved along with it, so a refusal names the spot where the array really
    // is.
    const Json* by = &value;
    std::string at = where;
    if (value.is_object()) {
        CheckObject(value, where, {"by", "exact"});
        at = At(where, "by");
        by = &Required(value, where, "by");
        if (value.contains("exact"))
            move.exact = Bool(value["exact"], At(where, "exact"));
    }
    RequireType(*by, at, by->is_array(), "[dx, dy] or {\"by\": [dx, dy], \"exact\": true}");
    // The length is tested before the two items are read, so a list like [1] is refused here with
    // its length and not at a missing second number.
    if (by->size() != 2)
        Fail(at, "must be [dx, dy], not " + std::to_string(by->size()) + " numbers");
    move.dx = Number((*by)[0], At(at, 0));
    move.dy = Number((*by)[1], At(at, 1));
    return move;
}

std::vector<ElementMovesExpectation> ReadMoves(const Json& object, const ReadContext& context,
                                               const std::string& where)
{
    RequireType(object, where, object.is_object(), "an object of element ids and moves");
    std::vector<ElementMovesExpectation> moves;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string at = At(where, it.key());
        ElementMovesExpectation element;
        element.id = KnownId(context, it.key(), at);
        const Json& value = it.value();
        // [dx, dy] and {"by": ...} are one move; a list of them, several in order.
        const bool several = value.is_array() && (value.empty() || value[0].is_array() || value[0].is_object());
        // The first item decides the form. [1, 0] starts with a number and is one move; [[1, 0],
        // [0, 2]] starts with an array and is two. An empty array also counts as a list, leaves no
        // moves, and so states that the element must stay where it is.
        if (several)
            for (size_t i = 0; i < value.size(); ++i)
                element.moves.push_back(ReadMove(value[i], At(at, i)));
        else
            element.moves.push_back(ReadMove(value, at));
        moves.push_back(element);
    }
    return moves;
}

std::string MoveText(double dx, double dy)
{
    return "(" + NumberText(dx) + ", " + NumberText(dy) + ")";
}

// "(1, 0)", "(1, 0) then (0, 2)"; "no move" for none.
std::string MovesText(const std::vector<std::pair<double, double>>& moves)
{
    if (moves.empty())
        return "no move";
    std::string text;
    for (const auto& [dx, dy] : moves)
        text += (text.empty() ? "" : " then ") + MoveText(dx, dy);
    return text;
}

// "l1 did not move", "l1 moved by (1, 0) then (0, 2)".
std::string MovedText(const std::string& id, const std::vector<std::pair<double, double>>& moves)
{
    return NameText(id) + (moves.empty() ? " did not move" : " moved by " + MovesText(moves));
}

void CheckMoves(const std::vector<ElementMovesExpectation>& expected, CheckRun& check)
{
    // The element's moves in the window, in order, by element in the order they first moved.
    std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> actual;
    // It holds positions and not pointers, because actual grows in the loop below and may move its
    // entries in memory.
    std::unordered_map<std::string, size_t> actualAt;  // element id -> its place in actual
    for (const ElementChange* change : check.window.moves) {
        const std::string& id = change->Id(check.session.plan());
        // The size before the push is the position the new entry will get. For an id already
        // known, emplace changes nothing and returns the old position, so later moves join the
        // same list.
        auto [found, added] = actualAt.emplace(id, actual.size());
        if (added)
            actual.push_back({id, {}});
        // Only the lower left corner counts: from (2, 5) to (3, 5) is the move (1, 0), and a
        // resize that keeps that corner is recorded as (0, 0). Both boxes are dereferenced without
        // a test, so the window's moves must only hold changes that have a box before and after.
        actual[found->second].second.emplace_back(change->boxAfter()->xMin - change->boxBefore()->xMin,
                                                  change->boxAfter()->yMin - change->boxBefore()->yMin);
    }
    // The lambda returns a reference, so an element that did not move needs an empty list that
    // outlives the call.
    const std::vector<std::pair<double, double>> none;
    auto movesOf = [&](const std::string& id) -> const std::vector<std::pair<double, double>>& {
        auto found = actualAt.find(id);
        return found != actualAt.end() ? actual[found->second].second : none;
    };
    std::unordered_set<std::string> listed;
    for (const ElementMovesExpectation& element : expected) {
        // Noted before the comparison, so an element that fails here is not reported a second time
        // by the last loop.
        listed.insert(element.id);
        const std::vector<std::pair<double, double>>& moves = movesOf(element.id);
        // The moves are compared one by one and not by their sum: (1, 0) then (1, 0) does not
        // satisfy an expected (2, 0), though the element ends up in the same spot.
        bool held = moves.size() == element.moves.size();
        for (size_t i = 0; held && i < moves.size(); ++i)
            held = Same(moves[i].first, element.moves[i].dx, element.moves[i].exact) &&
                   Same(moves[i].second, element.moves[i].dy, element.moves[i].exact);
        if (held)
            continue;
        std::vector<std::pair<double, double>> wanted;
        // One exact move is enough to mark the whole message, although each move was compared by
        // its own flag.
        bool exact = false;
        for (const MoveExpectation& move : element.moves) {
            wanted.emplace_back(move.dx, move.dy);
            exact = exact || move.exact;
        }
        check.Fail(MovedText(element.id, moves) + ", expected " + MovesText(wanted) + (exact ? " exactly" : ""));
    }
    // Elements that moved without being listed fail here, in the order they first moved. An empty
    // object therefore states that nothing moved since the previous expect.
    for (const auto& [id, moves] : actual)
        if (listed.count(id) == 0)
            check.Fail(MovedText(id, moves) + ", expected no move");
}

// ---- what each sees, written as its value (run --accept) ---------------------------

// The elements the applied named changes changed a text or a box of, in the
// order first changed: what an expect with no key checks.
std::vector<std::string> ChangedElements(const CheckView& view, bool boxes)
{
    std::vector<std::string> ids;
    // An id enters this set only after the test for the kind of change has passed, so a text
    // change does not hide a later box change of the same element. The insert reports true only
    // the first time, which keeps each id once.
    std::unordered_set<std::string> seen;
    for (const NamedChange& change : view.session.undo().Closed())
        for (const ElementChange& element : change.changes)
            if (((element.boxBefore() != nullptr) == boxes) && seen.insert(element.Id(view.session.plan())).second)
                ids.push_back(element.Id(view.session.plan()));
    return ids;
}

std::optional<OrderedJson> ObserveTexts(const TextsExpectation* expected, const CheckView& view)
{
    std::vector<std::string> ids;
    // An expectation keeps its own ids in its own order, even for texts that did not change. Only
    // without one do the applied named changes choose the elements.
    if (expected != nullptr)
        for (const auto& [id, text] : *expected)
            ids.push_back(id);
    else
        ids = ChangedElements(view, false);
    const CodePage page = view.record.codePage;
    OrderedJson texts = OrderedJson::object();
    for (const std::string& id : ids) {
        const Element* element = view.session.plan().FindById(id);
        // A missing element and one without a text are both written as null, just as CheckTexts
        // treats them alike.
        if (element == nullptr || !element->text) {
            texts[id] = nullptr;
            continue;
        }
        const std::string shown = ShownAsItIs(*element->text, page) ? *element->text : ShownText(*element->text, page);
        if (!IsUtf8(shown))
            return std::nullopt;  // a module's bytes that a scenario file cannot hold
        texts[id] = shown;
    }
    return texts;
}

// Each change with the elements it changed when the expect lists them (or
// lists none at all), else by title.
OrderedJson NamedChangesJson(const NamedChanges& changes, const Plan& plan, const std::vector<UndoExpectation>* expected)
{
    // One entry with changes turns the whole list into objects, while a list of bare titles stays
    // one. An empty or absent expectation gives no hint of the form wanted, and gets the fuller
    // one.
    const bool withChanges = expected == nullptr || expected->empty() ||
                             std::any_of(expected->begin(), expected->end(),
                                         [](const UndoExpectation& change) { return change.changes.has_value(); });
    OrderedJson list = OrderedJson::array();
    for (const NamedChange& change : changes) {
        if (!withChanges) {
            list.push_back(change.title);
            continue;
        }
        OrderedJson ids = OrderedJson::array();
        for (const ElementChange& element : change.changes)
            ids.push_back(element.Id(plan));
        list.push_back({{"title", change.title}, {"changes", std::move(ids)}});
    }
    return list;
}

std::optional<OrderedJson> ObserveUndo(const std::vector<UndoExpectation>* expected, const CheckView& view)
{
    return NamedChangesJson(view.session.undo().Closed(), view.session.plan(), expected);
}

std::optional<OrderedJson> ObserveRedo(const std::vector<UndoExpectation>* expected, const CheckView& view)
{
    return NamedChangesJson(view.session.undo().Undone(), view.session.plan(), expected);
}

OrderedJson BoxJson(const Box& box)
{
    // The order of the numbers is the one PlainBox takes them in; another order would read back as
    // a different box or be refused.
    return OrderedJson::array({box.xMin, box.yMin, box.xMax, box.yMax});
}

// JSON numbers read back to the same doubles, so an exact box stays exact.
std::optional<OrderedJson> ObserveBoxes(const std::vector<BoxExpectation>* expected, const CheckView& view)
{
    // The exact flag is carried along so that accepting a new value does not loosen a check that
    // was exact. Elements picked from the history start without it.
    std::vector<std::pair<std::string, bool>> ids;  // with exact
    if (expected != nullptr)
        for (const BoxExpectation& box : *expected)
            ids.emplace_back(box.id, box.exact);
    else
        for (const std::string& id : ChangedElements(view, true))
            ids.emplace_back(id, false);
    OrderedJson boxes = OrderedJson::object();
    for (const auto& [id, exact] : ids) {
        const Element* element = view.session.plan().FindById(id);
        // Null would not do here, as it does for texts, because ReadBoxes accepts only an array or
        // an object. One missing element therefore leaves the whole value unwritten.
        if (element == nullptr)
            return std::nullopt;
        // Only an exact box needs the object form; the others are written as the bare array.
        boxes[id] = exact ? OrderedJson{{"box", BoxJson(element->box)}, {"exact", true}} : BoxJson(element->box);
    }
    return boxes;
}

std::optional<OrderedJson> ObserveMoves(const std::vector<ElementMovesExpectation>* expected, const CheckView& view)
{
    std::unordered_set<std::string> exact;
    if (expected != nullptr)
        for (const ElementMovesExpectation& element : *expected)
            if (!element.moves.empty() && std::all_of(element.moves.begin(), element.moves.end(),
                                                      [](const MoveExpectation& move) { return move.exact; }))
                exact.insert(element.id);
    OrderedJson moves = OrderedJson::object();
    for (const ElementChange* change : view.window.moves) {
        // Taken from the lower left corners as in CheckMoves, so the written numbers are the ones
        // that check computes again.
        OrderedJson by = OrderedJson::array({change->boxAfter()->xMin - change->boxBefore()->xMin,
                                             change->boxAfter()->yMin - change->boxBefore()->yMin});
        const std::string& id = change->Id(view.session.plan());
        if (exact.count(id) != 0)
            by = OrderedJson{{"by", std::move(by)}, {"exact", true}};
        // Asking for a new id adds it with a null value, which is how the first move of an element
        // is told from later ones.
        OrderedJson& element = moves[id];
        if (element.is_null()) {
            element = std::move(by);
        } else {
            // A second move: the element's value becomes the list of its moves.
            const bool listed = element.is_array() && !element.empty() && !element[0].is_number();
            // A single move is either [1, 0], starting with a number, or an object with "by"; a
            // list starts with an array or an object. So [1, 0] is first wrapped to [[1, 0]] and
            // then becomes [[1, 0], [0, 2]], while a third move finds the list ready and is only
            // added.
            if (!listed)
                element = OrderedJson::array({element});
            element.push_back(std::move(by));
        }
    }
    return moves;
}

}  // namespace

CheckKind TextsCheck()
{
    // Texts and boxes are the two kinds wrapped in Taking, and their readers are the two that ask
    // TakenPart for entries taken earlier. The wrapper and that call belong together.
    return Taking(Observing(MakeCheckKind<TextsExpectation>("texts", CheckKind::Scope::Everywhere, ReadTexts,
                                                            CheckTexts),
                            ObserveTexts),
                  TakeText);
}

CheckKind UndoCheck()
{
    return Observing(MakeCheckKind<std::vector<UndoExpectation>>("undo", CheckKind::Scope::Everywhere, ReadUndo,
                                                                 CheckUndo),
                     ObserveUndo);
}

CheckKind RedoCheck()
{
    // The reader is the one undo uses, so both keys accept the same forms; only the check and the
    // observer differ.
    return Observing(MakeCheckKind<std::vector<UndoExpectation>>("redo", CheckKind::Scope::Everywhere, ReadUndo,
                                                                 CheckRedo),
                     ObserveRedo);
}

CheckKind BoxesCheck()
{
    return Taking(Observing(MakeCheckKind<std::vector<BoxExpectation>>("boxes", CheckKind::Scope::Everywhere,
                                                                       ReadBoxes, CheckBoxes),
                            ObserveBoxes),
                  TakeBox);
}

CheckKind MovesCheck()
{
    return Observing(MakeCheckKind<std::vector<ElementMovesExpectation>>("moves", CheckKind::Scope::Everywhere,
                                                                         ReadMoves, CheckMoves),
                     ObserveMoves);
}

}  // namespace host
