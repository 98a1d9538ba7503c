// zarik-host bench (see Bench.h and the README's "Benchmark").
//
// Every measurement works a fresh session of the host, set up outside the
// timed part: a plan of n elements, half texts and half text labels (20 to
// 60 characters each), all selected. The module runs its command as the
// user would start it (the menu, the palette's direction button, the points
// answered at once); the floor makes the host calls and trace lines of the
// same command in a plain loop, so the ratio of the two is the module's own
// overhead. Times are the thread's CPU time on Linux (other processes on the
// machine do not count), wall time elsewhere.
#include "Bench.h"

#include "Cli.h"
#include "DGControl.h"
#include "GSRootControl.h"
#include "HostSession.h"
#include "ModuleLoader.h"
#include "AtomicFile.h"
#include "Trace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#  include <process.h>
// RunBench puts the process id into the name of its temporary folder and asks for it under the
// POSIX name on both platforms.
#  define getpid _getpid
#else
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <time.h>
#  include <unistd.h>
// Handed to posix_spawn in PeakMemory::Serve, so that a spawned run sees the same environment as
// the benchmark.
extern char** environ;
#endif

namespace host {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The sizes are kept ascending and without duplicates: the default list is so already, and
// ParseBenchOptions sorts a given one. RunBench relies on it when it takes the first as the
// smallest and the last as the largest.
struct BenchOptions {
    std::vector<int>           sizes = {1000, 10000, 100000};
    int                        warmups = 1;
    int                        repetitions = 7;
    std::string                module;
    std::optional<std::string> keep;  // folder for the scenario files and their results
    std::optional<std::string> json;  // the figures as JSON too
};

// Bad options, a module that cannot be brought to ready or a folder that cannot be made. RunBench
// catches it ahead of std::exception and returns ExitBadInput; a BenchFailure falls through to the
// general handler and returns ExitFailed.
struct BenchUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A run whose outcome makes its figure meaningless: the module left its work
// undone, the host noted problems, a scenario failed.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text must be a number: "12x" stops after 2 of 3 characters and is refused. The upper
// limit of 10000000 keeps the final cast to int within range. Despite the name, a minimum of 0
// lets 0 through, as --warmups needs.
int PositiveNumber(const std::string& option, const std::string& text, int minimum)
{
    size_t used = 0;
    // Starting below every minimum matters for an empty text: stol throws, used and text.size()
    // are both 0 and so agree, and only the -1 makes the check refuse it.
    long value = -1;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < minimum || value > 10000000)
        throw BenchUsage(option + " needs a whole number from " + std::to_string(minimum) + ", not \"" + text + "\"");
    return (int)value;
}

// Collects the options as text first and converts them afterwards, so a value is judged only once
// the whole line has been read. Reading starts at index 1, past the command's own word. UsageError
// from the shared option reader becomes BenchUsage, the one type RunBench expects from here.
BenchOptions ParseBenchOptions(const std::vector<std::string>& args)
{
    BenchOptions options;
    std::map<std::string, std::string> values;
    for (size_t i = 1; i < args.size(); ++i) {
        try {
            if (!TakeValueOption(args, &i, {"--sizes", "--warmups", "--repetitions", "--module", "--keep", "--json"},
                                 values))
                throw BenchUsage("unknown option \"" + args[i] + "\"");
        } catch (const UsageError& error) {
            throw BenchUsage(error.what());
        }
    }
    for (const auto& [name, value] : values) {
        if (name == "--sizes") {
            // A given list replaces the defaults instead of adding to them. Each piece between
            // commas must be a number of at least 2, the smallest plan that holds both a text and
            // a label.
            options.sizes.clear();
            std::stringstream list(value);
            for (std::string size; std::getline(list, size, ',');)
                options.sizes.push_back(PositiveNumber(name, size, 2));
            // std::unique drops only neighbouring duplicates, so the sort has to come first:
            // "300,100,300" becomes 100, 300. A size left in twice would be measured twice into
            // the same entry of a figure.
            std::sort(options.sizes.begin(), options.sizes.end());
            options.sizes.erase(std::unique(options.sizes.begin(), options.sizes.end()), options.sizes.end());
        } else if (name == "--warmups") {
            options.warmups = PositiveNumber(name, value, 0);
        } else if (name == "--repetitions") {
            options.repetitions = PositiveNumber(name, value, 1);
        } else if (name == "--keep") {
            options.keep = value;
        } else if (name == "--json") {
            options.json = value;
        }
    }
    options.module = values.count("--module") ? values["--module"] : DefaultModulePath();
    return options;
}

// ---- time -----------------------------------------------------------------------

double Now()
{
#if defined(_WIN32)
    // The steady clock does not jump when the system time is set. Its starting point means
    // nothing, so only the difference of two calls is of use.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec now{};
    // Counts only what the calling thread itself computes; time spent waiting, and work done in
    // other threads or in child processes, is not in the figure. As above, only differences of two
    // calls are meaningful.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
#endif
}

// Takes its own copy because it sorts. An odd count gives the middle value, an even one the mean
// of the middle two: 1, 2, 4, 8 gives 3. There must be at least one value, which the minimum of 1
// for --repetitions ensures.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- the plan -------------------------------------------------------------------------

const char* const words[] = {"Room", "Level", "Stair", "Kitchen", "Bath", "Corridor", "Office",
                             "Lobby", "north", "south", "wing", "b12", "3rd", "Store"};

// Element i of a plan: a text when i is even, a text label when odd; its
// text 20 to 60 characters; its box in a grid of 100 columns.
Element PlanElement(size_t i)
{
    Element element;
    element.id = "e" + std::to_string(i + 1);
    element.typeID = i % 2 == 0 ? API_TextID : API_LabelID;
    // As 7 and 41 share no factor, any 41 elements in a row take each length from 20 to 60 once:
    // element 0 gets 20, element 1 gets 27, element 6 gets 21, since 42 % 41 is 1.
    const size_t length = 20 + (i * 7) % 41;
    std::string text;
    // The words follow from i alone, so a plan is the same in every run. Element 0 steps w through
    // 0, 3, 24 and 171, which pick Room, Kitchen, wing, Kitchen; the 26 characters are then cut to
    // 20, "Room Kitchen wing Ki". The cut may fall inside a word.
    for (size_t w = i; text.size() < length; w = w * 7 + 3)
        text += std::string(words[w % (sizeof words / sizeof words[0])]) + " ";
    element.text = text.substr(0, length);
    element.labelKind = API_LabelKind_Text;
    // The row uses whole-number division before the cast. Element index 205 stands in column 5 of
    // row 2, at x 150.25 and y 40. A box of 20.5 by 12 in a cell of 30 by 20 never touches its
    // neighbour.
    const double x = (double)(i % 100) * 30.0 + 0.25, y = (double)(i / 100) * 20.0;
    element.box = {x, y, x + 20.5, y + 12.0};
    return element;
}

