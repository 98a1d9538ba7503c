// The host entries a module can call, each working on the current session.
// Every call is counted and logged; entries that take a token check it first.
// Then the arguments, then the injected fault, then the work: a faulted call
// answers its code and does nothing else.
//
// Adding an entry: write its function here and add one line to
// ImplementedEntries().
#include "HostSession.h"

#include "GSRootControl.h"
#include "NumberText.h"
#include "Text.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

// One call of an entry, logged once whichever way it ends.
class EntryCall {
public:
    // BeginCall opens the log entry and judges the token; its verdict is kept in tokenError so
    // that BEGIN_ENTRY can still end the call through Answer(). An entry without a token passes a
    // null pointer. Without a current session there is nothing to log to, and the error is
    // APIERR_GENERAL.
    EntryCall(int entry, const Int32* token) : host(HostSession::Current()), entry(entry)
    {
        tokenError = host != nullptr ? host->BeginCall(entry, token) : APIERR_GENERAL;
    }

    // Dereferences without a check, so it may be used only once HasSession() was true. BEGIN_ENTRY
    // sees to that in the entries.
    HostSession& Host() { return *host; }
    bool         HasSession() const { return host != nullptr; }
    GSErr        TokenError() const { return tokenError; }
    // Has to be set before Fault(), because rules limited to certain elements compare the id, and
    // Answer() takes the element index for the log from it. Null is accepted and means that no
    // element is known.
    void         About(const Element* element) { about = element; }

    // The code an injected fault makes this call answer, or 0.
    GSErr Fault()
    {
        static const std::string none;
        // Ask once per call of an entry: AnswerFor counts the call in each rule it matches. Asked
        // twice per call, a rule for call 3 would fire during the second call.
        GSErr code = host->faults().AnswerFor(entry, about != nullptr ? about->id : none);
        faulted = code != NoError;
        return code;
    }

    // Finds the element of typeID and index that the call is about: 0 with
    // *element set, else what the call must answer -- an injected fault
    // first, then the look-up's own error.
    GSErr FindElement(Int32 typeID, Int32 index, Element** element)
    {
        // The look-up comes first because a fault rule may name the element, but its error is held
        // back until the fault was asked. If nothing is found, a rule without elements can still
        // fire. Callers start with a null *element, which About() and Answer() accept.
        GSErr found = host->LookUp(typeID, index, element);
        About(*element);
        if (GSErr fault = Fault())
            return fault;
        return found;
    }

    void Problem(const std::string& text) { host->problems().Add(text); }
    GSErr BadParameter(const std::string& what)
    {
        // Notes the problem and also ends the call, so the entry must return the result at once.
        // Where this happens before Fault(), the call does not count towards a rule for the n-th
        // call.
        Problem("entry " + std::to_string(entry) + ": " + what);
        return Answer(APIERR_BADPARS);
    }
    GSErr Answer(GSErr result)
    {
        // The way out of an entry once a session exists: a return that skipped it would leave a
        // call begun but not ended. The element index is 0 when no element is known, and faulted
        // tells EndCall that the code was injected.
        return host != nullptr ? host->EndCall(entry, result, about != nullptr ? about->index : 0, faulted) : result;
    }

    // " (step 3)", " (start-up)" or " (shut-down)": when, for handle tags.
    std::string When() const
    {
        // Step 0 is the start-up, and a negative step is the shut-down.
        const int step = host->problems().Step();
        return step > 0 ? " (step " + std::to_string(step) + ")" : step == 0 ? " (start-up)" : " (shut-down)";
    }
    // "... (step 3)", for handle tags.
    std::string TagSuffix(const std::string& what) const { return what + When(); }

private:
    HostSession* host;
    int          entry;
    GSErr          tokenError = NoError;
    const Element* about = nullptr;  // the element the call is about, once known
    bool           faulted = false;
};

// A macro because it returns from the enclosing entry. Without a session it returns directly, as
// there is no log to end; a refused token goes through Answer() and is logged. It stands first in
// each entry, so no other argument is read before the token was judged. The last line has no
// semicolon, since the use supplies it.
#define BEGIN_ENTRY(call, entry, token)                      \
    EntryCall call(entry, token);                            \
    if (!call.HasSession())                                  \
        return APIERR_GENERAL;                               \
    if (call.TokenError() != NoError)                        \
        return call.Answer(call.TokenError())

// The host's blocks come from gsroot::NewHandle, never from AllocateHandle:
// an injected allocation fault is the module's alone.
GSHandle NewTaggedHandle(const void* bytes, size_t size, const std::string& tag)
{
    return gsroot::NewHandle(bytes, size, tag);
}

// A host block a non-owning parameter record points at: readable, never a handle.
char  notAHandleBlock[16];
// The extra level gives &notAHandleSlot the shape of a handle: dereferenced, it leads to 16
// readable bytes, though gsroot never made it.
char* notAHandleSlot = notAHandleBlock;

