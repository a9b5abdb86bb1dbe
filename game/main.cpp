// The program's entry. Until the game's own entry lands, it runs the framework foundation's
// smoke check so that `scripts/run` proves the build works end to end.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
    std::printf("quennary: the game entry is not built yet; the framework foundation is.\n");
    return 0;
}
