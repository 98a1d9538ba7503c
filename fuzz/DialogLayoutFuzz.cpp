// A dialog layout resource ('GSDG') as DG reads it. A layout it accepts has
// items numbered from 1, each number once, each of a kind DG knows.
#include "DGControl.h"
#include "Finding.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dg::Parsed<dg::DialogLayout> parsed = dg::ParseDialogLayout(std::vector<uint8_t>(data, data + size));
    if (!parsed.value) {
        if (parsed.error.empty())
            fuzz::Fatal("a malformed layout without a message");
        return 0;
    }
    std::set<Int16> numbers;
    for (const dg::ItemLayout& item : parsed.value->items) {
        if (item.number <= 0 || !numbers.insert(item.number).second)
            fuzz::Fatal("a layout accepted with item number " + std::to_string(item.number));
        if (item.kind != DG_ITEM_ICONBUTTON && item.kind != DG_ITEM_PICTURE && item.kind != DG_ITEM_BUTTON)
            fuzz::Fatal("a layout accepted with an item of kind " + std::to_string(item.kind));
    }
    return 0;
}