// "'DRAG'" for a four-character code, its bytes made visible.
std::string CodeText(Int32 code)
{
    // The shifts run 24, 16, 8, 0, so the high byte becomes the first character: 0x44524147 reads
    // 'DRAG'. The substr below drops the first and last character of the quoted text to replace
    // its quotes with single ones, and so relies on Quoted() putting one at each end.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(((UInt32)code >> shift) & 0xFF);
    const std::string quoted = Quoted(text);
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

// "(1, 2.5, 0)": every digit a double holds, so two points that differ never read alike.
std::string FullPointText(const API_Coord3D& point)
{
    return "(" + NumberText(point.x, 17) + ", " + NumberText(point.y, 17) + ", " + NumberText(point.z, 17) + ")";
}

// ---- entry 10 -------------------------------------------------------------

GSErr ACAPI_CALL HostRegisterMenu(const API_MenuRegistration* registration)
{
    // This entry has no token parameter, hence the null pointer. Nothing is stored until all the
    // checks below have passed, so a refused or faulted registration leaves Menus() as it was.
    BEGIN_ENTRY(call, API_RegisterMenuEntry, nullptr);
    if (registration == nullptr)
        return call.BadParameter("no menu registration record");
    HostSession& host = call.Host();
    // Comes before the fault, so a call in the wrong phase gets the real refusal and is not
    // counted by the fault rules.
    if (host.CurrentPhase() != Phase::RegisterInterface) {
        call.Problem("entry 10: menu registered outside RegisterInterface");
        return call.Answer(APIERR_REFUSEDCMD);
    }
    if (GSErr fault = call.Fault())
        return call.Answer(fault);

    const Int16 menuId = registration->menuStrResID;
    // Menus are found by this id alone, also when entry 31 attaches a handler, so a second menu
    // with the same id could not be told from the first.
    if (host.FindMenu(menuId) != nullptr) {
        call.Problem("entry 10: menu " + std::to_string(menuId) + " registered twice");
        return call.Answer(APIERR_BADPARS);
    }
    // GSRoot's non-throwing forms: on Windows an exception cannot cross
    // from GSRoot.dll into the host (each binary has its own C++ runtime).
    std::optional<gsroot::Resource> list = gsroot::FindModuleResource(host.ModuleInstance(), FourCC("STRS"), menuId);
    if (!list) {
        call.Problem("entry 10: the module has no string list 'STRS' " + std::to_string(menuId) + " for its menu");
        return call.Answer(APIERR_BADPARS);
    }
    std::vector<std::string> strings;
    std::string malformed;
    if (!gsroot::TrySplitStringList(list->bytes, strings, malformed)) {
        call.Problem("entry 10: string list 'STRS' " + std::to_string(menuId) + " is malformed: " + malformed);
        return call.Answer(APIERR_BADPARS);
    }
    // The first string is the title, so an empty list makes no menu. The check also keeps front()
    // and begin() + 1 below valid.
    if (strings.empty()) {
        call.Problem("entry 10: string list 'STRS' " + std::to_string(menuId) + " has no menu title");
        return call.Answer(APIERR_BADPARS);
    }

    RegisteredMenu menu;
    menu.menuId = menuId;
    menu.promptId = registration->promptStrResID;
    menu.placement = registration->menuPlacement;
    menu.flags = registration->menuFlags;
    // A list of three strings gives a title and two items, in the list's order; a list of one
    // string gives a menu without items.
    menu.title = strings.front();
    menu.items.assign(strings.begin() + 1, strings.end());
    host.Menus().push_back(menu);
    return call.Answer(NoError);
}

// ---- entry 31 -------------------------------------------------------------

GSErr ACAPI_CALL HostInstallMenuHandler(Int32 token, Int32 menuStrResID, APIMenuCommandProc handler)
{
    BEGIN_ENTRY(call, API_InstallMenuHandlerEntry, &token);
    if (handler == nullptr)
        return call.BadParameter("no menu handler");
    HostSession& host = call.Host();
    // The handler goes onto a menu that entry 10 stored during RegisterInterface, so that phase
    // has to come before this one.
    if (host.CurrentPhase() != Phase::Initialize) {
        call.Problem("entry 31: menu handler installed outside Initialize");
        return call.Answer(APIERR_REFUSEDCMD);
    }
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    // An id without a registered menu is answered with the code alone and is not noted as a
    // problem.
    RegisteredMenu* menu = host.FindMenu(menuStrResID);
    if (menu == nullptr)
        return call.Answer(APIERR_BADPARS);
    // Installing again for the same menu replaces the earlier handler.
    menu->handler = handler;
    return call.Answer(NoError);
}

// ---- entries 53 and 54 ----------------------------------------------------

GSErr ACAPI_CALL HostRegisterPalette(Int32 token, const API_PaletteRegistration* registration)
{
    BEGIN_ENTRY(call, API_RegisterPaletteEntry, &token);
    if (registration == nullptr)
        return call.BadParameter("no palette registration record");
    // Checked before anything is stored, so a palette added by this entry has a callback.
    if (registration->controlCallback == nullptr)
        return call.BadParameter("no control callback for dialog " + std::to_string(registration->dialogId));
    if (GSErr fault = call.Fault())
        return call.Answer(fault);

    const Int32 dialogId = registration->dialogId;
    std::vector<PaletteRegistration>& palettes = call.Host().Palettes();
    // Dialog ids stay unique in the list; entry 54 depends on this when it stops at the first
    // match.
    for (const PaletteRegistration& palette : palettes) {
        if (palette.dialogId == dialogId) {
            call.Problem("entry 53: dialog " + std::to_string(dialogId) + " registered as a palette twice");
            return call.Answer(APIERR_BADPARS);
        }
    }
    // The caller clears the record; stray bytes mean it did not.
    for (char byte : registration->reserved) {
        // One problem per record is enough, hence the break. Stray bytes do not stop the
        // registration.
        if (byte != 0) {
            call.Problem("entry 53: bytes 12-67 of the registration record of dialog " + std::to_string(dialogId) +
                         " are not all 0");
            break;
        }
    }
    // Takes the single values out of the record and keeps no pointer to the record itself.
    palettes.push_back({dialogId, registration->controlCallback, registration->flags});
    return call.Answer(NoError);
}

GSErr ACAPI_CALL HostUnregisterPalette(Int32 token, Int32 dialogId)
{
    BEGIN_ENTRY(call, API_UnregisterPaletteEntry, &token);
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    std::vector<PaletteRegistration>& palettes = call.Host().Palettes();
    for (auto palette = palettes.begin(); palette != palettes.end(); ++palette) {
        if (palette->dialogId == dialogId) {
            // erase() invalidates the iterator, so the loop must not go on after it. The function
            // returns straight away.
            palettes.erase(palette);
            return call.Answer(NoError);
        }
    }
    call.Problem("entry 54: dialog " + std::to_string(dialogId) + " is not registered as a palette");
    return call.Answer(APIERR_BADID);
}

// ---- entries 55 and 56 ----------------------------------------------------

GSErr ACAPI_CALL HostOpenUndoable(Int32 token, const char* title)
{
    BEGIN_ENTRY(call, API_OpenUndoableEntry, &token);
    if (title == nullptr)
        return call.BadParameter("no title for the named change");
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    UndoHistory& undo = call.Host().undo();
    // Named changes do not nest: the open one is left alone and the new title is dropped.
    // undo.Open() may be dereferenced here only because IsOpen() was just true.
    if (undo.IsOpen()) {
        call.Problem("named change " + QuotedExcerpt(title) + " opened while " + QuotedExcerpt(undo.Open()->title) +
                     " is open");
        return call.Answer(APIERR_NESTING);
    }
    undo.OpenChange(title);
    return call.Answer(NoError);
}

GSErr ACAPI_CALL HostCloseUndoable(Int32 token)
{
    BEGIN_ENTRY(call, API_CloseUndoableEntry, &token);
    // A faulted close returns before CloseChange() is called, so the named change stays open and a
    // later open is answered with APIERR_NESTING.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    if (!call.Host().undo().CloseChange()) {
        call.Problem("named change closed while none is open");
        return call.Answer(APIERR_GENERAL);
    }
    return call.Answer(NoError);
}

