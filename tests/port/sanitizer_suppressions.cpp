// Leaks the leak checker must not report for the port tests: Mesa's software rasteriser keeps
// allocations it never frees when it fails to match a pixel format (multisampling the offscreen
// driver lacks). One definition per test program: other port tests add their lines here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
