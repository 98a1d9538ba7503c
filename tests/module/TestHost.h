// A host table for tests of the module's code: every entry null unless a test
// puts a function there, and the trace captured.
#ifndef ZARIK_TEST_HOST_H
#define ZARIK_TEST_HOST_H

#include "GSRootControl.h"
#include "HostTable.h"
#include "shell/Lifecycle.h"

#include <string>
#include <vector>

class TestHost {
public:
    // Hands an empty table to the module, and hears the trace and GSRoot's
    // problems for as long as it lives.
    TestHost();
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

    API_HostEntry            table[API_HostTableSize] = {};
    std::vector<std::string> problems;  // what GSRoot reported

private:
    gsroot::HookScope hooks;
};

#endif
