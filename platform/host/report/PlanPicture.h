// The plan as a picture (SVG): its elements, the selection outlined, the align
// lines drawn across the whole picture, and each move as an arrow. The result
// file's plan-before.svg and plan-after.svg and the page's plan are drawn by
// this one writer.
#ifndef ZARIK_HOST_PLAN_PICTURE_H
#define ZARIK_HOST_PLAN_PICTURE_H

#include "session/HostSession.h"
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
};

// Where plan coordinates land in the picture of a view: the plan's extent
// scaled into 800 x 600 with a margin, plan y upwards, picture y downwards;
// plan (x, y) is at (margin + (x - xMin) * scale, height - margin - (y - yMin) * scale).
struct PlanFrame {
    static constexpr double titleRow = 20;

    double xMin = 0, yMin = 0, scale = 1, margin = 40, width = 0, height = 0;

    double X(double x) const { return margin + (x - xMin) * scale; }
    double Y(double y) const { return height - (margin + (y - yMin) * scale); }
};

PlanFrame   PlanFrameOf(const PlanView& view);
std::string PlanSvg(const PlanView& view);
void        WritePlanSvg(std::ostream& stream, const PlanViewRef& view);

// The moves recorded in the named changes, in order (changes of place only).
std::vector<ElementMove> MovesOf(const NamedChanges& changes);

}  // namespace host

#endif
