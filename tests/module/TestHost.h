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

    // Puts proc into entry Number (it must be of the entry's declared type)
    // and hands the table to the module again.
    template <int Number>
    void Set(api::EntryProc<Number> proc)
    {
        api::Install<Number>(table, proc);
        SetImportedFuncAddrs(table);
    }

    std::string TakeTrace();  // the trace since the last call

    API_HostEntry table[API_HostTableSize] = {};
};

#endif
