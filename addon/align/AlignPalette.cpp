#include "align/AlignPalette.h"

// The palette and the align command it drives are not built yet: until they
// are, "Align..." does nothing.
void OpenAlignPalette(void)
{
}