// ---- entries 70, 71 and 72 -----------------------------------------------

// The z extent the host gives every element: a storey's, not the plan's.
constexpr double BoxZMin = 50;
constexpr double BoxZMax = 300;

GSErr ACAPI_CALL HostBoundsSelector(Int32 token, Int32 code, void* par1, void* par2)
{
    BEGIN_ENTRY(call, API_BoundsSelectorEntry, &token);
    // Answered before the parameters are looked at, because what they must hold depends on the
    // code. Another selector code is not noted as a problem and does not reach the fault rules.
    if (code != APISel_BoundingBox)
        return call.Answer(APIERR_BADPARS);
    if (par1 == nullptr || par2 == nullptr)
        return call.BadParameter("selector 'CABO' needs an element record and a box record");
    const auto* record = static_cast<const API_Element*>(par1);
    Element* element = nullptr;
    if (GSErr refused = call.FindElement(record->header.typeID, record->header.index, &element))
        return call.Answer(refused);
    // The x and y extents are the element's own, while z is the same for all: 50 to 300. The order
    // is the three minima, then the three maxima. The box is built here and copied as a whole
    // because par2 is an untyped pointer.
    const API_Box3D box = {element->box.xMin, element->box.yMin, BoxZMin,
                           element->box.xMax, element->box.yMax, BoxZMax};
    std::memcpy(par2, &box, sizeof box);
    return call.Answer(NoError);
}

