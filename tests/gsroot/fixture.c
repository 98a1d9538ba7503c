/* A module that carries only resources: the tests load it and read them
 * from its instance. The function only gives the module some code of its
 * own. */
#if defined(_WIN32)
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

FIXTURE_EXPORT int gsroot_fixture_marker(void)
{
    return 42;
}
