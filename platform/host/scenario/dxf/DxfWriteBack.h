// The drawing with what a run changed: the texts the module changed and the
// entities it moved, written into the drawing's own text. Only the changed
// entities' groups are replaced; every other byte stays as it was. The
// changes are kept as the lines they replace, so that the drawing after
// them is written as it goes, never held whole a second time.
#ifndef ZARIK_HOST_DXF_WRITE_BACK_H
#define ZARIK_HOST_DXF_WRITE_BACK_H

#include "session/Plan.h"
#include "scenario/dxf/DxfPlan.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace host::dxf {

// The lines a run's changes replace in a drawing, in the file's order.
class DrawingChanges {
public:
    DrawingChanges(const Drawing& drawing, std::vector<std::pair<size_t, std::string>> lines)
        : drawing(&drawing), lines(std::move(lines))
    {
    }

    // The drawing's bytes with the changes.
    void        Write(std::ostream& out) const;
    std::string Text() const;

private:
    const Drawing*                              drawing;
    std::vector<std::pair<size_t, std::string>> lines;  // line -> its bytes, line end included
};

// The changes from before to after (both the plan's elements, by id). A
// moved element's entities have every point translated by the move of its
// box's lower left corner. The plan must outlive them.
DrawingChanges ChangesOf(const PlanDrawing& plan, const std::vector<Element>& before,
                         const std::vector<Element>& after);

// The drawing's bytes with those changes.
std::string WrittenBack(const PlanDrawing& plan, const std::vector<Element>& before,
                        const std::vector<Element>& after);

}  // namespace host::dxf

#endif
