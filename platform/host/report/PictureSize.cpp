/*
 * Applies one limit to both the decision and its message: 10000 elements are drawn unasked, 10001
 * only when asked.
 */
#include "report/PictureSize.h"

namespace host {

bool DrawsPlanPictures(size_t elements, bool asked)
{
    return asked || elements <= ReadablePlanElements;
}

std::string PlanPicturesLeftOut(size_t elements)
{
    return "plan pictures not drawn: " + std::to_string(elements) + " elements, more than the " +
           std::to_string(ReadablePlanElements) + " a picture shows readably (--pictures draws them)";
}

}  // namespace host
