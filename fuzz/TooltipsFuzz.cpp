// A tooltip list resource ('GSDH') as DG reads it.
#include "DGControl.h"
#include "Finding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dg::Parsed<std::vector<dg::Tooltip>> parsed = dg::ParseTooltips(std::vector<uint8_t>(data, data + size));
    if (!parsed.value && parsed.error.empty())
        fuzz::Fatal("a malformed tooltip list without a message");
    return 0;
}