GSErr ACAPI_CALL HostFlagSelector(Int32 token, Int32 code, void* par1, void* par2)
{
    BEGIN_ENTRY(call, API_FlagSelectorEntry, &token);
    if (code != APISel_Flag)
        return call.Answer(APIERR_BADPARS);
    if (par1 == nullptr)
        return call.BadParameter("selector 'ISSG' needs a place for its flag");
    if (par2 != nullptr)
        return call.BadParameter("selector 'ISSG' takes no second parameter");
    // On a fault the caller's flag is left untouched; otherwise exactly one byte at par1 is set to
    // 1.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    *static_cast<UInt8*>(par1) = 1;
    return call.Answer(NoError);
}

// The prompt and the two flags, which both input records keep alike; each
// thing wrong with them is a problem, and the input goes on.
template <typename InputRecord>
std::string ReadPromptAndFlags(EntryCall& call, const char* input, const InputRecord& record)
{
    // The search ends with the array, so a prompt without a NUL is reported instead of being read
    // beyond its field.
    const void* nul = std::memchr(record.prompt, '\0', sizeof record.prompt);
    if (nul == nullptr)
        call.Problem(std::string("entry 72: the prompt of ") + input + " has no NUL in its " +
                     std::to_string(sizeof record.prompt) + " bytes");
    const struct {
        UInt8       value;
        const char* name;
    } flags[] = {{record.changeFilter, "changeFilter (byte 257)"}, {record.changePlane, "changePlane (byte 258)"}};
    for (const auto& flag : flags)
        if (flag.value > 1)
            call.Problem(std::string("entry 72: ") + input + ": " + flag.name + " is " + std::to_string(flag.value) +
                         ", not 0 or 1");
    // A NUL at position 5 gives a prompt of 5 characters; without a NUL the whole array is taken.
    const size_t length = nul != nullptr ? (size_t)(static_cast<const char*>(nul) - record.prompt) : sizeof record.prompt;
    return std::string(record.prompt, length);
}

GSErr ACAPI_CALL HostInterface(Int32 token, Int32 code, void* par1, void* par2)
{
    BEGIN_ENTRY(call, API_InterfaceEntry, &token);
    // The code decides which record type par1 is cast to below, so any other code has to be turned
    // away first.
    if (code != APIIo_GetPointID && code != APIIo_GetLineID)
        return call.Answer(APIERR_BADPARS);
    const bool isLine = code == APIIo_GetLineID;
    const char* input = isLine ? "APIIo_GetLineID" : "APIIo_GetPointID";
    if (par1 == nullptr)
        return call.BadParameter(std::string(input) + " needs an input record");
    if (par2 != nullptr)
        return call.BadParameter(std::string(input) + " takes no second parameter");
    HostSession& host = call.Host();
    std::optional<API_Coord3D>& lastPoint = host.LastPointEntered();

    InputRequest request;
    // Will point at the answer's place inside the caller's record, so the code after the two
    // branches serves both kinds of input.
    API_Coord3D* pos = nullptr;
    if (isLine) {
        auto* record = static_cast<API_GetLineType*>(par1);
        request.kind = InputRequest::Kind::Line;
        request.prompt = ReadPromptAndFlags(call, input, *record);
        request.lineStart = record->startCoord;
        // Compared byte by byte: the line must start with the very doubles handed out before, and
        // even 0.0 and -0.0 count as different. With no point entered last there is nothing to
        // compare. A mismatch is noted, and the input still goes on.
        if (lastPoint && std::memcmp(&request.lineStart, &*lastPoint, sizeof(API_Coord3D)) != 0)
            call.Problem("entry 72: the line starts at " + FullPointText(request.lineStart) +
                         ", not at the point entered last " + FullPointText(*lastPoint));
        pos = &record->pos;
    } else {
        auto* record = static_cast<API_GetPointType*>(par1);
        request.kind = InputRequest::Kind::Point;
        request.prompt = ReadPromptAndFlags(call, input, *record);
        pos = &record->pos;
        // A fault or a cancel below leaves it empty, so a following line is not measured against
        // an older point.
        lastPoint.reset();  // until this input answers one
    }
    // Asked only after the record was examined, so problems with the prompt, the flags or the
    // line's start are noted even for a faulted call. The scripted user is not asked then.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);

    const InputAnswer answer = host.AskUser(request);
    // A cancel leaves the caller's pos field as it was and adds no line.
    if (answer.cancelled)
        return call.Answer(APIERR_CANCEL);
    std::memcpy(pos, &answer.point, sizeof answer.point);
    // A line is kept with its start, its end and the step it was entered in. It does not become
    // the last point, so several lines in a row are all compared with the same entered point.
    if (isLine)
        host.Lines().push_back({request.lineStart, answer.point, host.problems().Step()});
    else
        lastPoint = answer.point;
    return call.Answer(NoError);
}

// ---- entry 73 -------------------------------------------------------------

