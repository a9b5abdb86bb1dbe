// A play run whose data folder lives on a small file system of its own (a tmpfs mounted in a
// mount namespace of the program's own, which needs no superuser): the test fills it through
// the program's view of it at one mark of the run's script, and empties it again at another, so
// that the program meets a really full disk between the two, as a player's would.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/game/support/play_harness.h"

namespace play_test {

// Waits until the script's mark `name` is in the marks file; false when the run ended first.
bool AwaitMark(pid_t started, const fs::path& marks, const std::string& name);

struct small_disk_road {
    // The script's text: its word FILLED is the file the run may wait for once the disk is full,
    // its word FREED the one it may wait for once it has room again.
    std::string script;
    // The script's marks at which the disk is filled, and emptied again (empty: never).
    std::string fill_at;
    std::string free_at;
};

// Runs `road` with `options` under `scratch` (its marks, script, wrapper and `beside` are the
// road's) on the small file system, what the data folder held copied onto it first; the data
// folder holds afterwards what the run left there. `trouble` says what kept the test from
// filling the disk (empty when nothing did).
play_run PlayOnSmallDisk(const fs::path& scratch, const small_disk_road& road, play_options options,
                         std::string& trouble);

}  // namespace play_test
