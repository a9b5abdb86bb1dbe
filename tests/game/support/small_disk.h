// A really full disk for the play tests of the real program: its data folder lives on a small
// file system of its own (a tmpfs mounted in a mount namespace of the program's own, which needs
// no superuser), which the test fills through the program's view of it at a mark of the run's
// input script, and empties again at another. `NamespacesWork` says whether the machine allows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/support/confined_run.h"
#include "tests/game/support/play_harness.h"

namespace play_test {

// Room for the players' file, the log and the pictures, and small enough to fill at once.
constexpr std::uint64_t kSmallDiskBytes = 16u << 20;

// The data folder of the runs under `scratch` (its "data", with the players made there) moved
// onto the small file system for one run, the script's: the run's wrapper mounts the small file
// system over the folder and copies what it held in. The test fills the file system once the
// script marks `fill_at`, and says so with the file `filled`; it empties it once the script
// marks `free_at`, and says so with the file `freed`. After the run the data folder holds what
// the run left on it (the file system goes with the namespace when the program ends). What went
// wrong beside the run goes to `trouble`.
struct small_disk_run {
    fs::path script;
    std::string fill_at;
    fs::path filled;
    std::string free_at;
    fs::path freed;
};
// `options` say what else the run is (its first scene, its bound); the script, the marks, the
// wrapper and the player are the small disk's.
play_run PlayOnASmallDisk(const fs::path& scratch, const small_disk_run& run, std::string* trouble,
                          play_options options = play_options());
// The marks file of that run.
fs::path SmallDiskMarks(const fs::path& scratch);

// The input script in `file` with each word of `paths`, standing alone on its line between
// spaces, replaced by its path: the files a script waits for that the test makes as it goes.
std::string ScriptWithPaths(const fs::path& file,
                            const std::vector<std::pair<std::string, fs::path>>& paths);
// The same for a script's text.
std::string ScriptTextWithPaths(std::string script,
                                const std::vector<std::pair<std::string, fs::path>>& paths);

}  // namespace play_test
