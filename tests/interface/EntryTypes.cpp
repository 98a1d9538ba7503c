// Compiled, never run, by RunEntryTypes.cmake: CASE 0 uses the typed entry
// table as the module and the host do and must compile; every other case
// pairs an entry with what its declared type does not allow, and must not.
#include "HostTable.h"

namespace {

GSErr ACAPI_CALL ElementGet(Int32, API_Element*)
{
    return NoError;
}

GSErr ACAPI_CALL ElementGetMemo(Int32, Int32, Int32, API_ElementMemo*)
{
    return NoError;
}

}  // namespace

int main()
{
    API_HostEntry table[API_HostTableSize] = {};
    API_Element element{};
#if CASE == 0
    api::Install<API_ElementGetEntry>(table, ElementGet);
    api::Install<API_ElementGetMemoEntry>(table, ElementGetMemo);
    return api::Call<API_ElementGetEntry>(table, 1, &element) == NoError ? 0 : 1;
#elif CASE == 1
    // A function of another entry's type installed in entry 143.
    api::Install<API_ElementGetEntry>(table, ElementGetMemo);
#elif CASE == 2
    // Entry 143 called with what entry 144 takes.
    return api::Call<API_ElementGetEntry>(table, 1, API_TextID, 1, &element);
#elif CASE == 3
    // Entry 143 called with a record of another kind.
    API_Box3D box{};
    return api::Call<API_ElementGetEntry>(table, 1, &box);
#elif CASE == 4
    // An entry the table does not declare.
    return api::Call<57>(table, 1);
#endif
    (void)element;
    return 0;
}
