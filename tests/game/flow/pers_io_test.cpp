// Saved-data storage over the real preferences database: the key list, the flags, a save held
// back until it ends in one commit, clearing; and the player's files in "user:".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_io_files.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;
using test_flow::profile_world;

// Each test gets its own world with the player Bob and a storage set named "game". Tests write
// through io and then look from two sides: io and profiles show what the running program reads,
// while committed() shows what has reached the file. The gap between the two views is how the
// tests see a save being held back.
struct PersIoTest : ::testing::Test {
    PersIoTest() {
        world.players->add_user("Bob");
        io.set_user("game");
    }
    void write(const char* key, const std::string& text) {
        // The length is passed along, so a text with a zero byte inside reaches the storage whole
        // and is not cut here.
        io.write(key, text.data(), int(text.size()));
    }
    int committed(const char* key) { return world.committed(key); }

    // Declared before io, so it is built first and destroyed last: io never outlives the world it
    // stores into.
    profile_world world;
    pers_io_prefs io;
};

TEST_F(PersIoTest, WritesListEachKeyOnceAndSetTheFlag) {
    EXPECT_FALSE(io.has_saved_data());
    write("game_spec", "game_spec = {}");
    // An empty text still counts as a write: the key joins the list below, although reading it
    // gives the same "" as a key never written.
    write("game_lv", "");
    write("game_spec", "game_spec = {1}");
    // Three writes but two keys: the second write of game_spec replaces its text and leaves its
    // single entry in first place.
    EXPECT_EQ(profiles::get_user_str("game_pers_io_data_saved", ""), "game_spec game_lv");
    EXPECT_EQ(profiles::get_user_int("game_saved_data", 0), 1);
    EXPECT_TRUE(io.has_saved_data());
    EXPECT_EQ(io.read("game_spec"), "game_spec = {1}");
    EXPECT_EQ(io.read("game_lv"), "");
    EXPECT_EQ(io.read("game_none"), "");
    // Outside a save each write reaches the file at once.
    EXPECT_GT(committed("game_spec"), 0);
}

TEST_F(PersIoTest, NothingIsReadWhileTheSetHoldsNothing) {
    // This goes past io.write, so the text is stored but neither the flag nor the key list is set;
    // that is why the read below gives "".
    profiles::set_user_bytes("game_spec", "x = 1", 5);
    EXPECT_FALSE(io.has_saved_data());
    EXPECT_EQ(io.read("game_spec"), "");
}

TEST_F(PersIoTest, ClearingEmptiesEveryListedTextAndTheFlag) {
    write("game_spec", "a");
    write("game_state", "b");
    io.clear();
    EXPECT_FALSE(io.has_saved_data());
    // A set without its flag reads as empty whatever is stored, so the flag is raised by hand;
    // only then do the reads show that the texts themselves were emptied.
    profiles::set_user_int("game_saved_data", 1);
    EXPECT_TRUE(io.has_saved_data());
    EXPECT_EQ(io.read("game_spec"), "");
    EXPECT_EQ(io.read("game_state"), "");
    // The default "-" tells a stored empty list from a missing one: clearing leaves "" behind.
    EXPECT_EQ(profiles::get_user_str("game_pers_io_data_saved", "-"), "");
}

// The key list is a stored value that an edit can change: clearing empties only the keys of
// the set's own prefix, never the player's own values or another set's texts.
TEST_F(PersIoTest, ClearingLeavesListedKeysOutsideTheSetsPrefixAlone) {
    profiles::set_user_str("name", "Bob");
    profiles::set_user_str("music_volume", "70");
    profiles::set_user_str("vars_globals", "vars_globals = {}");
    write("game_spec", "a");
    // The list written by io is replaced by one that names a key of the set, three foreign keys
    // and the bare prefix "game_".
    profiles::set_user_str("game_pers_io_data_saved",
                           "game_spec name music_volume vars_globals game_");
    io.clear();
    EXPECT_EQ(profiles::get_user_str("game_spec", "-"), "");
    EXPECT_EQ(profiles::get_user_str("name", ""), "Bob");
    EXPECT_EQ(profiles::get_user_str("music_volume", ""), "70");
    EXPECT_EQ(profiles::get_user_str("vars_globals", ""), "vars_globals = {}");
    EXPECT_TRUE(world.logged("pers: Listed key name is not of the set game_: left alone"));
}

