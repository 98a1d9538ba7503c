#include "about/AboutBox.h"

// The About box is not built yet: until it is, "About Zarik Solutions" does
// nothing.
void ShowAboutBox(void)
{
}
