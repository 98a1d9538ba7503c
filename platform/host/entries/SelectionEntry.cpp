// Entry 190: the selection, its info record and its entries handle.
#include "entries/Entries.h"

#include <cstring>

namespace host {
namespace entries {

// ---- entry 190 ------------------------------------------------------------

// With onlyEditable 1 the entries are the editable selected elements, else
// every selected one, in selection order either way; sel_nElem counts the
// selected elements, sel_nElemEdit the editable ones. Nothing to hand out is
// APIERR_NOSEL, with no entries handle.
EntryAnswer HostSelectionGet(EntryCall& call, Int32 /*token*/,
                             API_SelectionInfo* info, GSHandle* entries, Int32 onlyEditable)
{
    if (info == nullptr || entries == nullptr)
        return call.BadParameter("no selection record or no place for the entries");
    HostSession& host = call.Host();

    API_SelectionInfo filled;
    std::memset(&filled, 0, sizeof filled);
    auto answerEmpty = [&](GSErr result) {
        std::memcpy(info, &filled, sizeof filled);
        *entries = nullptr;
        call.Filled(info);
        call.Filled(entries);
        return call.Answer(result);
    };
    if (onlyEditable != 0 && onlyEditable != 1) {
        call.Problem("entry 190: the last argument is " + std::to_string(onlyEditable) +
                     ", not 0 (every selected element) or 1 (the editable ones)");
        return answerEmpty(APIERR_BADPARS);
    }
    if (GSErr fault = call.Fault())
        return answerEmpty(fault);

    const std::vector<std::string>& selection = host.plan().Selection();
    std::vector<API_Neig> neigs;
    Int32 editable = 0;
    for (const std::string& id : selection) {
        const Element* element = host.plan().FindById(id);
        editable += element->editable ? 1 : 0;
        if (onlyEditable == 1 && !element->editable)
            continue;
        API_Neig neig;
        std::memset(&neig, 0, sizeof neig);
        neig.neigKind = EntryKindOfType(element->typeID);
        neig.elemIndex = element->index;
        neig.subIndex = 0;
        neigs.push_back(neig);
    }
    filled.sel_nElem = (Int32)selection.size();
    filled.sel_nElemEdit = editable;
    if (neigs.empty())
        return answerEmpty(APIERR_NOSEL);

    filled.typeID = 1;  // a selection of elements
    unsigned char marquee[32] = {};
    filled.marquee = NewTaggedHandle(marquee, sizeof marquee, SelectionMarqueeTag(call.Step()));
    std::memcpy(info, &filled, sizeof filled);
    *entries = NewTaggedHandle(neigs.data(), neigs.size() * sizeof(API_Neig), SelectionEntriesTag(call.Step()));
    call.Filled(info);
    call.Filled(entries);
    return call.Answer(NoError);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm selectionGetArgs[] = {Token(), Record("info", SelectionInfoForm(), ArgWay::Out), HandleOut("entries"),
                                    Value("onlyEditable")};

}  // namespace

EntryRows SelectionEntries()
{
    static const EntryRow rows[] = {
        Implement<API_SelectionGetEntry, HostSelectionGet>(
            Names::NoElement, "the selection: its record and a handle of its entries", selectionGetArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host
