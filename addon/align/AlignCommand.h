// The align command, run by the Align palette's direction buttons.
#ifndef ZARIK_ALIGN_COMMAND_H
#define ZARIK_ALIGN_COMMAND_H

#include "HostTypes.h"

// Asks the user for the align line (a point, then a line from it) and drags
// every editable selected element so that anchor anchorNumber (1 to 9) of its
// bounding box lands on the line, moving along alignDirection (1 vertical,
// 2 horizontal, 3 tangential), all in one named change. Any other direction
// does nothing. Returns when the command is over, whatever its outcome.
void AlignElements(Int32 anchorNumber, Int32 alignDirection);

#endif
