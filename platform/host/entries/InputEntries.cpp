// Entries 70 to 73: the selectors ('CABO', 'ISSG', 'NTOE') and the user's point and line input.
#include "entries/Entries.h"

#include "util/Text.h"

#include <cstring>

namespace host {
namespace entries {

// ---- entries 70, 71 and 72 -----------------------------------------------

// The z extent the host gives every element: a storey's, not the plan's.
constexpr double BoxZMin = 50;
constexpr double BoxZMax = 300;

// Finds the element by the type and index in the record's header, then answers its plan rectangle
// with the fixed z range. An element spanning x 0 to 400 and y 0 to 30 gives the box (0, 0, 50) to
// (400, 30, 300).
EntryAnswer HostBoundsSelector(EntryCall& call, Int32 /*token*/, Int32 code, void* par1, void* par2)
{
    // The code is tested before the pointers, since it decides what par1 and par2 mean; another
    // selector is refused with neither of them read.
    if (code != APISel_BoundingBox)
        return call.Answer(APIERR_BADPARS);
    if (par1 == nullptr || par2 == nullptr)
        return call.BadParameter("selector 'CABO' needs an element record and a box record");
    const auto* record = static_cast<const API_Element*>(par1);
    Element* element = nullptr;
    // FindElement gives a nonzero error when it refuses, and that error is the answer; element is
    // read below only after a zero result.
    if (GSErr refused = call.FindElement(record->header.typeID, record->header.index, &element))
        return call.Answer(refused);
    const API_Box3D box = {element->box.xMin, element->box.yMin, BoxZMin,
                           element->box.xMax, element->box.yMax, BoxZMax};
    // Copied as bytes, so par2 need not be aligned for a double.
    std::memcpy(par2, &box, sizeof box);
    call.Filled(par2);
    return call.Answer(NoError);
}

// Unlike in 'CABO', par1 is the output here and par2 must be null.
EntryAnswer HostFlagSelector(EntryCall& call, Int32 /*token*/, Int32 code, void* par1, void* par2)
{
    if (code != APISel_Flag)
        return call.Answer(APIERR_BADPARS);
    if (par1 == nullptr)
        return call.BadParameter("selector 'ISSG' needs a place for its flag");
    if (par2 != nullptr)
        return call.BadParameter("selector 'ISSG' takes no second parameter");
    // A fault ends the call before the flag is written, so the caller's byte stays as it was.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    *static_cast<UInt8*>(par1) = 1;
    // The place is one byte wide: a wider write above would spill into whatever the caller keeps
    // next to it.
    call.Filled(par1);
    return call.Answer(NoError);
}

namespace {

// The prompt and the two flags, which both input records keep alike; each
// thing wrong with them is a problem, and the input goes on.
template <typename InputRecord>
std::string ReadPromptAndFlags(EntryCall& call, const char* input, const InputRecord& record)
{
    // The search stops at the end of the field, so a prompt without a NUL cannot lead the read
    // into the fields behind it.
    const void* nul = std::memchr(record.prompt, '\0', sizeof record.prompt);
    if (nul == nullptr)
        call.Problem(std::string("entry 72: the prompt of ") + input + " has no NUL in its " +
                     std::to_string(sizeof record.prompt) + " bytes");
    // The values are copied next to their names so that one loop checks both, and a record with
    // two bad flags gives two problems.
    const struct {
        UInt8       value;
        const char* name;
    } flags[] = {{record.changeFilter, "changeFilter (byte 257)"}, {record.changePlane, "changePlane (byte 258)"}};
    for (const auto& flag : flags)
        if (flag.value > 1)
            call.Problem(std::string("entry 72: ") + input + ": " + flag.name + " is " + std::to_string(flag.value) +
                         ", not 0 or 1");
    // Without a NUL the whole field is the prompt. With one, the length is its distance from the
    // start: "Point" followed by a NUL gives 5.
    const size_t length = nul != nullptr ? (size_t)(static_cast<const char*>(nul) - record.prompt) : sizeof record.prompt;
    return std::string(record.prompt, length);
}

}  // namespace

// Builds one InputRequest from either record, asks the user, and writes the answered point back
// into the same record. Findings about the prompt, the flags and a line's start are noted as
// problems and do not stop the input; a wrong code, a wrong pointer, a fault or a cancel does.
EntryAnswer HostInterface(EntryCall& call, Int32 /*token*/, Int32 code, void* par1, void* par2)
{
    if (code != APIIo_GetPointID && code != APIIo_GetLineID)
        return call.Answer(APIERR_BADPARS);
    const bool isLine = code == APIIo_GetLineID;
    const char* input = isLine ? "APIIo_GetLineID" : "APIIo_GetPointID";
    if (par1 == nullptr)
        return call.BadParameter(std::string(input) + " needs an input record");
    if (par2 != nullptr)
        return call.BadParameter(std::string(input) + " takes no second parameter");
    HostSession& host = call.Host();
    // A reference into the session, not a copy: the reset and the assignment below must outlast
    // this call, because a later line input is compared with the point.
    std::optional<API_Coord3D>& lastPoint = host.LastPointEntered();

    InputRequest request;
    // The two records are different types, so the place for the answer is remembered here and the
    // code after the branches need not know which one it has.
    API_Coord3D* pos = nullptr;
    if (isLine) {
        auto* record = static_cast<API_GetLineType*>(par1);
        request.kind = InputRequest::Kind::Line;
        request.prompt = ReadPromptAndFlags(call, input, *record);
        request.lineStart = record->startCoord;
        // The comparison is of bytes, so a start recomputed with a tiny rounding difference is
        // reported too. With no point remembered there is nothing to compare, and any start is
        // taken.
        if (lastPoint && std::memcmp(&request.lineStart, &*lastPoint, sizeof(API_Coord3D)) != 0)
            call.Problem("entry 72: the line starts at " + FullPointText(request.lineStart) +
                         ", not at the point entered last " + FullPointText(*lastPoint));
        pos = &record->pos;
    } else {
        auto* record = static_cast<API_GetPointType*>(par1);
        request.kind = InputRequest::Kind::Point;
        request.prompt = ReadPromptAndFlags(call, input, *record);
        pos = &record->pos;
        lastPoint.reset();  // until this input answers one
    }
    // Tested after the record has been read, so problems in it are noted even when a fault ends
    // the call. A point input that ends here has already cleared the last point.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);

    const InputAnswer answer = host.AskUser(request);
    // On a cancel the record is left as the caller filled it and no line is kept. After a
    // cancelled point input there is no last point; a cancelled line input leaves the earlier one
    // in place.
    if (answer.cancelled)
        return call.Answer(APIERR_CANCEL);
    std::memcpy(pos, &answer.point, sizeof answer.point);
    call.Filled(par1);
    // A line is kept with both ends and the current step. Its end does not become the last point;
    // a point input alone sets that.
    if (isLine)
        host.Lines().push_back({request.lineStart, answer.point, host.problems().Step()});
    else
        lastPoint = answer.point;
    return call.Answer(NoError);
}

// ---- entry 73 -------------------------------------------------------------

EntryAnswer HostNeigSelector(EntryCall& call, Int32 /*token*/, Int32 code, void* input, void* output)
{
    if (code != APISel_NeigToElem)
        return call.Answer(APIERR_BADPARS);
    if (input == nullptr || output == nullptr)
        return call.BadParameter("selector 'NTOE' needs an entry kind and a place for the element type");
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    // The kind is read from input and looked up; a kind with no element type is APIERR_BADID, and
    // output is then left unwritten.
    std::optional<Int32> typeID = TypeOfEntryKind(*static_cast<const Int32*>(input));
    if (!typeID)
        return call.Answer(APIERR_BADID);
    *static_cast<Int32*>(output) = *typeID;
    call.Filled(output);
    return call.Answer(NoError);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm boundsSelectorArgs[] = {Token(), Value("code", FieldKind::FourCC),
                                      Record("element", ElementForm(), ArgWay::In),
                                      Record("box", BoxForm(), ArgWay::Out)};
const ArgForm flagSelectorArgs[] = {Token(), Value("code", FieldKind::FourCC),
                                    Record("flag", FlagValueForm(), ArgWay::Out), Value("par2", FieldKind::Callback)};
// The record behind par1 depends on the code, so the log is given both the point form and the line
// form for this one argument.
const ArgForm interfaceArgs[] = {Token(), Value("code", FieldKind::FourCC),
                                 InputRecord("input", GetPointForm(), GetLineForm()),
                                 Value("par2", FieldKind::Callback)};
// The forms follow the order of the call's arguments: here the first pointer is read and the
// second is written.
const ArgForm neigSelectorArgs[] = {Token(), Value("code", FieldKind::FourCC),
                                    Record("neigKind", EntryKindValueForm(), ArgWay::In),
                                    Record("typeID", ElemTypeValueForm(), ArgWay::Out)};

}  // namespace

EntryRows InputEntries()
{
    // Static, because Gather in EntryTable.cpp copies the rows through a pointer after this
    // function has returned. It also sorts them by number, so their order here is free.
    static const EntryRow rows[] = {
        Implement<API_BoundsSelectorEntry, HostBoundsSelector>(
            Names::OneElement, "selector 'CABO': an element's bounding box", boundsSelectorArgs),
        Implement<API_FlagSelectorEntry, HostFlagSelector>(
            Names::NoElement, "selector 'ISSG': a one-byte flag, 1", flagSelectorArgs),
        Implement<API_InterfaceEntry, HostInterface>(
            Names::NoElement, "'IPOI' and 'ILIN': asks the user for a point, or a line's other end", interfaceArgs),
        Implement<API_NeigSelectorEntry, HostNeigSelector>(
            Names::NoElement, "selector 'NTOE': the element type of a selection entry's kind", neigSelectorArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host
