// A save killed at any moment: a child process saves again and again (marked saves, each
// table carrying the save's number) and reports every save that finished on a pipe; it is
// killed with SIGKILL at a random moment, 200 times over. Each time the database must pass
// SQLite's integrity check and load back one whole save, numbered at least as high as the
// last one reported.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "game/flow/pers_manager.h"
#include "game/flow/pers_table_mod.h"
#include "tests/core/prefs/integrity_check.h"
#include "tests/game/flow/profile_world.h"

namespace {

constexpr int kRuns = 200;
constexpr int kTables = 3;

// A table that carries the save's number and some bulk.
struct numbered_module : pers_table_mod {
    explicit numbered_module(const char* name) : pers_table_mod(name) {}
    void fill_table(KS50::TLuaTable& table) override {
        table.SetNumber("n", number);
        table.SetString("bulk", std::string(3000, char('a' + number % 26)).c_str());
    }
    void read_table(KS50::TLuaTable& table) override {
        loaded = int(table.GetNumber("n", -1));
        const KS50::TString bulk = table.GetString("bulk", "");
        whole = bulk.ByteLength() == 3000 && bulk.CStr()[2999] == char('a' + loaded % 26);
    }
    int number = 0;
    int loaded = -1;
    bool whole = false;
};

// A module that takes a few frames, so that kills land inside saves too.
struct slow_module : pers_mod {
    int save_step() override { return ++steps % 3 == 0 ? 0 : 1; }
    int steps = 0;
};

struct saving_set {
    explicit saving_set(KS50::TScript& script) {
        manager.init("game", "lv", &script);
        for (auto& table : tables) {
            manager.add_module(&table);
        }
        manager.add_module(&slow);
    }
    pers_manager manager;
    numbered_module tables[kTables] = {numbered_module("a"), numbered_module("b"),
                                       numbered_module("c")};
    slow_module slow;
};

// The child's life: saves numbered 1, 2, 3 and so on, each reported once it has finished.
[[noreturn]] void save_forever(test_flow::profile_world& world, int report) {
    world.open();
    saving_set set(*world.script);
    for (int number = 1; number < 1000000; ++number) {
        for (auto& table : set.tables) {
            table.number = number;
        }
        set.manager.start_save(nullptr, true);
        while (set.manager.step() != pers_manager::kSaveDone) {
        }
        if (write(report, &number, sizeof number) != sizeof number) {
            _exit(3);
        }
    }
    _exit(2);
}

TEST(SaveCrash, AKilledSaveLeavesTheLastSaveOrTheNewOneWhole) {
    test_flow::profile_world world;
    world.players->add_user("Bob");
    world.close();
    std::mt19937 random(37);
    int highest_reported = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_ends[0]);
            save_forever(world, pipe_ends[1]);
        }
        close(pipe_ends[1]);
        // Let a few saves finish, then kill at a random moment within the next.
        const int wanted = int(random() % 4);
        int reported = 0;
        int value = 0;
        int last = 0;
        while (reported < wanted && read(pipe_ends[0], &value, sizeof value) == sizeof value) {
            last = value;
            ++reported;
        }
        usleep(useconds_t(random() % 4000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(pipe_ends[0], &value, sizeof value) == sizeof value) {
            last = value;
        }
        close(pipe_ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

        ASSERT_EQ(KS50::test::IntegrityCheck(world.path("prefsdb.dat")), "ok");
        world.open();
        {
            saving_set set(*world.script);
            set.manager.load_now(false, true);
            const int loaded = set.tables[0].loaded;
            for (const auto& table : set.tables) {
                EXPECT_EQ(table.loaded, loaded) << "a mix of saves";
                EXPECT_EQ(table.whole, loaded > 0);
            }
            EXPECT_GE(loaded, last) << "less than was reported saved";
            if (last > 0) {
                EXPECT_GT(loaded, 0);
            }
            highest_reported = std::max(highest_reported, last);
        }
        world.close();
        if (HasFailure()) {
            break;
        }
    }
    // The kills landed after real saves, not only before the first.
    EXPECT_GT(highest_reported, 0);
}

}  // namespace
