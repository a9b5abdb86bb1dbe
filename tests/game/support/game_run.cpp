#include "tests/game/support/game_run.h"

#include <gtest/gtest.h>

#include "core/window/platform_services.h"
#include "game/windows/game_entry.h"
#include "platform/framework_main.h"

namespace game_test {

namespace {

// The status a run ended by its budget ends with, whatever its test's callbacks would have
// said: never a clean end.
constexpr int kBudgetUsedUp = 1;

// The framework calls plain functions: the run's frame callback and count live here.
struct budget {
    void (*draw)() = nullptr;
    int frames = 0;
    int limit = 0;
};

budget& Budget() {
    static budget state;
    return state;
}

void DrawWithinBudget() {
    budget& run = Budget();
    run.draw();
    if (++run.frames != run.limit) {
        return;
    }
    ADD_FAILURE() << "the run drew its whole budget of " << run.limit
                  << " frames without ending, and was ended at frame " << run.frames;
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(kBudgetUsedUp);
    }
}

}  // namespace

int RunGame(const game_run& run) {
    Budget() = budget{run.draw != nullptr ? run.draw : &game_draw, 0, run.frame_budget};
    return KS50::FrameworkMain(nullptr, nullptr, run.command_line, 1,
                               run.init != nullptr ? run.init : &game_init, &game_on_event,
                               &DrawWithinBudget, &game_update, &game_on_exit, false);
}

int FramesDrawn() {
    return Budget().frames;
}

}  // namespace game_test
