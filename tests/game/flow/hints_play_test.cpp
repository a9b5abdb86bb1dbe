// The hint and skip buttons in the real program played headless from the level "glyphex"
// (tools/play_hints.txt): a press on the full hint button sends the current task's hint to the
// diary, a press on the skip button once its charge is full runs the puzzle's skip, and the
// skip's final score reaches the local high-score store "user:hiscore.dat", read back here
// with the store's own reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "services/hiscores/local_store.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The game's key of its stored files (game/windows/game_entry.cpp).
constexpr const char* kGameKey = "Rm3xQp9LtWzk";

TEST(HintsPlay, TheHintGivesTheTaskTheSkipSkipsAndTheScoreIsStored) {
    const fs::path program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_hints.txt";
    options.first_scene = "glyphex";
    // The puzzle records its score through the developer's score record once solved.
    options.developer = true;
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(run.log);
    // Entering marked the first task done: the hint is the puzzle's.
    EXPECT_TRUE(HasLine(log, "hints: Hint given: t_solve_glyphex")) << log;
    EXPECT_TRUE(HasLine(log, "script: glyphex skipped")) << log;
    // A new player who took one hint and one skip: the whole time bonus and the bonuses for
    // skips and hints less one penalty each (misc/score_conf.lua: 100 a skip, 50 a hint).
    const std::string line = "score: Final score ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    int score = -1;
    int rank = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + at + line.size(), "%d, rank %d", &score, &rank), 2);
    EXPECT_EQ(score, 4000 - 100 - 50);
    EXPECT_EQ(rank, 3);

    KS50::TFileSystemRoots roots;
    roots.user = run.folder.c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::THiscoreLocalData stored;
    KS50::TCipher cipher(kGameKey);
    const bool read = KS50::LoadLocalStore(stored, cipher);
    KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
    ASSERT_TRUE(read);
    ASSERT_EQ(stored.tables.count("glyphex_story"), 1u);
    const KS50::TScoreTable& table = stored.tables["glyphex_story"];
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].score, score);
}

}  // namespace
