#include "FakeHost.h"

#include "DGControl.h"
#include "GSRootControl.h"
#include "shell/Lifecycle.h"

namespace fuzz {

void InstallSinks()
{
    gsroot::SetProblemSink([](const std::string& problem) { Fatal("GSRoot: " + problem); });
    gsroot::SetTraceSink(nullptr);
    dg::ResetForTests();
    dg::SetProblemSink([](const std::string& problem) { Fatal("DG: " + problem); });
    dg::SetNoticeSink([](const std::string&) {});
}

void HandTable(API_HostEntry (&table)[API_HostTableSize])
{
    SetImportedFuncAddrs(table);
}

size_t LiveHandles()
{
    return gsroot::LiveHandleCount();
}

void ExpectLiveHandles(size_t expected, const char* when)
{
    const size_t live = gsroot::LiveHandleCount();
    if (live == expected)
        return;
    std::string list;
    for (const gsroot::HandleInfo& handle : gsroot::LiveHandles())
        list += " [" + std::to_string(handle.serial) + " \"" + handle.tag + "\", " + std::to_string(handle.size) +
                " bytes]";
    Fatal(std::string(when) + ": " + std::to_string(live) + " live handles, expected " + std::to_string(expected) +
          ":" + list);
}

}  // namespace fuzz
