// The parameters of the entries' declared types, for the forms' checks.
#include "calls/EntryForms.h"

namespace host {
namespace calls {

int DeclaredParameterCount(int number)
{
    switch (number) {
// Each declared entry becomes one case returning its parameter count; id and name are unused here.
// Two entries with the same number would be a duplicate case and stop the build.
#define ENTRY_PARAMETER_COUNT(entryNumber, id, name, Proc) \
    case entryNumber:                                       \
        return ParameterCount<Proc>::value;
        API_HOST_ENTRIES(ENTRY_PARAMETER_COUNT)
#undef ENTRY_PARAMETER_COUNT
    default:
        return -1;
    }
}

}  // namespace calls
}  // namespace host
