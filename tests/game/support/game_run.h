// The game run in the test's own process as the program runs it (the framework's main entry
// with the game's callbacks), held to a budget of frames. A run ends when its test's frame
// callback or its input script ends it; one that never does (a script without a quit, a window
// awaited that never comes) would otherwise wait for ctest's time-out and say nothing. Once it
// has drawn its budget it is ended as the desktop ends a program, and its test fails with the
// frame it stopped at. Frames, not time: a loaded machine draws the same frames later, so no
// verdict depends on the machine's speed.
#pragma once

namespace game_test {

// Well above the frames of every run of these tests, and well below what would outlast ctest's
// time-out: the longest run, the demo road's first start up to Save and quit in the atelier,
// draws about 1,350 with its waits for loading, at about 60 ms a frame when sanitized on a
// busy machine.
constexpr int kFrameBudget = 5000;

struct game_run {
    const char* command_line = "--multiple";
    // The framework's start and frame callbacks; null: the game's own.
    bool (*init)(const char* command_line) = nullptr;
    void (*draw)() = nullptr;
    int frame_budget = kFrameBudget;
};

// Runs the game to its end; the framework's exit status.
int RunGame(const game_run& run);

// The frames the last run drew.
int FramesDrawn();

}  // namespace game_test