GSErr ACAPI_CALL HostNeigSelector(Int32 token, Int32 code, void* input, void* output)
{
    BEGIN_ENTRY(call, API_NeigSelectorEntry, &token);
    if (code != APISel_NeigToElem)
        return call.Answer(APIERR_BADPARS);
    if (input == nullptr || output == nullptr)
        return call.BadParameter("selector 'NTOE' needs an entry kind and a place for the element type");
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    // A kind that has no element type gets APIERR_BADID without a problem being noted, and the
    // output is left untouched.
    std::optional<Int32> typeID = TypeOfEntryKind(*static_cast<const Int32*>(input));
    if (!typeID)
        return call.Answer(APIERR_BADID);
    *static_cast<Int32*>(output) = *typeID;
    return call.Answer(NoError);
}

// ---- entry 143 ------------------------------------------------------------

void FillElementRecord(const Element& element, API_Element* record)
{
    // Built in a cleared local record and then copied whole, so fields not set here are 0 and
    // nothing the caller left in the record survives, the header included.
    API_Element filled;
    std::memset(&filled, 0, sizeof filled);
    filled.header.typeID = element.typeID;
    filled.header.variation = 0;
    filled.header.index = element.index;
    filled.header.layer = 1;
    filled.header.floorInd = 0;
    filled.header.groupId = 0;
    filled.header.drawIndex = element.index;
    filled.header.lockOwner = 0;
    if (element.typeID == API_LabelID) {
        filled.label.labelKind = element.labelKind;
        filled.label.testField = element.testField;
    } else if (element.typeID == API_TextID) {
        // The text is described by its minimum corner and its size: a box from x 10 to 60 and y 5
        // to 25 gives width 50 and height 20.
        filled.text.locX = element.box.xMin;
        filled.text.locY = element.box.yMin;
        filled.text.width = element.box.xMax - element.box.xMin;
        filled.text.height = element.box.yMax - element.box.yMin;
    }
    std::memcpy(record, &filled, sizeof filled);
}

GSErr ACAPI_CALL HostElementGet(Int32 token, API_Element* record)
{
    BEGIN_ENTRY(call, API_ElementGetEntry, &token);
    if (record == nullptr)
        return call.BadParameter("no element record");
    Element* element = nullptr;
    // The record is both input and output: its type and index name the wanted element and are read
    // before the record is overwritten. A refused call leaves it unchanged.
    if (GSErr refused = call.FindElement(record->header.typeID, record->header.index, &element))
        return call.Answer(refused);
    FillElementRecord(*element, record);
    return call.Answer(NoError);
}

// ---- entry 144 ------------------------------------------------------------

// A plausible small block for each handle field of the memo, in record
// order (API_ElementMemoHandles); 0 for the two made from the element: the
// parameter list and the text.
constexpr size_t memoBlockSizes[] = {32, 8, 12, 12, 0, 12, 8, 16, 24, 8, 40, 16, 0, 8, 16, 64, 20, 4};
// Sizes and handle fields are paired by position. This catches a field added without a size, but
// not two sizes in the wrong order.
static_assert(sizeof memoBlockSizes / sizeof memoBlockSizes[0] ==
                  sizeof API_ElementMemoHandles / sizeof API_ElementMemoHandles[0],
              "a block size for every handle field of the memo");

// Parameter records: owning ones hold a handle of their own; the others
// point at host memory that is no handle, so freeing it is caught.
struct ParamRecordForm {
    const char* name;
    Int16       typeMod;
    // Used for the owning records only; FillMemo does not read it for the others.
    size_t      arraySize;
};
const ParamRecordForm paramRecordForms[] = {
    {"A", API_AddParOwnsArray, 24},
    {"B", 0, 0},
    {"penTable", API_AddParOwnsArray, 48},
    {"style", 1, 0},
};

