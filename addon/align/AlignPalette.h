// The Align palette, opened by "Align...".
#ifndef ZARIK_ALIGN_PALETTE_H
#define ZARIK_ALIGN_PALETTE_H

void OpenAlignPalette(void);

#endif
