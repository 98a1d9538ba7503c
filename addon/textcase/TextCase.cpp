#include "textcase/TextCase.h"

#include "shell/HostCalls.h"

#include <ctype.h>
#include <string.h>

namespace {

// One fetched element's text, as far as its block holds it.
struct ElementText {
    char*  text;    // null when the element could not be fetched or has no text
    size_t length;  // bytes before the NUL, or before the block's end without one
};

// Fetches the element of typeID and index into element and its memo into
// memo. The text is usable only when both the element and its text came back.
ElementText FetchElementText(Int32 typeID, Int32 index, API_Element* element, API_ElementMemo* memo)
{
    bnManager.ClearMemory(element, sizeof *element, 0);
    element->header.typeID = typeID;
    element->header.index  = index;
    GSErr fetched = ACAPI_Element_Get(element);
    ACAPI_Element_GetMemo(typeID, index, memo);

    ElementText found = {nullptr, 0};
    if (fetched != NoError || memo->textContent == nullptr || *memo->textContent == nullptr)
        return found;
    GSSize blockSize = bmManager.HandleSize(memo->textContent);
    found.text   = *memo->textContent;
    found.length = strnlen(found.text, blockSize > 0 ? (size_t)blockSize : 0);
    return found;
}

// format has one "%.*s": the text, bounded by its block; empty when there is none.
void TraceText(const char* format, const ElementText& text)
{
    db02Manager.DebugPrint(format, (int)text.length, text.text != nullptr ? text.text : "");
}

// Converts the text in place and writes element and memo back to the host.
void ConvertAndWriteBack(const ElementText& text, bool toUpper, API_Element* element, const API_ElementMemo* memo)
{
    if (toUpper)
        ToUpperInPlace(text.text, text.length);
    else
        ToLowerInPlace(text.text, text.length);
    ACAPI_Element_Change(element, nullptr, memo, 0, 1);
}

void OpenChangeOnce(const char* title, bool* changeOpened)
{
    if (*changeOpened)
        return;
    ACAPI_OpenUndoableSession(title);
    *changeOpened = true;
}

bool IsConvertibleLabel(const API_Element& element)
{
    return element.label.labelKind == API_LabelKind_Text && element.label.testField == 0;
}

}  // namespace

void ChangeLabelCase(bool toUpper)
{
    db02Manager.DebugPrint("\n\nChangeLabelCase...\n");

    const char* title = toUpper ? "To Uppercase" : "To Lowercase";
    bool changeOpened = false;
    GSHandle entries = nullptr;
    API_SelectionInfo selectionInfo;
    API_Element element;
    API_ElementMemo memo;

    // Cleared so that a host that answers without filling the record leaves
    // no stray handle to release.
    bnManager.ClearMemory(&selectionInfo, sizeof selectionInfo, 0);
    ACAPI_Selection_Get(&selectionInfo, &entries, 1);
    bmManager.FreeHandle(&selectionInfo.marquee);

    Int32 entryCount = entries != nullptr ? bmManager.HandleSize(entries) / (GSSize)sizeof(API_Neig) : 0;
    for (Int32 i = 0; i < entryCount; ++i) {
        const API_Neig* entry = reinterpret_cast<const API_Neig*>(*entries) + i;
        Int32 elemIndex = entry->elemIndex;
        Int32 typeID = SelectionEntryType(entry->neigKind);

        if (typeID == API_TextID) {
            OpenChangeOnce(title, &changeOpened);
            ElementText text = FetchElementText(API_TextID, elemIndex, &element, &memo);
            TraceText("API_TextID \"%.*s\"\n", text);
            if (text.text != nullptr)
                ConvertAndWriteBack(text, toUpper, &element, &memo);
            DisposeElementMemo(&memo);
        } else if (typeID == API_LabelID) {
            ElementText text = FetchElementText(API_LabelID, elemIndex, &element, &memo);
            TraceText("API_LabelID \"%.*s\"\n", text);
            if (text.text != nullptr && IsConvertibleLabel(element)) {
                OpenChangeOnce(title, &changeOpened);
                ConvertAndWriteBack(text, toUpper, &element, &memo);
            }
            DisposeElementMemo(&memo);
        }
        // Elements of any other type, or of none, are passed over.
    }

    bmManager.FreeHandle(&entries);
    if (changeOpened)
        ACAPI_CloseUndoableSession();

    db02Manager.DebugPrint("...ChangeLabelCase returning\n");
}

Int32 SelectionEntryType(Int32 entryKind)
{
    Int32 typeID = 0;
    if (ACAPI_NeigSelector(APISel_NeigToElem, &entryKind, &typeID) != NoError)
        return 0;
    return typeID;
}

void ToUpperInPlace(char* text, size_t limit)
{
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i)
        text[i] = (char)toupper((unsigned char)text[i]);
}

void ToLowerInPlace(char* text, size_t limit)
{
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i)
        text[i] = (char)tolower((unsigned char)text[i]);
}

// The handles of the parameter records that own one, before the list itself.
void DisposeOwnedParams(GSHandle params)
{
    Int32 recordCount = bmManager.HandleSize(params) / (GSSize)sizeof(API_AddParType);
    API_AddParType* records = reinterpret_cast<API_AddParType*>(*params);
    for (Int32 i = 0; i < recordCount; ++i) {
        if (records[i].typeMod == API_AddParOwnsArray)
            bmManager.FreeHandle(&records[i].arrayValue);
    }
}

void DisposeElementMemo(API_ElementMemo* memo)
{
    // Every handle field in record order; the nested list's owned handles go
    // just before the list.
    for (const API_MemoHandleField& handle : API_ElementMemoHandles) {
        GSHandle* field = &(memo->*handle.field);
        if (handle.field == &API_ElementMemo::params && *field != nullptr)
            DisposeOwnedParams(*field);
        bmManager.FreeHandle(field);
    }

    bnManager.ClearMemory(memo, sizeof *memo, 0);
}
