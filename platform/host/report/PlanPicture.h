// The plan as a picture (SVG): its elements (a drawing's as they look, with
// their lines, fills and texts; others as their boxes), the selection
// outlined, the align lines drawn across the whole picture (one the module
// refused grey, dashed and labelled), each move as an arrow to its element's
// edge, a scale bar and a legend of the colours shown. The result
// file's plan-before.svg and plan-after.svg and the page's plan are drawn by
// this one writer.
#ifndef ZARIK_HOST_PLAN_PICTURE_H
#define ZARIK_HOST_PLAN_PICTURE_H

#include "report/PlanFrame.h"
#include "session/HostSession.h"
#include "session/PlanGeometry.h"
#include "session/UndoHistory.h"
#include "util/CodePage.h"

#include <ostream>
#include <string>
#include <vector>

namespace host {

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
    CodePage                 codePage;   // the elements' texts'
    const PlanGeometry*      geometry = nullptr;  // a drawing's: its elements drawn as they look
};

// The same by reference: the result's pictures are drawn from the run's
// record without copying its plans.
struct PlanViewRef {
    const std::string&              title;
    const std::vector<Element>&     elements;
    const std::vector<std::string>& selection;
    const std::vector<DrawnLine>&   lines;
    const std::vector<ElementMove>& moves;
    CodePage                        codePage;
    const PlanGeometry*             geometry = nullptr;
};

PlanFrame   PlanFrameOf(const PlanView& view);
std::string PlanSvg(const PlanView& view);
void        WritePlanSvg(std::ostream& stream, const PlanViewRef& view);

// The moves recorded in the named changes, in order (changes of place only).
std::vector<ElementMove> MovesOf(const NamedChanges& changes, const std::vector<Element>& plan);

}  // namespace host

#endif
