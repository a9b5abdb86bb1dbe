// Refusals of the disk outside the game's own saves, each told once with a Try again that
// stores what was refused: the volume file's rewrite (refused at its content or at its rename,
// or again before the player answered), the making of the players' file at a first start,
// refused at any write of it, and a new player, the first or beside another (either given up,
// the run goes on unsaved as that player); a new player's cleared game variables, whose refusal is
// told and whose next commit stores what the game changed since.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/text/string_table.h"
#include "game/flow/game_options.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "tests/game/flow/profile_world.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The storage fault hook chooses its file layer as the players' file opens: armed before.
struct armed_hook {
    armed_hook() { KS50::SetStorageFault("full:1000000000"); }
    ~armed_hook() {
        refused_saves_clear();
        KS50::SetStorageFault("");
    }
};

struct RefusalNotices : ::testing::Test {
    ~RefusalNotices() override { game_options::get() = game_options(); }

    // The refusals waiting to be told, each one notice, taken in their order.
    static std::vector<refused_save> Notices() {
        std::vector<refused_save> told;
        while (refused_save_waiting()) {
            told.push_back(refused_save_take());
        }
        return told;
    }

    // The notice answered with Try again while the disk refuses its first write once more; the
    // notices that then wait.
    static std::vector<refused_save> TriedAgainAndRefused(const refused_save& notice) {
        KS50::SetStorageFault("refuse:1");
        notice.retry();
        KS50::SetStorageFault("full:1000000000");
        return Notices();
    }

    armed_hook hook;
    test_flow::profile_world world;
};

// --- The volume file ---------------------------------------------------------------------------

struct VolumeFile : RefusalNotices {
    VolumeFile() {
        options.write_flash_volume();
        world.lines.clear();
    }
    std::string Stored() const { return ReadFile(world.path("flashvolume.xml")); }
    // Another level, so that the file's text changes.
    std::string Change(float music) {
        options.music_level = music;
        options.compute_effective_levels();
        return options.flash_volume_text().CStr();
    }

    game_options& options = game_options::get();
};

// Refused at either of its writes, the file keeps its old text, the log says so and one
// notice tells it; refused again (by a later change, or by its own Try again) before the player
// has answered, it is not told twice: the one Try again writes the volumes then in effect.
TEST_F(VolumeFile, ARefusedRewriteIsLoggedToldOnceAndWrittenByTryAgain) {
    struct refusal_case {
        const char* what;
        const char* fault;
        int writes;          // rewrites refused before the answer
        const char* reason;  // what the notice gives as the step's own error; null: any
    };
    const refusal_case cases[] = {
        {"its content refused", "refuse:1", 1, nullptr},
        {"its rename refused", "refuse:2", 1, nullptr},
        {"a full disk, two changes", "full:1", 2, "the volume file: No space left on device"},
    };
    float music = 0.5f;
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Stored();
        ASSERT_FALSE(before.empty());
        std::string wanted;
        KS50::SetStorageFault(c.fault);
        for (int i = 0; i < c.writes; ++i) {
            wanted = Change(music -= 0.1f);
            options.write_flash_volume();
        }
        KS50::SetStorageFault("full:1000000000");
        EXPECT_EQ(Stored(), before);
        EXPECT_TRUE(world.logged("user:flashvolume.xml could not be written"));
        std::vector<refused_save> told = Notices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].reason.Find(c.reason ? c.reason : "the volume file: "), -1)
            << told[0].reason.CStr();
        told[0].retry();
        EXPECT_EQ(Stored(), wanted);
        EXPECT_TRUE(Notices().empty());
    }
    // Its Try again refused too: one notice again, and its own Try again writes the file.
    const std::string wanted = Change(0.9f);
    KS50::SetStorageFault("refuse:1");
    options.write_flash_volume();
    std::vector<refused_save> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    told = TriedAgainAndRefused(told[0]);
    ASSERT_EQ(told.size(), 1u);
    told[0].retry();
    EXPECT_EQ(Stored(), wanted);
    EXPECT_TRUE(Notices().empty());
}

// --- The making of the players' file -------------------------------------------------------------