// The commands, their floors and the scenarios all take their elements from here, so their figures
// for one size rest on the same plan.
std::vector<Element> MakePlan(int size)
{
    std::vector<Element> elements;
    elements.reserve((size_t)size);
    for (size_t i = 0; i < (size_t)size; ++i)
        elements.push_back(PlanElement(i));
    return elements;
}

// ---- the directions of align --------------------------------------------------------------

struct AlignCase {
    const char* name;        // "vertical"
    Int32       direction;   // 1, 2, 3
    Int16       button;      // the palette's item
    API_Coord3D from, to;    // the line the user draws: vertical, horizontal, slanted
};
// The directions 1 to 3 index the title arrays in AlignFloor and Bench::Commands, and the order of
// the rows decides the figure slots there. The boxes span x from 0.25 to 2990.75 and y from 0
// upwards, so none has its corner on one of these lines already and each element has a real move
// to make.
const AlignCase alignCases[] = {
    {"vertical", 1, 10, {5000, -10, 0}, {5000, 100000, 0}},
    {"horizontal", 2, 11, {-10, -100, 0}, {100000, -100, 0}},
    {"tangential", 3, 12, {0, -50, 0}, {1000, -800, 0}},
};

// The drag that takes a box's top left corner (the palette's first anchor)
// onto the case's line, so that the floor traces and moves what the module
// does: along x onto a vertical line, along y onto a horizontal one, to the
// foot of the perpendicular on the slanted one.
API_Coord3D FloorDrag(const AlignCase& line, const API_Box3D& box)
{
    // For the first element's box, with xMin 0.25 and yMax 12, the vertical case gives a drag of
    // 4999.75 along x and the horizontal one a drag of -112 along y.
    switch (line.direction) {
    case 1: return {line.from.x - box.xMin, 0, 0};
    case 2: return {0, line.from.y - box.yMax, 0};
    default: {
        const double ux = line.to.x - line.from.x, uy = line.to.y - line.from.y;
        // The corner's projection as a share of the line's length; it is not limited to 0 to 1, so
        // the line counts as endless. For the corner (0.25, 12) on the slanted line t is -0.0296,
        // the foot is (-29.6, -27.8) and the drag (-29.85, -39.8), at right angles to the line.
        const double t = ((box.xMin - line.from.x) * ux + (box.yMax - line.from.y) * uy) / (ux * ux + uy * uy);
        return {line.from.x + t * ux - box.xMin, line.from.y + t * uy - box.yMax, 0};
    }
    }
}

// ---- a session for one measurement ------------------------------------------------------

// The host side of one timed run: a session of its own over a fresh copy of
// the plan, all selected, the trace captured as zarik-host captures it, and
// the user's points answered at once.
struct BenchSession {
    TraceCapture                 trace;
    std::unique_ptr<HostSession> session;
    // The GSRoot and DG sinks add to this list during the run; Check adds the session's own
    // problems at the end and reports the first of them all.
    std::vector<std::string>     problems;
    size_t                       liveBefore = 0;

    // line is null for the case change, which asks for no input. Otherwise the input provider
    // keeps the pointer, so the case must outlive the session; the callers pass entries of
    // alignCases, which live as long as the program.
    BenchSession(const std::vector<Element>& elements, const AlignCase* line)
    {
        session = std::make_unique<HostSession>(Plan(elements), Faults());
        // The sessions that Bench::Commands makes never go through LoadToReady, since the module
        // was taken to ready in another one. They therefore start out in the running phase.
        session->SetPhase(Phase::Running);
        std::vector<std::string> all;
        all.reserve(elements.size());
        for (const Element& element : elements)
            all.push_back(element.id);
        session->plan().SetSelection(std::move(all));
        if (line != nullptr)
            session->SetInputProvider([line](const InputRequest& request) {
                InputAnswer answer;
                answer.cancelled = false;
                // The first input of an align asks for a point and gets the start of the line; any
                // other request is taken as the one for its end.
                answer.point = request.kind == InputRequest::Kind::Point ? line->from : line->to;
                return answer;
            });
        // The sinks belong to the process, not to the session, and they hold this object's
        // address. The object must therefore stay where it is, and only the BenchSession made last
        // receives trace and problems.
        gsroot::SetTraceSink([this](const char* bytes, size_t count) { trace.Append(bytes, count); });
        gsroot::SetProblemSink([this](const std::string& problem) { problems.push_back("GSRoot: " + problem); });
        dg::SetProblemSink([this](const std::string& problem) { problems.push_back("DG: " + problem); });
        // Taken last, so that handles alive once the session is set up count as the starting level
        // and not as leaks of the run.
        liveBefore = gsroot::LiveHandleCount();
    }

    ~BenchSession()
    {
        // The sinks are cleared before the members they write to are destroyed. They are cleared
        // whoever set them, so an old session must be gone before the next one is built, or its
        // end would silence the new one.
        gsroot::SetTraceSink({});
        gsroot::SetProblemSink({});
        dg::SetProblemSink(nullptr);
    }

    // What must hold after a run for its time to count: the named change
    // with every element in it, no problem, no handle left.
    void Check(const std::string& what, const std::string& title, size_t changed)
    {
        for (const Problem& problem : session->problems().All())
            problems.push_back(problem.text);
        if (!problems.empty())
            throw BenchFailure(what + ": the host noted a problem: " + problems.front());
        // The number of changed elements is compared as well as the title: a command that stopped
        // halfway would look fast. The floors must pass the same test, so they have to write every
        // element even where its content stays as it was.
        const NamedChanges& closed = session->undo().Closed();
        if (closed.size() != 1 || closed[0].title != title || closed[0].changes.size() != changed)
            throw BenchFailure(what + ": expected one named change \"" + title + "\" of " + std::to_string(changed) +
                               " elements, found " + std::to_string(closed.size()) + " changes" +
                               (closed.empty() ? std::string() : ", the first of " +
                                                                   std::to_string(closed[0].changes.size()) +
                                                                   " elements"));
        // Catches handles left alive by either side. Besides being a leak, a missing release would
        // be work left out of the time.
        if (gsroot::LiveHandleCount() != liveBefore)
            throw BenchFailure(what + ": " + std::to_string(gsroot::LiveHandleCount() - liveBefore) +
                               " handles left behind");
        // Tracing is part of what is timed, for the module and for the floor, so a run without a
        // trace would not compare with the others.
        if (trace.All().empty())
            throw BenchFailure(what + ": nothing was traced");
    }
};

