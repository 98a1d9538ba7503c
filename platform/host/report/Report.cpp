/*
 * Puts a finished run's record on disk. WriteResults first passes the asked-for picture names
 * through CheckPictureNames, then writes the result file, those pictures and, when
 * DrawsPlanPictures agrees, the two plan drawings. The drawings share one geometry but differ in
 * elements, selection and title, and the later one alone gets the align lines and the move arrows.
 */
#include "report/Report.h"

#include "report/PictureSize.h"
#include "report/PlanPicture.h"
#include "report/ResultFile.h"
#include "util/AtomicFile.h"
#include "util/Text.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace host {

namespace {

// The fixed files of the out folder, which no picture may replace.
const char* const fixedOutputs[] = {"result.json", "plan-before.svg", "plan-after.svg"};

// A picture's file name is a plain name in the out folder: never a path, never
// one of the fixed files, never given twice. Throws std::runtime_error.
void CheckPictureNames(const std::vector<Picture>& pictures)
{
    // Starting from the fixed names lets one search catch both a clash with them and a repeated
    // picture name.
    std::vector<std::string> seen(std::begin(fixedOutputs), std::end(fixedOutputs));
    for (const Picture& picture : pictures) {
        const std::string& name = picture.fileName;
        const bool plain = !name.empty() && name != "." && name != ".." &&
                           std::none_of(name.begin(), name.end(), [](char c) {
                               // Without the cast, a UTF-8 byte such as 0xC3 would be negative
                               // where char is signed, count as below 0x20 and have an accented
                               // name refused.
                               return c == '/' || c == '\\' || c == ':' || (unsigned char)c < 0x20;
                           });
        if (!plain)
            throw std::runtime_error("picture file name " + Quoted(name) + " is not a plain file name");
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw std::runtime_error("picture file name " + Quoted(name) + " is taken by another output");
        seen.push_back(name);
    }
}

}  // namespace

void WriteResults(const RunOutcome& record, const std::string& folder)
{
    namespace fs = std::filesystem;
    // Must stay ahead of the first write, so that a refused name leaves the folder as it was.
    CheckPictureNames(record.pictures);
    const fs::path base = fs::u8path(folder);
    WriteFileAtomically((base / "result.json").u8string(), [&](std::ostream& out) { WriteResultFile(out, record); });
    for (const Picture& picture : record.pictures)
        WriteFileAtomically((base / fs::u8path(picture.fileName)).u8string(), picture.bytes);
    if (!DrawsPlanPictures(record.planAfter.size(), record.picturesAsked))
        return;
    // PlanViewRef holds references, so even the empty lists are named objects that outlive the
    // drawing.
    const std::vector<DrawnLine> noLines;
    const std::vector<ElementMove> noMoves;
    const std::string beforeTitle = "scenario " + record.scenarioName + ": plan before";
    // The record's planBefore has just the changed elements; a drawing needs them all.
    const std::vector<Element> before = WholePlanBefore(record);
    WriteFileAtomically((base / "plan-before.svg").u8string(), [&](std::ostream& out) {
        WritePlanSvg(out, {beforeTitle, before, record.selectionBefore, noLines, noMoves, record.codePage,
                          record.geometry.get()});
    });
    const std::string afterTitle = "scenario " + record.scenarioName + ": plan after";
    const std::vector<ElementMove> moves = MovesOf(record.undo, record.planAfter);
    WriteFileAtomically((base / "plan-after.svg").u8string(), [&](std::ostream& out) {
        WritePlanSvg(out, {afterTitle, record.planAfter, record.selectionAfter, record.lines, moves, record.codePage,
                          record.geometry.get()});
    });
}

}  // namespace host