// Makes new handles on each call, so two memos of the same element share no block that came from
// NewTaggedHandle. What memo held before is overwritten without being read or freed.
void FillMemo(EntryCall& call, const Element& element, API_ElementMemo* memo)
{
    API_ElementMemo filled;
    std::memset(&filled, 0, sizeof filled);

    // Filler bytes for the blocks: the element's index plus the position, cut to a byte, so index
    // 250 starts with 250 and goes from 255 on to 0. The largest block made from it takes all 64
    // bytes, so a larger size in either table needs a larger pattern.
    unsigned char pattern[64];
    for (size_t i = 0; i < sizeof pattern; ++i)
        pattern[i] = (unsigned char)(element.index + i);
    // "memo <field> of t1 (step 3)": what follows the field's name is made once.
    const std::string ofElement = " of " + NameText(element.id) + call.When();
    auto tag = [&ofElement](const char* field) {
        std::string text;
        // 5 is the length of "memo ", so the three appends fit without growing the string.
        text.reserve(5 + std::strlen(field) + ofElement.size());
        return text.append("memo ").append(field).append(ofElement);
    };
    // The two fields of size 0 stay null here. The parameter list is added below for each element,
    // the text only when the type has text and the element holds one.
    for (size_t i = 0; i < sizeof memoBlockSizes / sizeof memoBlockSizes[0]; ++i)
        if (memoBlockSizes[i] != 0)
            filled.*API_ElementMemoHandles[i].field =
                NewTaggedHandle(pattern, memoBlockSizes[i], tag(API_ElementMemoHandles[i].name));

    if (TypeHasText(element.typeID) && element.text) {
        const std::string& text = *element.text;
        // A text of 5 characters makes a block of 6 bytes, or of 5 when the element is
        // unterminated. In the second case only the handle's size tells where the text ends.
        const size_t size = text.size() + (element.unterminated ? 0 : 1);  // with its NUL unless unterminated
        filled.textContent = NewTaggedHandle(text.c_str(), size, tag("textContent"));
    }

    const size_t count = sizeof paramRecordForms / sizeof paramRecordForms[0];
    std::vector<API_AddParType> records(count);
    std::memset(records.data(), 0, count * sizeof(API_AddParType));
    for (size_t i = 0; i < count; ++i) {
        const ParamRecordForm& form = paramRecordForms[i];
        API_AddParType& record = records[i];
        // Indexes start at 1, so the four records are numbered 1 to 4, and the two array handles
        // are tagged params[1].arrayValue and params[3].arrayValue.
        record.index = (Int16)(i + 1);
        record.typeID = 1;
        record.typeMod = form.typeMod;
        // The record was cleared and the last byte is not written, so the name ends in a NUL even
        // if it had to be cut.
        std::strncpy(record.name, form.name, sizeof record.name - 1);
        if (form.typeMod == API_AddParOwnsArray)
            record.arrayValue =
                NewTaggedHandle(pattern, form.arraySize, tag(("params[" + std::to_string(i + 1) + "].arrayValue").c_str()));
        else
            record.arrayValue = &notAHandleSlot;
    }
    // Has to follow the loop, because the records are copied with their arrayValue pointers. The
    // array handles are reachable only through this block, so freeing it before them would lose
    // them.
    filled.params = NewTaggedHandle(records.data(), count * sizeof(API_AddParType), tag("params"));
    std::memcpy(memo, &filled, sizeof filled);
}

GSErr ACAPI_CALL HostElementGetMemo(Int32 token, Int32 typeID, Int32 index, API_ElementMemo* memo)
{
    BEGIN_ENTRY(call, API_ElementGetMemoEntry, &token);
    if (memo == nullptr)
        return call.BadParameter("no memo record");
    Element* element = nullptr;
    if (GSErr refused = call.FindElement(typeID, index, &element))
        return call.Answer(refused);
    FillMemo(call, *element, memo);
    return call.Answer(NoError);
}

// ---- entry 152 ------------------------------------------------------------

GSErr ACAPI_CALL HostElementChange(Int32 token, API_Element* record, const API_Element* /*mask*/,
                               const API_ElementMemo* memo, Int32 reserved, Int32 withDel)
{
    BEGIN_ENTRY(call, API_ElementChangeEntry, &token);
    if (record == nullptr)
        return call.BadParameter("no element record");
    // Both values are told whichever of them is wrong. The check comes before the look-up, so such
    // a call is not counted by the fault rules.
    if (reserved != 0 || withDel != 1)
        return call.BadParameter("the last two arguments are " + std::to_string(reserved) + " and " +
                                 std::to_string(withDel) + ", not 0 and 1");
    HostSession& host = call.Host();
    Element* element = nullptr;
    if (GSErr refused = call.FindElement(record->header.typeID, record->header.index, &element))
        return call.Answer(refused);
    // A locked element is refused before the memo is examined. The attempt is counted on the
    // element, and nothing goes into the undo history.
    if (!element->editable) {
        ++element->refusedWrites;
        return call.Answer(APIERR_NOTEDITABLE);
    }

    // Starts as the present text. A call that brings no new text is therefore still recorded and
    // counted as a write, with the same text before and after.
    std::optional<std::string> text = element->text;
    if (TypeHasText(element->typeID) && memo != nullptr && memo->textContent != nullptr) {
        // The handle must be found before it is dereferenced, and the size found with it bounds
        // the search for the NUL.
        std::optional<gsroot::HandleInfo> block = gsroot::FindHandle(memo->textContent);
        if (!block)
            return call.BadParameter("memo textContent of " + NameText(element->id) + " is not a live handle");
        const char* bytes = *memo->textContent;
        const size_t size = block->size > 0 ? (size_t)block->size : 0;
        const void* nul = size > 0 ? std::memchr(bytes, '\0', size) : nullptr;
        // The text ends at the first NUL or else at the end of the block: 8 bytes that start with
        // "abc" and a NUL give "abc", and so do 3 bytes "abc" without one. An empty block gives an
        // empty text.
        text = std::string(bytes, nul != nullptr ? (size_t)(static_cast<const char*>(nul) - bytes) : size);
    }

    UndoHistory& undo = host.undo();
    // A change outside a named change is noted but carried out all the same.
    if (!undo.IsOpen())
        call.Problem("element " + NameText(element->id) + " changed outside a named change");
    // Must come before the assignment below, while element->text still is the old text. The two
    // empty places are the boxes before and after, which entry 156 fills for a move.
    undo.Record({element->id, element->text, text, std::nullopt, std::nullopt});
    element->text = text;
    ++element->writeBacks;
    return call.Answer(NoError);
}