// ---- the module ---------------------------------------------------------------------------

// The module loaded into a session and taken to ready: attach, the two
// exports, DescribeAddOn, RegisterInterface, Initialize.
struct ReadyModule {
    LoadedModule        module;
    // Zeroed at the start, so an entry the module does not fill in stays null and is found by the
    // check in LoadToReady.
    ExportedEntryRecord exported{};
    APIMenuCommandProc  handler = nullptr;

    // Each phase is set before the module's code for it runs. Whatever keeps the module from
    // getting ready is thrown as BenchUsage and ends the benchmark with ExitBadInput. The start-up
    // measurement times this whole method, lookups and checks included.
    void LoadToReady(HostSession& session, const std::string& path)
    {
        std::string error;
        session.SetPhase(Phase::Loading);
        if (!module.Load(path, &error))
            throw BenchUsage(error);
        session.SetModuleInstance(module.Instance());
        auto getExports = reinterpret_cast<API_GetExportedFuncAddrsProc>(module.Export(API_GetExportedFuncAddrsName));
        auto setImports = reinterpret_cast<API_SetImportedFuncAddrsProc>(module.Export(API_SetImportedFuncAddrsName));
        if (getExports == nullptr || setImports == nullptr)
            throw BenchUsage(path + ": the module's two exports are missing");
        getExports(&exported);
        // The version and the four entries used here and in Release are checked before any of them
        // is called, so a module that does not fit is refused before its entries run.
        if (exported.versionCode != API_ExportVersion || exported.describeAddOn == nullptr ||
            exported.registerInterface == nullptr || exported.initialize == nullptr || exported.releaseAddOn == nullptr)
            throw BenchUsage(path + ": the module's entry record is not usable");
        // The host's table has to be in the module's hands before describeAddOn, the first of its
        // entries that is called.
        setImports(session.Table());
        API_EnvirParams envir;
        std::memset(&envir, 0, sizeof envir);
        session.SetPhase(Phase::DescribeAddOn);
        exported.describeAddOn(&envir);
        session.SetPhase(Phase::RegisterInterface);
        exported.registerInterface();
        session.SetPhase(Phase::Initialize);
        exported.initialize(HostSession::HostToken);
        session.SetPhase(Phase::Running);
        // The same menu id that Pick sends. It is looked up after Initialize, when all the entries
        // that could have installed the handler have run.
        const RegisteredMenu* menu = session.FindMenu(32500);
        handler = menu != nullptr ? menu->handler : nullptr;
        if (handler == nullptr)
            throw BenchUsage(path + ": the module installed no menu handler");
    }

    void Release(HostSession& session)
    {
        // releaseAddOn is code inside the module, so it has to run before the unload. Afterwards
        // exported and handler point at nothing that may be called.
        session.SetPhase(Phase::ReleaseAddOn);
        exported.releaseAddOn();
        session.SetPhase(Phase::Unloading);
        module.Unload(nullptr);
    }

    // Calls the handler directly and returns when it does, so the command's work falls inside the
    // caller's timing. Commands uses item 1 for the case change and item 3 for the align palette.
    // LoadToReady must have succeeded, as handler is null before.
    void Pick(Int32 item) const
    {
        API_MenuParams params;
        std::memset(&params, 0, sizeof params);
        params.menuResID = 32500;
        params.itemIndex = item;
        handler(&params);
    }
};

// ---- the floors ---------------------------------------------------------------------------

// Everything a fetched memo owns, released as the module releases it.
void ReleaseMemo(API_ElementMemo* memo)
{
    // The handles freed by themselves. params is not among them because its records can own
    // handles of their own.
    GSHandle* const plain[] = {&memo->polyCoords,      &memo->polyEnds,      &memo->polyArcs,    &memo->vertexIDs,
                               &memo->edgeIDs,         &memo->contourIDs,    &memo->meshPolyZ,   &memo->meshLevelCoords,
                               &memo->meshLevelEnds,   &memo->gables,        &memo->sectionData, &memo->textContent,
                               &memo->linkedData,      &memo->customData,    &memo->pictureData, &memo->styleData,
                               &memo->auxData};
    if (memo->params != nullptr) {
        const GSSize count = bmManager.HandleSize(memo->params) / (GSSize)sizeof(API_AddParType);
        API_AddParType* records = reinterpret_cast<API_AddParType*>(*memo->params);
        // Only records marked as owning an array have a handle to free. This has to happen before
        // params itself goes, since the records that hold those handles lie in its memory.
        for (GSSize i = 0; i < count; ++i)
            if (records[i].typeMod == API_AddParOwnsArray)
                bmManager.FreeHandle(&records[i].arrayValue);
        bmManager.FreeHandle(&memo->params);
    }
    for (GSHandle* handle : plain)
        bmManager.FreeHandle(handle);
    // The caller uses one memo for all elements; zeroing it leaves no freed handle behind that a
    // later release could free again.
    bnManager.ClearMemory(memo, sizeof *memo, 0);
}

