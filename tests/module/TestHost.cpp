#include "TestHost.h"

#include "GSRootControl.h"
#include "shell/Lifecycle.h"

namespace {
std::string capturedTrace;
}

TestHost::TestHost()
{
    capturedTrace.clear();
    gsroot::SetTraceSink([](const char* bytes, size_t count) { capturedTrace.append(bytes, count); });
    SetImportedFuncAddrs(table);
}

TestHost::~TestHost()
{
    API_HostEntry empty[API_HostTableSize] = {};
    SetImportedFuncAddrs(empty);
    gsroot::SetTraceSink(nullptr);
}

std::string TestHost::TakeTrace()
{
    std::string trace;
    trace.swap(capturedTrace);
    return trace;
}