// A first start: no players' file yet; the program's profiles open over the folder.
struct FirstStart : RefusalNotices {
    FirstStart() {
        world.close();
        Forget();
    }
    // Nothing of the players' file is left in the folder.
    void Forget() {
        for (const char* name :
             {"prefsdb.dat", "prefsdb.dat-wal", "prefsdb.dat-shm", "prefsdb.dat-journal"}) {
            fs::remove(world.path(name));
        }
    }
    // The writes of a first start's opening of the players' file, on a disk that refuses none.
    long long OpeningWrites() {
        KS50::SetStorageFault("full:1000000000");
        world.open();
        const long long writes = KS50::StorageWritesCounted();
        world.close();
        Forget();
        return writes;
    }
    KS50::TPrefsDB* Database() { return world.players->database(); }
    std::vector<std::string> Players() {
        std::vector<std::string> names;
        for (int i = 0; i < profiles::num_users(); ++i) {
            names.emplace_back(profiles::user_name(i).CStr());
        }
        return names;
    }
};

// Whichever write of the making the disk refuses, the file is not made, nothing of it is left
// to be taken for a damaged file, and one notice tells it; its Try again makes the file, and
// everything after is stored: a new player is there at the next start. A write of the opening
// after the making (the installation's record) is carried by the next commit, untold.
TEST_F(FirstStart, ARefusedMakingOfThePlayersFileIsToldOnceAndTryAgainMakesIt) {
    const long long writes = OpeningWrites();
    ASSERT_GT(writes, 1);
    int refused_makings = 0;
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " refused");
        KS50::SetStorageFault(("refuse:" + std::to_string(n)).c_str());
        world.open();
        KS50::SetStorageFault("full:1000000000");
        std::vector<refused_save> told = Notices();
        if (Database()->IsOpen()) {
            EXPECT_TRUE(told.empty()) << "a refusal that the next commit carries was told";
        } else {
            ++refused_makings;
            EXPECT_TRUE(Database()->CreationRefused());
            EXPECT_FALSE(fs::exists(world.path("prefsdb.dat")));
            EXPECT_TRUE(world.logged("The players' file could not be made"));
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(world.players->making_waits());
            told[0].retry();
            told.clear();
            EXPECT_FALSE(world.players->making_waits());
            ASSERT_TRUE(Database()->IsOpen()) << "Try again did not make the players' file";
            EXPECT_TRUE(Notices().empty());
        }
        ASSERT_TRUE(world.players->add_user("Ann"));
        EXPECT_TRUE(Notices().empty());
        world.reopen();
        EXPECT_FALSE(Database()->FoundDamaged());
        EXPECT_EQ(Players(), std::vector<std::string>{"Ann"});
        EXPECT_EQ(profiles::current_user_name(), "Ann");
        world.close();
        Forget();
        world.lines.clear();
    }
    EXPECT_GT(refused_makings, 0) << "no write of the opening made the file";
}

// Its Try again refused too, the making is told anew, once; given up, nothing waits and the
// file is not made: the run goes on unsaved, its players in memory, so that a player made in
// it plays, and nothing reaches the disk.
TEST_F(FirstStart, ARefusedMakingRefusedAgainIsToldAgainAndGivenUpStaysUnmade) {
    KS50::SetStorageFault("refuse:1");
    world.open();
    KS50::SetStorageFault("full:1000000000");
    ASSERT_FALSE(Database()->IsOpen());
    std::vector<refused_save> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    told = TriedAgainAndRefused(told[0]);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(Database()->IsOpen());
    EXPECT_TRUE(world.players->making_waits());
    EXPECT_FALSE(world.players->run_unsaved());
    told[0].give_up();
    told.clear();
    EXPECT_FALSE(world.players->making_waits());
    EXPECT_TRUE(world.players->run_unsaved());
    EXPECT_TRUE(Database()->IsInMemory());
    EXPECT_TRUE(world.logged("Nothing of this run is stored"));
    ASSERT_TRUE(world.players->add_user("Ann"));
    EXPECT_EQ(profiles::current_user_name(), "Ann");
    profiles::set_user_int("tutorial_on", 0);
    EXPECT_EQ(profiles::get_user_int("tutorial_on", 1), 0);
    // The volumes too: the table has them from memory, and no file is written or refused.
    KS50::TStringTable strings;
    game_options::get().load();
    game_options::get().write_flash_volume(&strings);
    game_options::get() = game_options();
    EXPECT_EQ(strings.GetString("FLASH_musicvolume"), "51");
    EXPECT_TRUE(Notices().empty());
    EXPECT_FALSE(fs::exists(world.path("prefsdb.dat")));
    EXPECT_FALSE(fs::exists(world.path("flashvolume.xml")));
}