// The case change's host calls and trace lines: every entry fetched, traced
// and written back as it came, inside one named change.
void UppercaseFloor(const HostSession& session)
{
    // The text is never turned to uppercase here: the loop costs what the host calls and trace
    // lines cost, and nothing more. The entries are looked up once, ahead of the loop, so the
    // lookups do not grow with the number of elements.
    const Int32 token = HostSession::HostToken;
    auto selectionGet = api::EntryIn<API_SelectionGetEntry>(session.Table());
    auto neigSelector = api::EntryIn<API_NeigSelectorEntry>(session.Table());
    auto openUndoable = api::EntryIn<API_OpenUndoableEntry>(session.Table());
    auto closeUndoable = api::EntryIn<API_CloseUndoableEntry>(session.Table());
    auto elementGet = api::EntryIn<API_ElementGetEntry>(session.Table());
    auto elementGetMemo = api::EntryIn<API_ElementGetMemoEntry>(session.Table());
    auto elementChange = api::EntryIn<API_ElementChangeEntry>(session.Table());

    db02Manager.DebugPrint("\n\nChangeLabelCase...\n");
    API_SelectionInfo info;
    bnManager.ClearMemory(&info, sizeof info, 0);
    GSHandle entries = nullptr;
    // The selection's entries and the marquee handle in info are this function's to free; Check
    // would count either as left behind.
    selectionGet(token, &info, &entries, 1);
    bmManager.FreeHandle(&info.marquee);
    // The number of entries follows from the handle's size. Without a handle it is 0, and the loop
    // and the named change are both skipped.
    const GSSize count = entries != nullptr ? bmManager.HandleSize(entries) / (GSSize)sizeof(API_Neig) : 0;
    bool opened = false;
    API_Element element;
    API_ElementMemo memo;
    for (GSSize i = 0; i < count; ++i) {
        const API_Neig& entry = reinterpret_cast<const API_Neig*>(*entries)[i];
        Int32 kind = entry.neigKind, typeID = 0;
        neigSelector(token, APISel_NeigToElem, &kind, &typeID);
        // The change is opened at the first element rather than before the loop, so an empty
        // selection leaves no empty change in the history.
        if (!opened) {
            openUndoable(token, "To Uppercase");
            opened = true;
        }
        // The header alone tells elementGet which element is wanted, so the rest is cleared of the
        // previous element's data first.
        bnManager.ClearMemory(&element, sizeof element, 0);
        element.header.typeID = typeID;
        element.header.index = entry.elemIndex;
        elementGet(token, &element);
        elementGetMemo(token, typeID, entry.elemIndex, &memo);
        // The size limits strnlen, and the length goes to the format as a precision, so the text
        // is never read past its handle even without a closing zero.
        const GSSize size = bmManager.HandleSize(memo.textContent);
        const char* text = *memo.textContent;
        db02Manager.DebugPrint(typeID == API_TextID ? "API_TextID \"%.*s\"\n" : "API_LabelID \"%.*s\"\n",
                               (int)strnlen(text, (size_t)size), text);
        // The element goes back with its text unchanged, and the host has to record it all the
        // same: Check expects all the plan's elements in the change.
        elementChange(token, &element, nullptr, &memo, 0, 1);
        ReleaseMemo(&memo);
    }
    bmManager.FreeHandle(&entries);
    if (opened)
        closeUndoable(token);
    db02Manager.DebugPrint("...ChangeLabelCase returning\n");
}

// The align command's host calls and trace lines: the change, the two
// inputs, the selection, and for each entry its type, element, box and drag.
void AlignFloor(const HostSession& session, const AlignCase& line)
{
    const Int32 token = HostSession::HostToken;
    auto openUndoable = api::EntryIn<API_OpenUndoableEntry>(session.Table());
    auto closeUndoable = api::EntryIn<API_CloseUndoableEntry>(session.Table());
    auto flagSelector = api::EntryIn<API_FlagSelectorEntry>(session.Table());
    auto input = api::EntryIn<API_InterfaceEntry>(session.Table());
    auto selectionGet = api::EntryIn<API_SelectionGetEntry>(session.Table());
    auto neigSelector = api::EntryIn<API_NeigSelectorEntry>(session.Table());
    auto elementGet = api::EntryIn<API_ElementGetEntry>(session.Table());
    auto boundsSelector = api::EntryIn<API_BoundsSelectorEntry>(session.Table());
    auto elementEdit = api::EntryIn<API_ElementEditEntry>(session.Table());

    // Directions start at 1, so the first title is only a filler. The others must match the titles
    // in Bench::Commands, against which Check compares.
    const char* const titles[] = {"", "Align Vertical", "Align Horizontal", "Align Tangential"};
    openUndoable(token, titles[line.direction]);
    db02Manager.DebugPrint("alignDirection is %d\n", line.direction);
    UInt8 flag = 0;
    // The answer is not used; the call is made because it is one of the command's host calls.
    flagSelector(token, APISel_Flag, &flag, nullptr);
    API_GetPointType pointInfo;
    bnManager.ClearMemory(&pointInfo, sizeof pointInfo, 0);
    std::strcpy(pointInfo.prompt, "Enter First Point on the align line.");
    GSErr result = input(token, APIIo_GetPointID, &pointInfo, nullptr);
    db02Manager.DebugPrint("ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned %d\n", result);
    API_GetLineType lineInfo;
    bnManager.ClearMemory(&lineInfo, sizeof lineInfo, 0);
    // The line starts where the first point was picked, so the two inputs depend on each other and
    // their order is fixed.
    lineInfo.startCoord = pointInfo.pos;
    std::strcpy(lineInfo.prompt, "Complete align line.");
    result = input(token, APIIo_GetLineID, &lineInfo, nullptr);
    db02Manager.DebugPrint("ACAPI_Interface (APIIo_GetLineID, &lineInfo, nil) returned %d\n", result);
    // The floor prints a constant instead of working out an angle from the line, so this measures
    // the cost of the trace line alone.
    db02Manager.DebugPrint("angle is %f\n", 90.0);
    if (line.direction != 3)
        db02Manager.DebugPrint("angle ok\n");

    API_SelectionInfo info;
    bnManager.ClearMemory(&info, sizeof info, 0);
    GSHandle entries = nullptr;
    selectionGet(token, &info, &entries, 1);
    bmManager.FreeHandle(&info.marquee);
    db02Manager.DebugPrint("selectionInfo.sel_nElemEdit is %d\n", info.sel_nElemEdit);
    // A list with room for one entry, filled anew for each element, because elementEdit takes its
    // elements as a handle. Allocating it once keeps an allocation per element out of the floor.
    GSHandle list = bmManager.AllocateHandle(sizeof(API_Neig), 0, 0);
    const GSSize held = entries != nullptr ? bmManager.HandleSize(entries) / (GSSize)sizeof(API_Neig) : 0;
    // Bounded by the reported count and by what the handle really holds, so that the two differing
    // cannot lead to a read past the entries.
    for (GSSize i = 0; i < info.sel_nElemEdit && i < held; ++i) {
        // Copied out of the handle, so the values do not depend on the handle's memory during the
        // host calls that follow.
        const API_Neig entry = reinterpret_cast<const API_Neig*>(*entries)[i];
        API_Neig* listed = reinterpret_cast<API_Neig*>(*list);
        bnManager.ClearMemory(listed, sizeof *listed, 0);
        listed->neigKind = entry.neigKind;
        listed->elemIndex = entry.elemIndex;
        API_Element element;
        bnManager.ClearMemory(&element, sizeof element, 0);
        element.header.index = entry.elemIndex;
        // Fills in the type that the header still lacks; elementGet needs it together with the
        // index, so the order of the two calls matters.
        neigSelector(token, APISel_NeigToElem, &listed->neigKind, &element.header.typeID);
        elementGet(token, &element);
        API_Box3D box;
        boundsSelector(token, APISel_BoundingBox, &element, &box);
        db02Manager.DebugPrint("bounds are (%f, %f) (%f, %f)\n", box.xMin, box.yMin, box.xMax, box.yMax);
        API_EditPars drag;
        bnManager.ClearMemory(&drag, sizeof drag, 0);
        drag.editKind = APIEdit_Drag;
        drag.withDelete = 1;
        // Worked out from the box just fetched, so the floor has to ask for the bounds of each
        // element before moving it, one edit call per element.
        drag.toPoint = FloorDrag(line, box);
        db02Manager.DebugPrint("%f, %f\n", drag.toPoint.x, drag.toPoint.y);
        result = elementEdit(token, list, 1, &drag);
        db02Manager.DebugPrint("ACAPI_Element_Edit returned %s, %d\n", "NoError", result);
    }
    bmManager.FreeHandle(&entries);
    bmManager.FreeHandle(&list);
    closeUndoable(token);
}

