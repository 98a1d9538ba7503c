// The About box, shown by "About Zarik Solutions".
#ifndef ZARIK_ABOUT_BOX_H
#define ZARIK_ABOUT_BOX_H

void ShowAboutBox(void);

#endif
