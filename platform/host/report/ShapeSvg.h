// A drawing's elements in the plan's picture as a CAD viewer draws them
// (session/PlanGeometry.h): the fills of hatches and solids lightly, behind
// everything; each element's lines; its texts on top, at their height,
// rotation and alignment, or as bars where they are too small to read.
// Each element is drawn moved as its box moved since the drawing was read.
#ifndef ZARIK_HOST_SHAPE_SVG_H
#define ZARIK_HOST_SHAPE_SVG_H

#include "report/PlanFrame.h"
#include "session/Plan.h"
#include "session/PlanGeometry.h"
#include "util/CodePage.h"

#include <string>

namespace host {

// A text smaller than this (its capitals' height, in pixels) is drawn as a bar.
constexpr double SmallestReadableText = 5;
// A character's advance, of the height (times the width factor), as the
// reader estimates texts' boxes.
constexpr double TextAdvance = 0.6;
// The average advance of the pictures' sans-serif type, of the capitals'
// height: where a text's lines are broken to keep within its width.
constexpr double TypeAdvance = 0.76;
// The capitals' height of the pictures' sans-serif type, of its size.
constexpr double CapitalsOfSize = 0.72;

const char* const drawingStroke = "#303030";
const char* const lockedDrawingStroke = "#9098a0";
const char* const hatchFill = "#dde3ea";
const char* const drawnTextFill = "#1d2430";
const char* const textBarFill = "#c4cedb";

// The element's shape as the table has it, moved with its box; none (no
// paths or texts) when the table is null or holds nothing for it.
ElementShape ShapeOf(const PlanGeometry* geometry, const Element& element);

// The filled paths of a shape ("M...Z" parts of one path's d), appended.
void AppendFills(std::string& d, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape);
// The shape's lines as one <path> (its fills' outlines too), indented; nothing
// when it has none.
void AppendLines(std::string& svg, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape,
                 const char* stroke);
// The shape's texts, each a <text> (or, too small, a <rect>), indented.
void AppendTexts(std::string& svg, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape,
                 const Element& element, CodePage page);

}  // namespace host

#endif