// The disk full from a new player's commit on: its Try again is refused anew, and given up
// (Play on) the run goes on unsaved with that player current, whether it is the first player or
// another stands beside it: the newcomer plays as themselves, never in another player's game.
// That is said once, and the file keeps what it held: no new player, the other's values as they
// were.
TEST_F(FirstStart, ARefusedNewPlayerGivenUpPlaysUnsavedAsThemselves) {
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside Bob" : "the first player");
        world.open();
        if (beside) {
            ASSERT_TRUE(world.players->add_user("Bob"));
            profiles::set_user_int("time_played", 5);
        }
        KS50::SetStorageFault("full:1");
        EXPECT_FALSE(world.players->add_user("Ann"));
        EXPECT_EQ(profiles::current_user_name(), beside ? "Bob" : "");
        std::vector<refused_save> told = Notices();
        ASSERT_EQ(told.size(), 1u);
        told[0].retry();
        told = Notices();
        ASSERT_EQ(told.size(), 1u) << "the Try again refused anew is told anew";
        EXPECT_FALSE(Database()->IsInMemory());
        told[0].give_up();
        EXPECT_TRUE(Database()->IsInMemory());
        EXPECT_TRUE(world.players->run_unsaved());
        EXPECT_EQ(profiles::current_user_name(), "Ann");
        EXPECT_EQ(profiles::get_user_int("time_played", -1), 0) << "Ann plays another's game";
        profiles::set_user_int("tutorial_on", 0);
        EXPECT_EQ(profiles::get_user_int("tutorial_on", 1), 0);
        EXPECT_TRUE(world.logged(beside
                                     ? "Nothing of this run is stored: the refused new player"
                                     : "Nothing of this run is stored: the refused first player"));
        EXPECT_TRUE(Notices().empty());
        KS50::SetStorageFault("full:1000000000");
        world.reopen();
        EXPECT_EQ(Players(), beside ? std::vector<std::string>{"Bob"} : std::vector<std::string>{});
        if (beside) {
            EXPECT_EQ(profiles::current_user_name(), "Bob");
            EXPECT_EQ(profiles::get_user_int("time_played", -1), 5);
        }
        world.close();
        Forget();
        world.lines.clear();
    }
}

// --- Refusals told together ---------------------------------------------------------------------

// The refusals reported since a mark are one notice: its Try again runs their saves in the order
// they were refused, and those refused again are one notice again. A refusal before the mark, and
// a single one after it, stay notices of their own.
TEST(RefusalsTogether, AreOneNoticeWhoseTryAgainRunsEachInOrderAndJoinsThoseRefusedAgain) {
    std::vector<std::string> ran;
    bool refuse = true;
    // A save that, refused, reports itself again, as the stores' own retries do.
    struct named_save {
        std::vector<std::string>* ran;
        const bool* refuse;
        const char* name;
        void operator()() const {
            ran->push_back(name);
            if (*refuse) {
                refused_save_report("full", *this);
            }
        }
    };
    auto save = [&](const char* name) { return named_save{&ran, &refuse, name}; };
    refused_save_report("earlier", save("earlier"));
    const unsigned mark = refused_saves_reported();
    refused_save_report("full", save("time played"));
    refused_saves_join_since(mark);
    EXPECT_EQ(refused_saves_reported(), mark + 1);  // one alone stays as it was
    refused_save_report("", save("end"));
    refused_saves_join_since(mark);

    const refused_save first = refused_save_take();
    EXPECT_EQ(first.reason, "earlier");
    const refused_save joined = refused_save_take();
    EXPECT_EQ(joined.reason, "full");
    EXPECT_FALSE(refused_save_waiting());
    joined.retry();
    EXPECT_EQ(ran, (std::vector<std::string>{"time played", "end"}));
    const refused_save again = refused_save_take();
    EXPECT_FALSE(refused_save_waiting()) << "the saves refused again are two notices";

    refuse = false;
    ran.clear();
    again.retry();
    EXPECT_EQ(ran, (std::vector<std::string>{"time played", "end"}));
    EXPECT_FALSE(refused_save_waiting());
    refused_saves_clear();
}

