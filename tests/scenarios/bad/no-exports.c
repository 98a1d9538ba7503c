/* A shared library that is no module: it has neither of the two exports a
 * module must have (bad-input case "no-exports"). */
int zarik_not_a_module(void)
{
    return 0;
}