TEST_F(PersIoTest, ASaveIsHeldBackUntilItEndsAndThenStoredInOneCommit) {
    // Written before the save begins, so it is committed at once and serves as the old value that
    // others must keep seeing.
    write("game_lv", "old level");
    io.begin_save(nullptr);
    write("game_state", "state 2");
    write("game_lv", "new level");
    write("game_state", "state 3");
    // The running save reads what it wrote; nothing of it is in the file yet.
    EXPECT_EQ(io.read("game_state"), "state 3");
    EXPECT_EQ(io.read("game_lv"), "new level");
    // A key the file does not hold gives -1. The saved-game key is also absent, as it is written
    // only when the save ends.
    EXPECT_EQ(committed("game_state"), -1);
    EXPECT_EQ(committed("game_pers_saved_game"), -1);
    // A second object over the same profiles does not see the texts io holds back, so it still
    // reads "old level".
    pers_io_prefs other;
    other.set_user("game");
    other.has_saved_data();
    EXPECT_EQ(other.read("game_lv"), "old level");

    // Ending the save also sets the named key to 1, along with the held texts. Two writes of
    // game_state gave one list entry, placed after the older game_lv.
    EXPECT_TRUE(io.end_save("game_pers_saved_game"));
    EXPECT_GT(committed("game_state"), 0);
    EXPECT_GT(committed("game_pers_saved_game"), 0);
    EXPECT_EQ(other.read("game_state"), "state 3");
    EXPECT_EQ(profiles::get_user_str("game_pers_io_data_saved", ""), "game_lv game_state");
    EXPECT_EQ(profiles::get_user_int("game_pers_saved_game", 0), 1);
    world.reopen();
    EXPECT_EQ(other.read("game_lv"), "new level");
}

TEST_F(PersIoTest, ATextEndsAtItsFirstZeroByte) {
    // The explicit 7 (three letters, the zero, three letters) is needed: built from the literal
    // alone, the string would already stop at "abc" and the test would prove nothing.
    write("game_spec", std::string("abc\0def", 7));
    EXPECT_EQ(io.read("game_spec"), "abc");
}