// ---- entry 156 ------------------------------------------------------------

GSErr ACAPI_CALL HostElementEdit(Int32 token, GSHandle list, Int32 count, const API_EditPars* editPars)
{
    BEGIN_ENTRY(call, API_ElementEditEntry, &token);
    if (editPars == nullptr)
        return call.BadParameter("no edit record");
    // Collects what is wrong before answering, so a call with both a bad kind and a bad count has
    // both reported.
    std::vector<std::string> wrong;
    if (editPars->editKind != APIEdit_Drag)
        wrong.push_back("edit kind " + CodeText(editPars->editKind) + " is not 'DRAG'");
    if (count <= 0)
        wrong.push_back("element count " + std::to_string(count) + " is not positive");
    // A null list is not passed to FindHandle; it ends up without a block, like a handle that is
    // not live.
    const std::optional<gsroot::HandleInfo> block =
        list != nullptr ? gsroot::FindHandle(list) : std::optional<gsroot::HandleInfo>();
    // The sizes are compared as long long, because count times the entry size may not fit 32 bits.
    // A block larger than needed is accepted.
    if (!block)
        wrong.push_back("the element list is not a live handle");
    else if (count > 0 && (long long)block->size < (long long)count * (long long)sizeof(API_Neig))
        wrong.push_back("the element list holds " + std::to_string(block->size) + " bytes, fewer than the " +
                        std::to_string((long long)count * (long long)sizeof(API_Neig)) + " of " +
                        std::to_string(count) + " entries");
    if (!wrong.empty()) {
        for (const std::string& what : wrong)
            call.Problem("entry 156: " + what);
        return call.Answer(APIERR_BADPARS);
    }

    // Every listed element must exist before any of them moves.
    HostSession& host = call.Host();
    // The list may be dereferenced only now that it is known to be live and to hold count entries.
    const auto* neigs = reinterpret_cast<const API_Neig*>(*list);
    // count is positive here, so there is at least one element and front() below is valid.
    std::vector<Element*> elements((size_t)count, nullptr);
    GSErr found = NoError;
    // Looks up the whole list but keeps the first error: if the second and the fourth entry fail,
    // the answer is the code of the second.
    for (size_t i = 0; i < elements.size(); ++i) {
        std::optional<Int32> typeID = TypeOfEntryKind(neigs[i].neigKind);
        GSErr lookUp = typeID ? host.LookUp(*typeID, neigs[i].elemIndex, &elements[i]) : APIERR_BADID;
        if (found == NoError)
            found = lookUp;
    }
    call.About(elements.front());  // the call is about its first element
    // As in FindElement, an injected fault goes before the look-up's own error.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    if (found != NoError)
        return call.Answer(found);

    // Only the difference of the two points counts: from (10, 20) to (25, 15) is a move by 15 and
    // -5. Their z is ignored.
    const double dx = editPars->toPoint.x - editPars->fromPoint.x;
    const double dy = editPars->toPoint.y - editPars->fromPoint.y;
    // The plan never holds a coordinate that is not a number or infinite:
    // such an element is lost from the plan. A drag that would leave any
    // listed element so is refused whole, before anything moves.
    bool offPlane = false;
    // Locked elements are checked too, although the loop below would not move them. Each offending
    // element gets its own problem before the call is refused.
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
    // One locked element does not stop the others: with the second of three locked, the first and
    // third move and the answer is APIERR_NOTEDITABLE. The caller cannot take that code to mean
    // that nothing moved.
    GSErr result = NoError;
    for (Element* element : elements) {
        if (!element->editable) {
            ++element->refusedWrites;
            result = APIERR_NOTEDITABLE;
            continue;
        }
        if (!undo.IsOpen())
            call.Problem("element " + NameText(element->id) + " moved outside a named change");
        // A copy, because the next line overwrites element->box and the undo record needs both
        // boxes.
        const Box before = element->box;
        element->box = Moved(before, dx, dy);
        undo.Record({element->id, std::nullopt, std::nullopt, before, element->box});
    }
    return call.Answer(result);
}

// ---- entry 190 ------------------------------------------------------------

