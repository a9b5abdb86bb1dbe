// Leaks the leak checker must not report for the platform tests: Mesa's software rasteriser
// keeps allocations it never frees. One definition per test program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
