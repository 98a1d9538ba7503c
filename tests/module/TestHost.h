// A host table for tests of the module's code: every entry null unless a test
// puts a function there, and the trace captured.
#ifndef ZARIK_TEST_HOST_H
#define ZARIK_TEST_HOST_H

#include "HostTable.h"
#include "shell/Lifecycle.h"

#include <string>

class TestHost {
public:
    TestHost();   // hands an empty table to the module and captures the trace
    ~TestHost();  // hands the module an empty table again

    template <typename Proc>
    void Set(API_HostEntryNumber entry, Proc proc)
    {
        table[entry] = reinterpret_cast<API_HostEntry>(proc);
        SetImportedFuncAddrs(table);
    }

    std::string TakeTrace();  // the trace since the last call

    API_HostEntry table[API_HostTableSize] = {};
};

#endif