// ---- the measurements -----------------------------------------------------------------------

struct Figure {
    std::string         name;     // "To Uppercase"
    std::string         kind;     // "module", "floor", "run"
    std::map<int, double> seconds;  // median per size
};

// One timed thing: run() timed, setUp() and tearDown() around it untimed.
struct Timed {
    // All three are called in each round without a check, so a step with nothing to do needs an
    // empty lambda; an empty std::function would throw.
    std::function<void()> setUp, run, tearDown;
};

class Bench {
public:
    // Keeps references to both arguments, which must outlive the object.
    Bench(const BenchOptions& options, std::ostream& err) : options(options), err(err) {}

    // The median of each of timed over warm-up runs and repetitions, taken
    // in turns (the first, the second, ..., the first again), so that a
    // command and its floor see the machine alike.
    std::vector<double> MeasureSideBySide(const std::vector<Timed>& timed)
    {
        std::vector<std::vector<double>> times(timed.size());
        // With the default 1 warm-up and 7 repetitions there are 8 rounds; round 0 is thrown away
        // and 7 times per entry are left for the median. Warm-up rounds are torn down, and so
        // checked, like the others. An exception from any step ends the whole measurement.
        for (int i = 0; i < options.warmups + options.repetitions; ++i) {
            for (size_t t = 0; t < timed.size(); ++t) {
                timed[t].setUp();
                // Only run() lies between the two readings. Building the session and checking the
                // outcome grow with the plan too and would hide the command's own cost.
                const double start = Now();
                timed[t].run();
                const double time = Now() - start;
                timed[t].tearDown();
                if (i >= options.warmups)
                    times[t].push_back(time);
            }
        }
        std::vector<double> medians;
        for (const std::vector<double>& each : times)
            medians.push_back(Median(each));
        return medians;
    }

    double Measure(const Timed& timed) { return MeasureSideBySide({timed}).front(); }

    // Every command and its floor at every size, in turns: each round runs
    // all of them once, so that the sizes and the floors see the machine alike.
    void Commands(const std::vector<int>& sizes, ReadyModule& module, std::vector<Figure>& figures)
    {
        // Built once, before any timing. The set-up lambdas refer to this map, so it has to live
        // until MeasureSideBySide has returned.
        std::map<int, std::vector<Element>> plans;
        for (int size : sizes)
            plans[size] = MakePlan(size);
        // One slot shared by all the lambdas below: set-up fills it, the timed part works on it,
        // tear-down checks and empties it. That is enough because the entries run strictly one
        // after another.
        std::unique_ptr<BenchSession> run;
        // Carries the palette's id from the set-up to the click and to the closing.
        Int16 palette = 0;
        const char* const titles[] = {"", "Align Vertical", "Align Horizontal", "Align Tangential"};

        std::vector<Timed> timed;
        // Runs parallel to timed: entry i says where median i belongs. Each push to one needs a
        // push to the other.
        std::vector<std::pair<size_t, int>> slots;  // the figure and the size of each
        for (int size : sizes) {
            // The lambdas run after this loop has ended, so whatever belongs to one turn, such as
            // size and line, is captured by value. Only what outlives the measurement, such as
            // plans, run and palette, is captured by reference.
            auto fresh = [&, size](const AlignCase* line) {
                return [&, size, line] { run = std::make_unique<BenchSession>(plans.at(size), line); };
            };
            auto done = [&, size](const std::string& what, const char* title) {
                // The session is destroyed here and not left for the next set-up to replace: the
                // assignment there would build the new session first and destroy the old one
                // after, and that would clear the new one's sinks.
                return [&, size, what, title] {
                    run->Check(what + " on " + std::to_string(size) + " elements", title, (size_t)size);
                    run.reset();
                };
            };
            timed.push_back({fresh(nullptr), [&] { module.Pick(1); }, done("To Uppercase", "To Uppercase")});
            slots.emplace_back(0, size);
            timed.push_back({fresh(nullptr), [&] { UppercaseFloor(*run->session); },
                             done("the floor of To Uppercase", "To Uppercase")});
            slots.emplace_back(1, size);

            for (size_t c = 0; c < sizeof alignCases / sizeof alignCases[0]; ++c) {
                const AlignCase* line = &alignCases[c];
                const std::string what = std::string("align ") + line->name;
                const char* title = titles[line->direction];
                // fresh is copied into the lambda, as the original goes out of scope with this
                // turn of the loop. The menu pick is set-up, so only the click on the direction
                // button is timed.
                auto openPalette = [&, fresh, line] {
                    fresh(line)();
                    module.Pick(3);
                    const std::vector<Int16> open = dg::OpenDialogs();
                    if (open.empty())
                        throw BenchFailure("\"Align...\" opened no palette");
                    // The dialog listed last is taken as the palette just opened.
                    palette = open.back();
                    // The palette's opening is not part of the command.
                    run->session->undo() = UndoHistory();
                };
                auto click = [&, line, what] {
                    const dg::ActionResult clicked = dg::ClickItem(palette, line->button);
                    if (!clicked.delivered)
                        throw BenchFailure(what + ": the direction button took no click: " + clicked.note);
                };
                // The palette is closed before the check, while its session still exists; done
                // ends the session.
                auto closePalette = [&, done, what, title] {
                    dg::CloseDialog(palette);
                    done(what, title)();
                };
                timed.push_back({openPalette, click, closePalette});
                // Slots 0 and 1 are the case change and its floor, so the first direction gets 2
                // and 3 and the last 6 and 7. RunBench fills its figures in this same order.
                slots.emplace_back(2 + 2 * c, size);
                timed.push_back({fresh(line), [&, line] { AlignFloor(*run->session, *line); },
                                 done("the floor of " + what, title)});
                slots.emplace_back(3 + 2 * c, size);
            }
        }
        err << "commands and their floors at every size, " << options.warmups + options.repetitions << " rounds\n";
        const std::vector<double> medians = MeasureSideBySide(timed);
        for (size_t i = 0; i < medians.size(); ++i)
            figures[slots[i].first].seconds[slots[i].second] = medians[i];
    }

