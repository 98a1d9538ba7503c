// What a run leaves behind: result.json, plan-before.svg, plan-after.svg and
// the pictures the steps asked for in the out folder, and the trace file.
// Every file is written whole to a temporary name beside it and then renamed,
// so a reader never sees half of one; nothing is written before the run is
// over. The result file and the plan pictures are written as they are made,
// never held in memory whole.
#ifndef ZARIK_HOST_REPORT_H
#define ZARIK_HOST_REPORT_H

#include "Runner.h"
#include "ScenarioJson.h"

#include <functional>
#include <ostream>
#include <string>

namespace host {

std::string ResultJson(const RunRecord& record);

// A number as the result file and the page hold it: JSON has no NaN or
// infinity, so those are the strings "nan", "inf" and "-inf" (NumberText.h);
// every other number, negative zero too, is a JSON number.
Json NumberJson(double value);

// An element's move, drawn as an arrow from where it was to where it went.
struct ElementMove {
    std::string elementId;
    Box         before;
    Box         after;
};

// What a picture of the plan shows.
struct PlanView {
    std::string              title;
    std::vector<Element>     elements;
    std::vector<std::string> selection;  // drawn highlighted
    std::vector<DrawnLine>   lines;      // align lines drawn
    std::vector<ElementMove> moves;      // an arrow for each
};
std::string PlanSvg(const PlanView& view);
// Where plan coordinates land in the picture of a view: plan (x, y) is at
// (margin + (x - xMin) * scale, height - margin - (y - yMin) * scale).
struct PlanFrame {
    double xMin = 0, yMin = 0, scale = 1, margin = 0, width = 0, height = 0;
};
PlanFrame PlanFrameOf(const PlanView& view);
// An image (a dialog's picture) as PNG bytes; empty when it cannot be encoded.
std::string PngBytes(const dg::Image& image);
// The moves recorded in the named changes, in order (changes of place only).
std::vector<ElementMove> MovesOf(const NamedChanges& changes);

// Writes bytes to path through a temporary file and a rename; creates the
// folders on the way. Throws std::runtime_error naming the path on failure.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// The same with what write() puts into the file's stream, as it goes.
void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

// result.json, the two plan pictures and record.pictures into folder. Throws
// std::runtime_error, before writing anything, when a picture's file name is
// not a plain name or names another output.
void WriteResults(const RunRecord& record, const std::string& folder);

}  // namespace host

#endif
