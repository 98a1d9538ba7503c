// Entry 156: the drag of listed elements.
#include "entries/Entries.h"

#include "util/NumberText.h"
#include "util/Text.h"

#include <string>
#include <vector>

namespace host {
namespace entries {

// ---- entry 156 ------------------------------------------------------------

EntryAnswer HostElementEdit(EntryCall& call, Int32 /*token*/,
                            GSHandle list, Int32 count, const API_EditPars* editPars)
{
    if (editPars == nullptr)
        return call.BadParameter("no edit record");
    // Argument faults are gathered rather than answered at the first, so one bad call reports each
    // of them as a problem and then answers a single code.
    std::vector<std::string> wrong;
    if (editPars->editKind != APIEdit_Drag)
        wrong.push_back("edit kind " + CodeText(editPars->editKind) + " is not 'DRAG'");
    if (count <= 0)
        wrong.push_back("element count " + std::to_string(count) + " is not positive");
    // A null list and a handle that is not live both end as nullopt, so one test below covers the
    // two.
    const std::optional<GSSize> listSize = list != nullptr ? gsroot::LiveHandleSize(list) : std::nullopt;
    if (!listSize)
        wrong.push_back("the element list is not a live handle");
    else if (count > 0 && (long long)*listSize < (long long)count * (long long)sizeof(API_Neig))
        wrong.push_back("the element list holds " + std::to_string(*listSize) + " bytes, fewer than the " +
                        std::to_string((long long)count * (long long)sizeof(API_Neig)) + " of " +
                        std::to_string(count) + " entries");
    if (!wrong.empty()) {
        for (const std::string& what : wrong)
            call.Problem("entry 156: " + what);
        return call.Answer(APIERR_BADPARS);
    }

    // Every listed element must exist before any of them moves.
    HostSession& host = call.Host();
    // The dereference relies on the checks above: the list is a live handle with room for at least
    // count entries.
    const auto* neigs = reinterpret_cast<const API_Neig*>(*list);
    std::vector<Element*> elements((size_t)count, nullptr);
    GSErr found = NoError;
    // The loop runs on past a failure, yet found keeps the first error: with entries good, bad,
    // bad the second one's code is answered.
    for (size_t i = 0; i < elements.size(); ++i) {
        std::optional<Int32> typeID = TypeOfEntryKind(neigs[i].neigKind);
        // An entry kind that maps to no type counts as APIERR_BADID without a look-up.
        GSErr lookUp = typeID ? host.LookUp(*typeID, neigs[i].elemIndex, &elements[i]) : APIERR_BADID;
        if (found == NoError)
            found = lookUp;
    }
    // Must come before Fault, which matches an injected fault against this element's id; front()
    // exists because count is above zero.
    call.About(elements.front());  // the call is about its first element
    // An injected fault outranks a look-up error, as in EntryCall::FindElement.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    if (found != NoError)
        return call.Answer(found);

    // The drag is the difference of the two points: from (1, 2) to (4, 6) gives dx 3 and dy 4.
    // Their z is ignored.
    const double dx = editPars->toPoint.x - editPars->fromPoint.x;
    const double dy = editPars->toPoint.y - editPars->fromPoint.y;
    // The plan never holds a coordinate that is not a number or infinite:
    // such an element is lost from the plan. A drag that would leave any
    // listed element so is refused whole, before anything moves.
    bool offPlane = false;
    // Nothing is written in this pass, and it does not stop at the first bad box, so each
    // offending element gets its own problem.
    for (const Element* element : elements) {
        const Box after = Moved(element->box, dx, dy);
        if (!IsFinite(after)) {
            call.Problem("entry 156: a drag by " + PointText({dx, dy, 0}) + " would move " + NameText(element->id) +
                         " from " + BoxText(element->box) + " to " + BoxText(after) + ", off the plane");
            offPlane = true;
        }
    }
    if (offPlane)
        return call.Answer(APIERR_BADPARS);

    UndoHistory& undo = host.undo();
    GSErr result = NoError;
    // An element that is not editable is skipped while the others still move: with the second of
    // three locked, the first and third move and the answer is APIERR_NOTEDITABLE.
    for (Element* element : elements) {
        if (!element->editable) {
            ++element->refusedWrites;
            result = APIERR_NOTEDITABLE;
            continue;
        }
        // Only reported: the move still goes ahead and is recorded.
        if (!undo.IsOpen())
            call.Problem("element " + NameText(element->id) + " moved outside a named change");
        // Copied before the box is overwritten, since the history needs both places.
        const Box before = element->box;
        element->box = Moved(before, dx, dy);
        undo.Record(ElementChange::OfPlace(element->index, before, element->box));
    }
    return call.Answer(result);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm elementEditArgs[] = {Token(), NeigList("elems", 2), Value("count"),
                                   Record("editPars", EditParsForm(), ArgWay::In)};

}  // namespace

EntryRows DragEntries()
{
    // Static because EntryRows keeps only a pointer to the array, which must outlive this call.
    static const EntryRow rows[] = {
        Implement<API_ElementEditEntry, HostElementEdit>(
            Names::OneElement, "drags the elements of a list (about the first of them)", elementEditArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host