// With onlyEditable 1 the entries are the editable selected elements, else
// every selected one, in selection order either way; sel_nElem counts the
// selected elements, sel_nElemEdit the editable ones. Nothing to hand out is
// APIERR_NOSEL, with no entries handle.
GSErr ACAPI_CALL HostSelectionGet(Int32 token, API_SelectionInfo* info, GSHandle* entries, Int32 onlyEditable)
{
    BEGIN_ENTRY(call, API_SelectionGetEntry, &token);
    if (info == nullptr || entries == nullptr)
        return call.BadParameter("no selection record or no place for the entries");
    HostSession& host = call.Host();

    API_SelectionInfo filled;
    std::memset(&filled, 0, sizeof filled);
    // Writes both outputs on each answer without entries, so the caller finds null instead of a
    // stale handle. It captures by reference, so counts put into filled later are handed out as
    // well.
    auto answerEmpty = [&](GSErr result) {
        std::memcpy(info, &filled, sizeof filled);
        *entries = nullptr;
        return call.Answer(result);
    };
    if (onlyEditable != 0 && onlyEditable != 1) {
        call.Problem("entry 190: the last argument is " + std::to_string(onlyEditable) +
                     ", not 0 (every selected element) or 1 (the editable ones)");
        return answerEmpty(APIERR_BADPARS);
    }
    // A faulted call still clears the outputs here, unlike the entries that leave the caller's
    // record as it was.
    if (GSErr fault = call.Fault())
        return answerEmpty(fault);

    const std::vector<std::string>& selection = host.plan().Selection();
    std::vector<API_Neig> neigs;
    Int32 editable = 0;
    for (const std::string& id : selection) {
        const Element* element = host.plan().FindById(id);
        // Counted before the filter below, so sel_nElemEdit is the same whichever way onlyEditable
        // is set.
        editable += element->editable ? 1 : 0;
        if (onlyEditable == 1 && !element->editable)
            continue;
        API_Neig neig;
        // Cleared first because the entries are handed out as raw bytes: whatever is not set below
        // must be 0.
        std::memset(&neig, 0, sizeof neig);
        neig.neigKind = EntryKindOfType(element->typeID);
        neig.elemIndex = element->index;
        neig.subIndex = 0;
        neigs.push_back(neig);
    }
    // Set before the test for an empty list: with three selected elements, none editable and
    // onlyEditable 1, the caller gets APIERR_NOSEL together with the counts 3 and 0.
    filled.sel_nElem = (Int32)selection.size();
    filled.sel_nElemEdit = editable;
    if (neigs.empty())
        return answerEmpty(APIERR_NOSEL);

    filled.typeID = 1;  // a selection of elements
    unsigned char marquee[32] = {};
    // The two handles, this one and the entries, are made only on the way to NoError, so no
    // earlier return has one to free.
    filled.marquee = NewTaggedHandle(marquee, sizeof marquee, call.TagSuffix("selection marquee"));
    std::memcpy(info, &filled, sizeof filled);
    *entries = NewTaggedHandle(neigs.data(), neigs.size() * sizeof(API_Neig), call.TagSuffix("selection entries"));
    return call.Answer(NoError);
}

}  // namespace

const std::vector<HostEntryImpl>& ImplementedEntries()
{
    // Built on the first call and kept from then on. Collecting from a table indexed by entry
    // number puts the list in ascending order, whatever the order of the installs, and leaves out
    // the numbers that are still null.
    static const std::vector<HostEntryImpl> entries = [] {
        // Each installed through its entry's declared type (HostTable.h):
        // a function of another type does not compile.
        API_HostEntry table[API_HostTableSize] = {};
        api::Install<API_RegisterMenuEntry>(table, HostRegisterMenu);
        api::Install<API_InstallMenuHandlerEntry>(table, HostInstallMenuHandler);
        api::Install<API_RegisterPaletteEntry>(table, HostRegisterPalette);
        api::Install<API_UnregisterPaletteEntry>(table, HostUnregisterPalette);
        api::Install<API_OpenUndoableEntry>(table, HostOpenUndoable);
        api::Install<API_CloseUndoableEntry>(table, HostCloseUndoable);
        api::Install<API_BoundsSelectorEntry>(table, HostBoundsSelector);
        api::Install<API_FlagSelectorEntry>(table, HostFlagSelector);
        api::Install<API_InterfaceEntry>(table, HostInterface);
        api::Install<API_NeigSelectorEntry>(table, HostNeigSelector);
        api::Install<API_ElementGetEntry>(table, HostElementGet);
        api::Install<API_ElementGetMemoEntry>(table, HostElementGetMemo);
        api::Install<API_ElementChangeEntry>(table, HostElementChange);
        api::Install<API_ElementEditEntry>(table, HostElementEdit);
        api::Install<API_SelectionGetEntry>(table, HostSelectionGet);
        std::vector<HostEntryImpl> implemented;
        for (int number = 0; number < API_HostTableSize; ++number)
            if (table[number] != nullptr)
                implemented.push_back({number, table[number]});
        return implemented;
    }();
    return entries;
}

bool IsImplementedEntry(int number)
{
    // Compares numbers and does not index a table, so a negative or too large number simply gives
    // false.
    for (const HostEntryImpl& entry : ImplementedEntries())
        if (entry.number == number)
            return true;
    return false;
}

}  // namespace host
