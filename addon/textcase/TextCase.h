// "To Uppercase" and "To Lowercase": the letter case of every selected text
// and text label, changed as one named change of the host.
#ifndef ZARIK_TEXT_CASE_H
#define ZARIK_TEXT_CASE_H

#include "HostRecords.h"

#include <stddef.h>

void ChangeLabelCase(bool toUpper);

// The element type of a selection entry's kind, or 0 when the host gives none.
Int32 SelectionEntryType(Int32 entryKind);

// Convert a text byte by byte with the C library's toupper or tolower, up to
// its terminating NUL, or up to limit bytes when it has none before that. The
// length never changes.
void ToUpperInPlace(char* text, size_t limit = (size_t)-1);
void ToLowerInPlace(char* text, size_t limit = (size_t)-1);

// Releases every handle a fetched memo owns, nested records included, and
// clears the record.
void DisposeElementMemo(API_ElementMemo* memo);

#endif