    const BenchOptions& options;
    std::ostream&       err;
};

// ---- the whole scenario ------------------------------------------------------------------------

// A scenario of a whole floor: the case change, then an align of every
// element onto one vertical line, each followed by expectations of every
// element's text or box, the named changes and the host calls.
std::string ScenarioText(int size)
{
    const std::vector<Element> elements = MakePlan(size);
    // The same x as the vertical case in alignCases.
    const double lineX = 5000;
    json plan = json::array(), selection = json::array(), texts = json::object(), boxes = json::object();
    for (const Element& element : elements) {
        // In a braced list, nlohmann::json makes an object of pairs that each start with a string,
        // and an array of anything else. So this becomes an object, while the four numbers of the
        // box stay an array.
        json item = {{"id", element.id},
                     {"type", element.typeID == API_TextID ? "text" : "label"},
                     {"text", *element.text},
                     {"box", {element.box.xMin, element.box.yMin, element.box.xMax, element.box.yMax}}};
        plan.push_back(item);
        selection.push_back(element.id);
        std::string upper = *element.text;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, and char may be signed.
        for (char& c : upper)
            c = (char)std::toupper((unsigned char)c);
        texts[element.id] = upper;
        const double dx = lineX - element.box.xMin;  // anchor 1, the top left corner, onto the line
        // Only x changes, and the width is kept: the first box, from 0.25 to 20.75, is expected
        // from 5000 to 5020.5.
        boxes[element.id] = {lineX, element.box.yMin, element.box.xMax + dx, element.box.yMax};
    }
    const std::string count = std::to_string(size);
    json steps = json::array();
    steps.push_back({{"menu", "To Uppercase"}});
    steps.push_back({{"expect", {{"texts", texts}, {"undo", {"To Uppercase"}}, {"calls", {{"152", size}}}}}});
    steps.push_back({{"menu", "Align..."}});
    steps.push_back({{"click", {{"dialog", "Align"}, {"direction", "vertical"}}}});
    steps.push_back({{"point", {lineX, -10}}});
    steps.push_back({{"lineEnd", {lineX, 100000}}});
    // The scenario runs in one session, so the history still holds the case change and the list
    // names both titles.
    steps.push_back({{"expect",
                      {{"boxes", boxes}, {"undo", {"To Uppercase", "Align Vertical"}}, {"calls", {{"156", size}}}}}});
    json scenario = {{"description", "A whole floor of " + count + " texts and labels: to uppercase, then aligned "
                                     "vertically onto one line, every element checked after each."},
                     {"plan", plan},
                     {"selection", selection},
                     {"steps", steps},
                     {"expectAtEnd", {{"leaks", 0}}}};
    return scenario.dump(1) + "\n";
}

// Runs `zarik-host run` of a scenario in processes of their own and tells
// their peak memory. A process's peak as the system counts it starts from
// the peak of the process it was spawned from, so the runs are spawned by a
// small process forked before the benchmark grows, never by the benchmark
// itself. Linux only; elsewhere nothing is measured.
class PeakMemory {
public:
    // Whenever a step fails, pid stays at -1, what was opened is closed again, and Of simply has
    // no figure to give. The benchmark goes on without it.
    PeakMemory()
    {
#if !defined(_WIN32)
        char self[4096];
        // readlink writes no closing zero, so one byte is held back for the one added below.
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        int requests[2], replies[2];
        if (length <= 0 || pipe(requests) != 0)
            return;
        if (pipe(replies) != 0) {
            close(requests[0]);
            close(requests[1]);
            return;
        }
        self[length] = '\0';
        const pid_t spawner = fork();
        if (spawner == 0) {
            // The child has to drop its copy of the writing end. If it kept it, the request pipe
            // would never come to an end, Serve would wait for ever, and so would the destructor's
            // waitpid.
            close(requests[1]);
            close(replies[0]);
            Serve(self, requests[0], replies[1]);
            // Leaves without running destructors or exit handlers, which belong to the parent and
            // exist here only as copies.
            _exit(0);
        }
        close(requests[0]);
        close(replies[1]);
        if (spawner < 0) {
            close(requests[1]);
            close(replies[0]);
            return;
        }
        // Set last, when both pipes and the process are there: a positive pid tells the other
        // methods that the two descriptors are valid.
        pid = spawner;
        toSpawner = requests[1];
        fromSpawner = replies[0];
#endif
    }

    ~PeakMemory()
    {
#if !defined(_WIN32)
        if (pid <= 0)
            return;
        close(toSpawner);  // the spawner ends when its requests do
        close(fromSpawner);
        int status = 0;
        // Collects the ended spawner so that it does not stay behind as a zombie.
        waitpid(pid, &status, 0);
#endif
    }

    // A copy would close the same descriptors and wait for the same process a second time.
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

