// The Align palette, opened by "Align...": nine anchor buttons (items 1 to 9,
// radio group 1) and three direction buttons (items 10 to 12, radio group 2,
// with the hidden item 13). A direction click runs the align command with the
// pressed anchor.
#ifndef ZARIK_ALIGN_PALETTE_H
#define ZARIK_ALIGN_PALETTE_H

#include "HostTypes.h"

// The anchor and direction of the last align started from the palette; 1 and
// 1 at load. They outlive the palette for as long as the module is loaded.
extern Int32 lastAnchorNumber;
extern Int32 lastAlignDirection;

// Creates the palette unless it is open already.
void OpenAlignPalette(void);

// The palette's dialog callback.
Int16 ACAPI_CALL AlignDialog_CB(Int16 message, Int16 dialogID, Int16 item, Int32 userData, Int32 msgData);

// What the host calls for the registered palette: messageID 1 closes it.
// Always answers 0.
Int32 ACAPI_CALL AlignDialogControl_CB(Int32 referenceID, Int32 messageID);

// Enables (enable true) or disables items firstItem to lastItem of dialogId,
// but skipItem. Enabling gives each item the icon 50 below the one it shows,
// disabling the one 50 above, where the palette keeps its grayed icons; the
// items' state is not looked at, so calls must alternate.
void SetPaletteItemsEnabled(Int16 dialogId, Int16 skipItem, bool enable, Int16 firstItem, Int16 lastItem);

#endif