// All the refusals waiting are one notice naming each reason once (a full disk refusing the
// volume file and the cleared set of one step names itself apart in each).
TEST(RefusalsTogether, WaitingTogetherAreOneNoticeNamingEachReasonOnce) {
    std::vector<std::string> ran;
    auto save = [&ran](const char* name) { return [&ran, name] { ran.push_back(name); }; };
    refused_save_report("No space left on device", save("volume"));
    refused_save_report("database or disk is full", save("cleared set"));
    refused_save_report("", save("options"));
    refused_save_report("No space left on device", save("scores"));
    refused_saves_join_since(0);
    const refused_save joined = refused_save_take();
    EXPECT_FALSE(refused_save_waiting());
    EXPECT_EQ(joined.reason, "No space left on device; database or disk is full");
    joined.retry();
    EXPECT_EQ(ran, (std::vector<std::string>{"volume", "cleared set", "options", "scores"}));
}

// --- A new player's cleared game variables --------------------------------------------------

// The game variables followed through the players, as the game wires them.
struct ClearedVariables : RefusalNotices {
    ClearedVariables() {
        vars.init(world.script.get());
        world.players->set_vars_hook(&vars);
    }
    ~ClearedVariables() override {
        world.players->set_vars_hook(nullptr);
        vars.shutdown();
    }
    // The places the next start finds stored for the current player.
    std::vector<std::string> StoredPlaces() {
        game_vars reader;
        reader.init(world.script.get());
        reader.select_user();
        std::vector<std::string> places;
        for (const KS50::TString& place : reader.active_places) {
            places.emplace_back(place.CStr());
        }
        reader.shutdown();
        return places;
    }

    game_vars vars;
};

// A new player's variables are cleared in a commit of their own, after the player's. Refused,
// it is told once, whichever way the notice is answered (Try again at once, Try again after the
// game stored the variables, Play on); the variables stored next hold what the game changed
// since, and choosing the same player again finds them, as does the next start.
TEST_F(ClearedVariables, ARefusedClearingIsToldOnceAndTheNextCommitStoresWhatTheGameChanged) {
    enum class answer { try_again_at_once, try_again_later, play_on };
    for (const answer way : {answer::try_again_at_once, answer::try_again_later, answer::play_on}) {
        SCOPED_TRACE(int(way));
        // The player's commit goes through; the one after it, the clearing, is refused.
        int commits = 0;
        KS50::SetStorageFaultChooser([&commits](long long, const char* what) {
            const std::string write = what != nullptr ? what : "";
            return write.find("-wal commit") != std::string::npos && ++commits == 2;
        });
        ASSERT_TRUE(world.players->add_user(("Ann" + std::to_string(int(way))).c_str()));
        KS50::SetStorageFaultChooser(nullptr);
        ASSERT_EQ(commits, 2);
        EXPECT_TRUE(world.logged("The cleared set could not be stored"));
        std::vector<refused_save> told = Notices();
        ASSERT_EQ(told.size(), 1u);
        if (way == answer::try_again_at_once) {
            told[0].retry();
        }
        vars.visit_place("porch");
        vars.save();
        if (way == answer::try_again_later) {
            told[0].retry();  // the variables were stored since: clearing them now would lose them
        }
        EXPECT_TRUE(Notices().empty());
        ASSERT_TRUE(profiles::get().select_user(profiles::current_user()));
        EXPECT_EQ(vars.active_places, std::vector<KS50::TString>{"porch"});
        EXPECT_EQ(StoredPlaces(), std::vector<std::string>{"porch"});
        world.reopen();
        world.players->set_vars_hook(&vars);
        EXPECT_EQ(StoredPlaces(), std::vector<std::string>{"porch"});
        world.lines.clear();
    }
}

}  // namespace
