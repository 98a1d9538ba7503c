// The About box, shown by "About Zarik Solutions": a modal dialog of one
// picture with the maker's information; a click on its web address opens the
// maker's web site, a click anywhere else closes the box.
#ifndef ZARIK_ABOUT_BOX_H
#define ZARIK_ABOUT_BOX_H

#include "DG.h"

// The maker's web site, as the build was configured (the tooltip of the
// address in the box's tooltip resource is made from the same setting).
extern const char webSiteAddress[];

void ShowAboutBox(void);

Int16 ACAPI_CALL About_CB(Int16 message, Int16 dialogID, Int16 item, Int32 userData, Int32 msgData);

#endif