    // The run's peak in bytes, none when it cannot be measured; failure says
    // when the run did not pass.
    std::optional<double> Of(const std::vector<std::string>& runArgs, std::string& failure)
    {
#if defined(_WIN32)
        (void)runArgs;
        (void)failure;
        return std::nullopt;
#else
        if (pid <= 0)
            return std::nullopt;
        // Each argument is sent with a closing zero, so "run" and "a" make 6 bytes. The spawner
        // can then use the received buffer directly as its C strings.
        std::string request;
        for (const std::string& arg : runArgs)
            request += arg + '\0';
        // A pipe has no message borders, so the length goes ahead to tell the spawner how much to
        // read.
        const uint32_t size = (uint32_t)request.size();
        long long reply[2] = {0, 0};  // exit status, peak in KiB
        // A negative status means that the run could not be started or waited for, which counts as
        // not measured and not as a failed scenario.
        if (!WriteAll(toSpawner, &size, sizeof size) || !WriteAll(toSpawner, request.data(), size) ||
            !ReadAll(fromSpawner, reply, sizeof reply) || reply[0] < 0)
            return std::nullopt;
        if (reply[0] != 0)
            failure = "the scenario run in a process of its own did not pass (exit status " +
                      std::to_string(reply[0]) + ")";
        // Linux gives ru_maxrss in KiB. The figure is returned after a failed run too, so the
        // caller has to look at failure as well.
        return (double)reply[1] * 1024.0;
#endif
    }

private:
#if !defined(_WIN32)
    // write may take only part of the data, so it is called until everything is out.
    static bool WriteAll(int fd, const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = write(fd, bytes, size);
            if (written <= 0)
                return false;
            bytes += written;
            size -= (size_t)written;
        }
        return true;
    }

    static bool ReadAll(int fd, void* data, size_t size)
    {
        char* bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = read(fd, bytes, size);
            // A result of 0 is the end of the pipe. For the spawner that is the normal way to
            // stop: the benchmark has closed its side.
            if (got <= 0)
                return false;
            bytes += got;
            size -= (size_t)got;
        }
        return true;
    }

    // The spawner: for each request (the run's arguments), the run with its
    // output to /dev/null, answered with its exit status and peak.
    static void Serve(const char* self, int requests, int replies)
    {
        for (;;) {
            uint32_t size = 0;
            if (!ReadAll(requests, &size, sizeof size))
                return;
            std::vector<char> request(size);
            if (!ReadAll(requests, request.data(), size))
                return;
            std::vector<char*> argv = {const_cast<char*>(self)};
            // Steps from string to string inside the buffer: "run" and "a" start at 0 and 4, and 6
            // ends the loop. The pointers lead into request, which therefore must neither change
            // nor go away before the spawn.
            for (size_t at = 0; at < request.size(); at += std::strlen(&request[at]) + 1)
                argv.push_back(&request[at]);
            argv.push_back(nullptr);
            // Stays at -1 unless the run was both started and waited for, and Of reads that as no
            // measurement.
            long long reply[2] = {-1, 0};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t child = 0;
            int status = 0;
            rusage usage{};
            // wait4 reports the usage of this one child. A figure over all children would keep the
            // largest peak so far and could hide that of a smaller run.
            if (posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) == 0 &&
                wait4(child, &status, 0, &usage) == child) {
                // A run ended by a signal has no exit status; 128 stands in for it, and being
                // other than 0 it counts as not passed.
                reply[0] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                reply[1] = usage.ru_maxrss;
            }
            posix_spawn_file_actions_destroy(&actions);
            if (!WriteAll(replies, reply, sizeof reply))
                return;
        }
    }

    pid_t pid = -1;
    int   toSpawner = -1;
    int   fromSpawner = -1;
#endif
};

