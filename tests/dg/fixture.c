/* A module that carries only the DG test resources: the tests load it and
 * make its instance the current resource module. The function only gives
 * the module some code of its own. */
#if defined(_WIN32)
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

FIXTURE_EXPORT int dg_fixture_marker(void)
{
    return 42;
}
