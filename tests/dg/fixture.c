/* A module that carries only the DG test resources: the tests load it, find
 * its instance from this function's address and make it the current
 * resource module. */
#if defined(_WIN32)
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

FIXTURE_EXPORT int dg_fixture_marker(void)
{
    return 42;
}