// ---- the table -------------------------------------------------------------------------------------

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Grouped(int value)
{
    std::string digits = std::to_string(value), grouped;
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // in 10000 that is at index 2, giving 10,000. The check for i > 0 keeps 100 from starting with
    // a comma.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// With right set the text is pushed to the right edge. Text at least as wide as its column is
// never cut, only the alignment of that row suffers.
std::string Padded(const std::string& text, size_t width, bool right = true)
{
    if (text.size() >= width)
        return text;
    return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

}  // namespace

int RunBench(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    BenchOptions options;
    try {
        options = ParseBenchOptions(args);
    } catch (const BenchUsage& error) {
        err << "zarik-host bench: " << error.what() << " (see zarik-host --help)\n";
        return ExitBadInput;
    }
    err.flush();  // nothing buffered may be written twice by the spawner
    PeakMemory peakMemory;
    Bench bench(options, err);
    const std::vector<int>& sizes = options.sizes;

    // The order is fixed by the slots in Bench::Commands: module, then floor, for the case change
    // and then for each row of alignCases.
    std::vector<Figure> figures = {{"To Uppercase", "module", {}}, {"To Uppercase", "floor", {}}};
    for (const AlignCase& line : alignCases) {
        figures.push_back({std::string("align ") + line.name, "module", {}});
        figures.push_back({std::string("align ") + line.name, "floor", {}});
    }
    Figure scenarioRun{"scenario run", "run", {}};
    std::map<int, double> peak;
    std::vector<double> loadTimes;

    // A folder the user named is kept, even after a failure. One made under the temporary
    // directory carries the process id, so that benchmarks running side by side do not share
    // files.
    const bool keep = options.keep.has_value();
    const fs::path folder =
        keep ? fs::u8path(*options.keep) : fs::temp_directory_path() / ("zarik-bench-" + std::to_string((long)getpid()));
    // The module shows no alert and DG acts on its own for nobody here; a
    // scenario run sets (and clears) its own, so these are set again for
    // every size.
    auto quietDialogs = [] {
        dg::SetAlertDriver([](const dg::Alert&) -> std::optional<Int32> { return 1; });
        dg::SetNoticeSink([](const std::string&) {});
    };
    try {
        std::error_code error;
        // A folder that already exists is no error here, so --keep can name one from an earlier
        // run.
        fs::create_directories(folder, error);
        if (error)
            throw BenchUsage(folder.u8string() + ": cannot create the folder: " + error.message());

        // Module load to ready, again and again, each time in a session of its own.
        err << "module load to ready\n";
        quietDialogs();
        // Loading is measured at least 20 times even with fewer repetitions: the defaults make 21
        // turns, of which the first is dropped.
        for (int i = 0; i < options.warmups + std::max(options.repetitions, 20); ++i) {
            // An empty plan and no line, since loading works on no elements. The module is
            // released inside the turn, so each turn loads it anew.
            BenchSession host({}, nullptr);
            ReadyModule module;
            const double start = Now();
            module.LoadToReady(*host.session, options.module);
            const double time = Now() - start;
            module.Release(*host.session);
            if (i >= options.warmups)
                loadTimes.push_back(time);
        }

        quietDialogs();
        {
            // The module is loaded once here and stays loaded while Commands runs every command in
            // further sessions. This session lives until the release below.
            BenchSession host({}, nullptr);
            ReadyModule module;
            module.LoadToReady(*host.session, options.module);
            bench.Commands(sizes, module, figures);
            module.Release(*host.session);
        }

        // The whole scenario at every size, in turns as well; then its peak
        // memory at each size, in a process of its own.
        err << "scenario runs at every size, " << options.warmups + options.repetitions << " rounds\n";
        // The same arguments serve the timed runs in this process and the separate run for the
        // peak memory, so both do the same work.
        std::vector<std::vector<std::string>> runArgs;
        std::vector<Timed> runs;
        std::ostringstream quiet;
        for (int size : sizes) {
            const std::string name = "floor-" + std::to_string(size);
            const std::string file = (folder / (name + ".json")).u8string();
            WriteFileAtomically(file, ScenarioText(size));
            runArgs.push_back({"run", file, "--module", options.module, "--out", (folder / name).u8string(), "--trace",
                               (folder / (name + ".trace")).u8string()});
        }
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int size = sizes[i];
            const std::vector<std::string>& args = runArgs[i];
            // The dialog handlers are set in the untimed set-up. The timed part covers a full run
            // from reading the scenario file on, and the lambda holds its own copy of the
            // arguments.
            runs.push_back({quietDialogs,
                            [&, size, args] {
                                // Emptied before each run, so a failure shows the output of that
                                // run only and the text does not pile up over the rounds.
                                quiet.str("");
                                if (RunCommandLine(args, quiet, quiet) != ExitHeld)
                                    throw BenchFailure("the scenario of " + std::to_string(size) +
                                                       " elements did not pass:\n" + quiet.str());
                            },
                            [] {}});
        }
        const std::vector<double> medians = bench.MeasureSideBySide(runs);
        for (size_t i = 0; i < sizes.size(); ++i) {
            scenarioRun.seconds[sizes[i]] = medians[i];
            std::string failure;
            // One run per size is enough here, taken after the timing. Without a figure the size
            // is left out of peak; a run that did not pass still stops the benchmark through
            // failure.
            if (std::optional<double> bytes = peakMemory.Of(runArgs[i], failure))
                peak[sizes[i]] = *bytes;
            if (!failure.empty())
                throw BenchFailure(failure);
        }
    } catch (const BenchUsage& error) {
        err << "zarik-host bench: " << error.what() << "\n";
        return ExitBadInput;
    } catch (const std::exception& error) {
        err << "zarik-host bench: " << error.what() << "\n";
        if (!keep) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        return ExitFailed;
    }
    // The handlers were set for the whole process, so they are taken back before the results are
    // printed.
    dg::SetAlertDriver(nullptr);
    dg::SetNoticeSink(nullptr);
    if (!keep) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // ---- the table -----------------------------------------------------------------------
    figures.push_back(scenarioRun);
    const int smallest = sizes.front(), largest = sizes.back();
    // Half a second for 10000 elements gives 50 microseconds. at() throws for a size that was not
    // measured instead of showing a zero.
    auto perElement = [](const Figure& figure, int size) { return figure.seconds.at(size) / size * 1e6; };
    const char* const clock =
#if defined(_WIN32)
        "wall time";
#else
        "CPU time of the thread";
#endif
    out << "zarik-host bench: " << options.module << "\n";
    out << "median of " << options.repetitions << " repetitions after " << options.warmups << " warm-up"
        << (options.warmups == 1 ? "" : "s") << ", " << clock << "; microseconds per element\n\n";
    // The widths 28, 10, 18 and 19 are repeated in the rows below and have to be changed in both
    // places.
    out << Padded("", 28, false);
    for (int size : sizes)
        out << Padded(Grouped(size), 10);
    out << Padded(Grouped(largest) + "/" + Grouped(smallest), 18);
    for (int size : sizes)
        out << Padded("mod/floor " + Grouped(size), 19);
    out << "\n";
    json figuresJson = json::array();
    for (size_t f = 0; f < figures.size(); ++f) {
        const Figure& figure = figures[f];
        out << Padded(figure.name + " (" + figure.kind + ")", 28, false);
        for (int size : sizes)
            out << Padded(Fixed(perElement(figure, size), 2), 10);
        // Near 1 the time grows in step with the plan; 2 means that an element costs twice as much
        // in the largest plan as in the smallest. With a single size it is exactly 1.
        const double growth = perElement(figure, largest) / perElement(figure, smallest);
        out << Padded(Fixed(growth, 2) + "x", 18);
        json entry = {{"name", figure.name}, {"kind", figure.kind}, {"growth", growth}};
        for (int size : sizes) {
            entry["microsecondsPerElement"][std::to_string(size)] = perElement(figure, size);
            if (figure.kind == "module") {
                // The floor is the next figure. This stays within the list because every module
                // figure is pushed together with its floor, and the scenario run, which comes
                // last, has another kind.
                const double ratio = figure.seconds.at(size) / figures[f + 1].seconds.at(size);
                out << Padded(Fixed(ratio, 2) + "x", 19);
                entry["moduleToFloor"][std::to_string(size)] = ratio;
            }
        }
        figuresJson.push_back(entry);
        out << "\n";
    }
    out << "\npeak memory of `zarik-host run` of the scenario (a process of its own):";
    if (peak.empty())
        out << " not measured on this target";
    for (const auto& [size, bytes] : peak)
        out << "  " << Grouped(size) << ": " << Fixed(bytes / (1024.0 * 1024.0), 1) << " MiB";
    out << "\n";
    const double load = Median(loadTimes);
    out << "module load to ready (attach, the two exports, entries 1 to 3): " << Fixed(load * 1e3, 3) << " ms, "
        << "median of " << loadTimes.size() << "\n";

    if (options.json) {
        json result = {{"module", options.module},
                       {"repetitions", options.repetitions},
                       {"warmups", options.warmups},
                       {"clock", clock},
                       {"sizes", sizes},
                       {"figures", figuresJson},
                       {"loadToReadyMilliseconds", load * 1e3}};
        for (const auto& [size, bytes] : peak)
            result["peakMemoryBytes"][std::to_string(size)] = bytes;
        try {
            // Written after the table is out, so a path that cannot be written costs the JSON and
            // the exit status but not the printed figures.
            WriteFileAtomically(*options.json, result.dump(2) + "\n");
        } catch (const std::exception& error) {
            err << "zarik-host bench: " << error.what() << "\n";
            return ExitBadInput;
        }
    }
    return ExitHeld;
}

}  // namespace host