// A player's files in "user:".
struct UserFilesTest : ::testing::Test {
    void put(const std::string& name, const std::string& content) {
        KS50::TFile file;
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(file.Open(("user:" + name).c_str(), KS50::kFileWrite));
        file.Write(content.data(), int(content.size()));
    }
    std::string content(const std::string& name) {
        std::ifstream in(world.path(name), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<none>";
    }
    profile_world world;
};

TEST(MangleUserName, EncodesEveryNameIntoAPlainDistinctFileNamePart) {
    // A capital becomes its small letter and a dash, so "Bob" gives "b-ob". Small letters and
    // digits stay, and other bytes become % and two hex digits. A real dash turns into %2d, so the
    // player "b-ob" cannot meet "Bob", and a real underscore into %5f, so the first underscore in
    // a file name ends the player's part.
    const std::pair<const char*, const char*> rows[] = {
        {"bob", "bob"},         {"Bob", "b-ob"},  {"MaryAnn", "m-arya-nn"},   {"b-ob", "b%2dob"},
        {"../x", "%2e%2e%2fx"}, {"a_b", "a%5fb"}, {"Zoë 2", "z-o%c3%ab%202"}, {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(mangle_user_name(row.first), row.second) << row.first;
    }
}

TEST_F(UserFilesTest, DeletingAPlayersFilesLeavesEveryOtherPlayersFiles) {
    put("ann_game_state_plain.lua", "1");
    put("ann_vars_globals_plain.lua", "2");
    // Stored as "ann%5fb_...", which does not start with "ann_"; "annie_..." fails the same match
    // at its fourth letter.
    put(std::string(mangle_user_name("ann_b").CStr()) + "_game_state_plain.lua", "3");
    put("annie_game_state_plain.lua", "4");
    put("flashvolume.xml", "5");
    delete_user_files("ann");
    EXPECT_EQ(content("ann_game_state_plain.lua"), "<none>");
    EXPECT_EQ(content("ann_vars_globals_plain.lua"), "<none>");
    EXPECT_EQ(content("ann%5fb_game_state_plain.lua"), "3");
    EXPECT_EQ(content("annie_game_state_plain.lua"), "4");
    EXPECT_EQ(content("flashvolume.xml"), "5");
}

TEST_F(UserFilesTest, RenamingMovesOnlyTheLeadingPlayerName) {
    put("b-ob_game_spec_plain.lua", "spec");
    put("s_game_s_plain.lua", "scene s");
    // Holds the player's part twice: only the first may change, giving "a-l_game_b-ob_plain.lua".
    put("b-ob_game_b-ob_plain.lua", "twice");
    rename_user_files("Bob", "Al");
    rename_user_files("s", "x");
    EXPECT_EQ(content("b-ob_game_spec_plain.lua"), "<none>");
    EXPECT_EQ(content("a-l_game_spec_plain.lua"), "spec");
    EXPECT_EQ(content("a-l_game_b-ob_plain.lua"), "twice");
    EXPECT_EQ(content("x_game_s_plain.lua"), "scene s");
    EXPECT_EQ(content("s_game_s_plain.lua"), "<none>");
}

TEST_F(UserFilesTest, ARenameNeverWritesOverFilesOrMovesThemOntoThemselves) {
    put("ann_game_state_plain.lua", "Ann's state");
    put("ann_game_spec_plain.lua", "Ann's spec");
    put("b-ob_game_state_plain.lua", "Bob's state");
    // Source and target are the same file here, so copying and then removing the source would lose
    // it.
    rename_user_files("ann", "ann");
    EXPECT_EQ(content("ann_game_state_plain.lua"), "Ann's state");
    // Each file is decided by itself: the state file has a namesake and both copies stay, while
    // the spec file moves.
    rename_user_files("ann", "Bob");
    EXPECT_EQ(content("b-ob_game_state_plain.lua"), "Bob's state");
    EXPECT_EQ(content("ann_game_state_plain.lua"), "Ann's state");
    EXPECT_TRUE(world.logged("pers: user:b-ob_game_state_plain.lua already exists"));
    // What has no namesake moves as before.
    EXPECT_EQ(content("b-ob_game_spec_plain.lua"), "Ann's spec");
    EXPECT_EQ(content("ann_game_spec_plain.lua"), "<none>");
}

TEST_F(UserFilesTest, AFileThatCannotBeReadIsSkipped) {
    // Indexed, but gone from the disk: it cannot be opened.
    put("b-ob_game_lv_plain.lua", "level");
    std::filesystem::remove(world.path("b-ob_game_lv_plain.lua"));
    put("b-ob_game_spec_plain.lua", "spec");
    rename_user_files("Bob", "Al");
    EXPECT_EQ(content("a-l_game_lv_plain.lua"), "<none>");
    // One unreadable file is logged and does not stop the rest from moving.
    EXPECT_EQ(content("a-l_game_spec_plain.lua"), "spec");
    EXPECT_TRUE(world.logged("pers: Cannot read user:b-ob_game_lv_plain.lua"));
}

// A copy cut short (here by a file size limit, where a kill would cut it anywhere) leaves
// nothing at the new name: the file moves whole or not at all, and whole when tried again.
TEST_F(UserFilesTest, ACopyCutShortLeavesNothingInTheWayOfTheNextMove) {
    // 65536 bytes, sixteen times the limit of 4096 set below, so the copy cannot finish.
    const std::string big(64 * 1024, 'x');
    put("b-ob_game_spec_plain.lua", big);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it back
    // afterwards.
    small.rlim_cur = 4096;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the rename can handle.
    const auto handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    rename_user_files("Bob", "Al");
    // The limit holds for the whole process, so it is lifted before the signal handling is put
    // back and before anything else is written.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(content("a-l_game_spec_plain.lua"), "<none>");
    EXPECT_EQ(content("b-ob_game_spec_plain.lua"), big);

    // A partial file left at the new name would make this second attempt stop at "already exists".
    rename_user_files("Bob", "Al");
    EXPECT_EQ(content("a-l_game_spec_plain.lua"), big);
    EXPECT_EQ(content("b-ob_game_spec_plain.lua"), "<none>");
}

}  // namespace
