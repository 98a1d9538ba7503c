/*
 * Connects a test to the module by handing over its host table, and gathers the trace in one
 * buffer for the whole program, so a second TestHost alive at the same time would clear the first
 * one's trace.
 */
#include "TestHost.h"

#include "GSRootControl.h"
#include "shell/Lifecycle.h"

namespace {

std::string capturedTrace;

gsroot::HostHooks TestHooks(std::vector<std::string>& problems)
{
    gsroot::HostHooks hooks;
    hooks.trace = [](const char* bytes, size_t count) { capturedTrace.append(bytes, count); };
    hooks.problem = [&problems](const std::string& problem) { problems.push_back(problem); };
    return hooks;
}

}  // namespace

// TestHooks keeps a reference to problems, so that member must stay declared before hooks.
TestHost::TestHost() : hooks(TestHooks(problems))
{
    capturedTrace.clear();
    SetImportedFuncAddrs(table);
}

TestHost::~TestHost()
{
    API_HostEntry empty[API_HostTableSize] = {};
    SetImportedFuncAddrs(empty);
}

std::string TestHost::TakeTrace()
{
    std::string trace;
    trace.swap(capturedTrace);
    return trace;
}
