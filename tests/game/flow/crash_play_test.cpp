// The real program killed while it saves: the game's own saves and the player's values, not
// only the database layer. Two players, Bob and Ann (current); Bob holds stored progress of his
// own. Ann plays the saved-game road as a player would (tools/play_crash_road.txt, no cheats:
// a new game, a level change that saves, changes in the second level, a close that saves), and
// the storage fault hook (core/files/storage_faults.h) kills the program with SIGKILL just
// before its Nth write of stored data. The kill points are counts of writes, never times: a
// counting run checks that the road writes what the table below says, so that each point
// falls where it is meant to, and each killed run shows the writes it made up to its kill.
//
// After each kill the database is whole, Bob's stored values are exactly as they were, and a
// restarted program, also without cheats, resumes Ann's game from her last kept save: the new
// game's porch when the level change's save was not kept, the study as first entered when only
// that save was kept, the changed study with the letter's page open once the closing save was
// kept. Its own closing save then ends with a clean exit. Ann's game variables (the places the
// road visits) are stored in the commits of the game's saves: after each kill they tell of
// the same save as the scenes do.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "services/hiscores/local_store.h"
#include "tests/core/prefs/integrity_check.h"
#include "game/flow/profiles.h"
#include "tests/core/prefs/killed_writer.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// Every write of stored data on the road, as the counting run names them. The log's frames
// come as a header and a page; "commit" is the page after which a transaction is kept.
const std::vector<std::string> kRoadWrites = {
    // The volume file, rewritten beside itself and renamed over the old one.
    "file", "file",
    // The new game's variables emptied (the log's own header first).
    "prefsdb.dat-wal header", "prefsdb.dat-wal frame", "prefsdb.dat-wal commit",
    // The player's value "playthrough_on".
    "prefsdb.dat-wal frame", "prefsdb.dat-wal commit",
    // The new game's save set emptied.
    "prefsdb.dat-wal frame", "prefsdb.dat-wal commit",
    // The level change's save, the game variables in its commit.
    "prefsdb.dat-wal frame", "prefsdb.dat-wal commit",
    // The closing save, the game variables, the time played and the hint context in its commit:
    // three pages.
    // (The variables' own save at the exit stores what the closing save stored: the database
    // writes nothing for it.)
    "prefsdb.dat-wal frame", "prefsdb.dat-wal page", "prefsdb.dat-wal frame",
    "prefsdb.dat-wal page", "prefsdb.dat-wal frame", "prefsdb.dat-wal commit",
    // On closing, the log's pages are copied into the database.
    "prefsdb.dat page", "prefsdb.dat page", "prefsdb.dat page"};

// Ann's progress as the restart shows it.
enum class progress { kNewGame, kLevelChangeSave, kClosingSave };

struct kill_point {
    int write;  // 1-based, into kRoadWrites
    const char* during;
    progress kept;
};

void PrintTo(const kill_point& point, std::ostream* out) {
    *out << "write " << point.write << ", " << point.during;
}

const kill_point kKillPoints[] = {
    {3, "the run's first database write", progress::kNewGame},
    {7, "the player's value playthrough_on, before its commit", progress::kNewGame},
    {11, "the level change's save with the variables, before its commit", progress::kNewGame},
    {12, "the closing save with the variables, right after the level change's save",
     progress::kLevelChangeSave},
    {15, "the closing save with the variables, halfway through its pages",
     progress::kLevelChangeSave},
    {17, "the closing save with the variables, before its commit", progress::kLevelChangeSave},
    {18, "the log's copy into the database on closing, right after the closing save",
     progress::kClosingSave},
    {20, "the log's copy into the database on closing, its last page", progress::kClosingSave},
};

// The restart's road for each progress: it waits until the progress shows and checks its
// picture (the script fails the run otherwise), then closes the program, which saves.
const char* RestartScriptOf(progress kept) {
    switch (kept) {
        case progress::kNewGame:
            return "tools/play_crash_resume_porch.txt";
        case progress::kLevelChangeSave:
            return "tools/play_crash_resume_study.txt";
        case progress::kClosingSave:
            return "tools/play_crash_resume_page.txt";
    }
    return "";
}

// The places Ann's variables hold in the progress the restart resumes: the road visits the
// porch as it enters it and the study as it pulls the lever there. Stored apart from the
// game, they would tell of another moment than the scenes do.
const char* PlacesOf(progress kept) {
    switch (kept) {
        case progress::kNewGame:
            return "";
        case progress::kLevelChangeSave:
            return "porch ";
        case progress::kClosingSave:
            return "porch study ";
    }
    return "";
}

// The road's places in the current player's stored variables, as the program stored them.
std::string StoredPlaces(const fs::path& scratch) {
    std::string places = "(nobody current)";
    WithPlayers(scratch, [&places](profiles&) {
        if (profiles::current_user() < 0) {
            return true;
        }
        const int length = profiles::get_user_bytes("vars_globals", nullptr, 0);
        std::string text(size_t(length > 0 ? length : 0), '\0');
        if (length > 0 && profiles::get_user_bytes("vars_globals", &text[0], length) != 0) {
            text = "(unreadable)";
        }
        places.clear();
        for (const char* place : {"porch", "study"}) {
            if (text.find(place) != std::string::npos) {
                places += std::string(place) + " ";
            }
        }
        return true;
    });
    return places;
}

using stored_values = std::map<std::string, std::string>;

// Every stored value of the player at that index, as stored (enciphered).
stored_values StoredValues(const fs::path& database, int index) {
    stored_values values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM user WHERE idx = ?1", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_int(statement, 1, index);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* value = static_cast<const char*>(sqlite3_column_blob(statement, 1));
                values[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
                    std::string(value != nullptr ? value : "",
                                size_t(sqlite3_column_bytes(statement, 1)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

// How many players the database holds, and whether it names a current one (a database whose
// tables were never kept holds none).
std::pair<int, bool> PlayersAndCurrent(const fs::path& database) {
    int counts[2] = {0, 0};
    const char* const sql[2] = {"SELECT count(*) FROM users",
                                "SELECT count(*) FROM globals WHERE key = 'curuser'"};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (int i = 0; i < 2; ++i) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql[i], -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                counts[i] = sqlite3_column_int(statement, 0);
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    return {counts[0], counts[1] > 0};
}

// Bob's own saved game and variables under the keys Ann's saves write: a save that reached
// the wrong player would change them. The bytes are his alone (the program reads a player's
// values only while that player is current).
bool GiveBobProgress(const fs::path& database) {
    sqlite3* db = nullptr;
    bool stored =
        sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    for (const char* key :
         {"game_spec", "game_saveA1", "game_saveB1", "game_pers_io_data_saved", "game_saved_data",
          "game_pers_saved_game", "vars_globals", "time_played", "playthrough_on"}) {
        sqlite3_stmt* statement = nullptr;
        stored = stored &&
                 sqlite3_prepare_v2(db,
                                    "INSERT INTO user(install, idx, key, value)"
                                    " SELECT install, idx, ?1, ?2 FROM user WHERE idx = 0 LIMIT 1",
                                    -1, &statement, nullptr) == SQLITE_OK;
        const std::string value = std::string("Bob's own ") + key;
        if (stored) {
            sqlite3_bind_text(statement, 1, key, -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(statement, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
            stored = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return stored;
}

// The road as a player plays it, with the storage fault hook set to `fault`.
play_run PlayRoad(const fs::path& scratch, const std::string& fault) {
    play_options options;
    options.script = "tools/play_crash_road.txt";
    options.first_scene = "save_a";
    options.storage_fault = fault;
    return Play(scratch, options);
}

// The hook's lines in a run's output: what each write was, in order.
std::vector<std::string> WritesOf(const std::string& output) {
    std::vector<std::string> writes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string head = "storage write " + std::to_string(writes.size() + 1) + ": ";
        if (line.compare(0, head.size(), head) == 0) {
            writes.push_back(line.substr(head.size()));
        }
    }
    return writes;
}

class CrashPlay : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
        ASSERT_TRUE(MakePlayer(scratch_.Path(), "Bob"));
        ASSERT_TRUE(MakePlayer(scratch_.Path(), "Ann"));
        ASSERT_TRUE(GiveBobProgress(database()));
        bob_ = StoredValues(database(), 0);
        ASSERT_EQ(bob_.count("game_spec"), 1u);
        ASSERT_EQ(bob_.count("name"), 1u);
    }

    fs::path folder() const {
        return fs::path(scratch_.Path()) / "data" / "Fenwright" / "Quennary";
    }
    fs::path database() const { return folder() / "prefsdb.dat"; }

    // The database is whole and Bob's values are as they were.
    void ExpectStoreWholeAndBobUntouched(const char* when) {
        EXPECT_EQ(KS50::test::IntegrityCheck(database().string()), "ok") << when;
        EXPECT_EQ(StoredValues(database(), 0), bob_) << "Bob's stored values changed " << when;
    }

    port_test::TempFolder scratch_;
    stored_values bob_;
};

// The kill points' numbers mean what the table says only while the road writes exactly these.
TEST_F(CrashPlay, TheRoadWritesWhatItsKillPointsAreChosenFrom) {
    const play_run run = PlayRoad(scratch_.Path(), "count");
    ExpectCleanExit(run);
    EXPECT_EQ(WritesOf(run.output), kRoadWrites)
        << "the road's writes changed: choose the kill points again\n"
        << run.output;
    ExpectStoreWholeAndBobUntouched("after the whole road");
}

class CrashPlayAt : public CrashPlay, public testing::WithParamInterface<kill_point> {};

TEST_P(CrashPlayAt, AKilledSaveLeavesTheLastProgressWholeAndOtherPlayersUntouched) {
    const kill_point& point = GetParam();
    SCOPED_TRACE(std::string("killed at write ") + std::to_string(point.write) + ", " +
                 point.during);
    const play_run killed = PlayRoad(scratch_.Path(), "kill:" + std::to_string(point.write));
    ASSERT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL)
        << "the program was not killed (status " << killed.status << ")\n"
        << killed.output;
    // The kill met the write it was meant for, after the road's own.
    std::vector<std::string> road(kRoadWrites.begin(), kRoadWrites.begin() + point.write);
    road.back() += ": killed";
    ASSERT_EQ(WritesOf(killed.output), road) << killed.output;
    ExpectStoreWholeAndBobUntouched("after the kill");
    // The variables come from the save the scenes come from.
    EXPECT_EQ(StoredPlaces(scratch_.Path()), PlacesOf(point.kept));

    play_options options;
    options.script = RestartScriptOf(point.kept);
    options.first_scene = "save_a";
    ExpectCleanExit(Play(scratch_.Path(), options));
    EXPECT_FALSE(fs::exists(folder() / "we_are_saving")) << "the restart's save never ended";
    ExpectStoreWholeAndBobUntouched("after the restart");
}

// The first player made (as the name asked for by Play makes one), killed at each of its
// writes in turn: the database holds no player, or the new one as the current player. A
// player kept without being current would be greeted with no name at the next start, and
// nothing played would be saved for anyone.
TEST(CrashProfiles, AFirstPlayerKilledAtAnyWriteIsKeptWholeAndCurrentOrNotAtAll) {
    bool finished = false;
    for (int n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        port_test::TempFolder scratch;
        const int reported =
            KS50::test::KillWriterAtWrite(n, [&scratch](const KS50::test::TReportCommit& report) {
                if (MakePlayer(scratch.Path(), "Ann")) {
                    report(1);
                }
            });
        finished = reported < 0;  // every write happened: the player was made
        const fs::path database =
            fs::path(scratch.Path()) / "data" / "Fenwright" / "Quennary" / "prefsdb.dat";
        if (!fs::exists(database) || fs::file_size(database) == 0) {
            continue;  // killed before the database had its first page
        }
        EXPECT_EQ(KS50::test::IntegrityCheck(database.string()), "ok");
        const auto [players, current] = PlayersAndCurrent(database);
        EXPECT_TRUE((players == 0 && !finished) || (players == 1 && current))
            << players << " players, " << (current ? "one" : "none") << " current";
    }
    EXPECT_TRUE(finished) << "the player was still not made after 200 writes";
}

// Ann, Bob and Cara, Bob current; Bob deletes himself, killed at each of the delete's writes
// in turn: the database keeps all three with Bob current, or Ann and Cara with Ann current
// (the player the delete chose), never Cara in Bob's place.
TEST(CrashProfiles, ADeletedCurrentPlayerKilledAtAnyWriteLeavesThemOrThePlayerChosenCurrent) {
    bool finished = false;
    for (int n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        port_test::TempFolder scratch;
        ASSERT_TRUE(WithPlayers(scratch.Path(), [](profiles& players) {
            for (const char* name : {"Ann", "Bob", "Cara"}) {
                players.add_user(name);
            }
            return players.select_user(1) && profiles::current_user_name() == "Bob";
        }));
        const int reported =
            KS50::test::KillWriterAtWrite(n, [&scratch](const KS50::test::TReportCommit& report) {
                if (WithPlayers(scratch.Path(), [](profiles& players) {
                        players.delete_user(profiles::current_user());
                        return true;
                    })) {
                    report(1);
                }
            });
        finished = reported < 0;  // every write happened: the delete ended
        std::string kept;
        ASSERT_TRUE(WithPlayers(scratch.Path(), [&kept](profiles&) {
            for (int i = 0; i < profiles::num_users(); ++i) {
                kept += std::string(profiles::user_name(i).CStr()) + " ";
            }
            kept += std::string("/ ") + profiles::current_user_name().CStr();
            return true;
        }));
        EXPECT_TRUE(kept == "Ann Cara / Ann" || (!finished && kept == "Ann Bob Cara / Bob"))
            << kept;
    }
    EXPECT_TRUE(finished) << "the delete had still not ended after 200 writes";
}

// A new game in "save_a" played to the end of the story (tests/game/flow/play_end_road.txt),
// with the storage fault hook set to `fault`.
play_run PlayToTheEnd(const fs::path& scratch, const std::string& fault) {
    play_options options;
    options.script = "tests/game/flow/play_end_road.txt";
    options.first_scene = "save_a";
    options.player = "Ann";
    options.storage_fault = fault;
    return Play(scratch, options);
}

// What the current player's store says of the story's end: finished, and a saved game kept.
std::string StoredEnd(const fs::path& scratch) {
    std::string end = "(nobody current)";
    WithPlayers(scratch, [&end](profiles&) {
        if (profiles::current_user() >= 0) {
            end = "finished " + std::to_string(profiles::get_user_int("finished", -1)) +
                  ", saved game " + std::to_string(profiles::get_user_int("game_saved_data", -1));
        }
        return true;
    });
    return end;
}

// The writes of a counting run's end of the story, by their 1-based numbers: the end's
// transaction (the run's last: the exit stores nothing new) from its first write to its commit,
// and the score table's rewrite beside it (its bytes, then its rename), whichever comes first.
struct end_writes {
    int clicked = 0;  // the first write after the landing's window is clicked (the time played)
    int first = 0;
    int commit = 0;
    int table_first = 0;
    int table_last = 0;
    int last = 0;  // the run's last write
};

end_writes EndWritesOf(const std::vector<std::string>& writes) {
    end_writes end;
    end.last = int(writes.size());
    const std::string commit = "prefsdb.dat-wal commit";
    int before = 0;   // the commit before the end's transaction (the time played's)
    int earlier = 0;  // the commit before that one
    for (int n = 1; n <= end.last; ++n) {
        if (writes[size_t(n) - 1] == commit) {
            earlier = before;
            before = end.commit;
            end.commit = n;
        }
    }
    end.clicked = earlier + 1;
    for (int n = before + 1; n <= end.last; ++n) {
        const std::string& write = writes[size_t(n) - 1];
        if (write == "file") {
            end.table_first = end.table_first == 0 ? n : end.table_first;
            end.table_last = n;
        } else if (end.first == 0 && write.rfind("prefsdb.dat-wal ", 0) == 0) {
            end.first = n;
        }
    }
    return end;
}

// The story ended, then the program killed after the end's commit (at its next write, or at its
// last), or every write refused after it (the game variables' own save at the exit among them):
// the end's commit stood, and Play starts a new game whose stored variables are a new game's,
// not the finished story's places.
TEST(CrashEnd, AFinishedStoryKilledOrRefusedAfterItsEndLeavesTheNextGameNoneOfItsPlaces) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    int after_end = 0;
    int last = 0;
    {
        port_test::TempFolder counting;
        const play_run run = PlayToTheEnd(counting.Path(), "count");
        ExpectCleanExit(run);
        const end_writes end = EndWritesOf(WritesOf(run.output));
        after_end = end.commit + 1;
        last = end.last;
        ASSERT_GT(end.commit, 0) << run.output;
        ASSERT_LE(after_end, last) << run.output;
        ASSERT_EQ(StoredEnd(counting.Path()), "finished 1, saved game 0");
    }
    const std::string faults[] = {"kill:" + std::to_string(after_end),
                                  "kill:" + std::to_string(last),
                                  "full:" + std::to_string(after_end)};
    for (const std::string& fault : faults) {
        SCOPED_TRACE(fault);
        port_test::TempFolder scratch;
        const play_run ended = PlayToTheEnd(scratch.Path(), fault);
        if (fault.rfind("kill:", 0) == 0) {
            ASSERT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL)
                << "the program was not killed (status " << ended.status << ")\n"
                << ended.output;
        }
        ASSERT_EQ(StoredEnd(scratch.Path()), "finished 1, saved game 0") << ended.output;
        EXPECT_EQ(StoredPlaces(scratch.Path()), "") << "the finished story's places are stored";

        play_options options;
        options.script = "tools/play_crash_resume_porch.txt";
        options.first_scene = "save_a";
        options.player = "Ann";
        ExpectCleanExit(Play(scratch.Path(), options));
        EXPECT_EQ(StoredPlaces(scratch.Path()), "porch ") << "the new game's variables";
    }
}

// The game's key of its stored files (game/windows/game_entry.cpp).
constexpr const char* kProgramKey = "Rm3xQp9LtWzk";

// The rows of the score table the program stored under `scratch`, and what the table's
// rewrites left beside it.
std::string StoredScores(const fs::path& scratch) {
    const fs::path folder = scratch / "data" / "Fenwright" / "Quennary";
    const KS50::TFileSystemRoots saved_roots = KS50::GetFileSystemRoots();
    KS50::TFileSystemRoots roots;
    roots.user = folder.string().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::THiscoreLocalData scores;
    KS50::TCipher cipher(kProgramKey);
    KS50::LoadLocalStore(scores, cipher);
    KS50::SetFileSystemRoots(saved_roots);
    size_t rows = 0;
    for (const auto& [mode, table] : scores.tables) {
        rows += table.rows.size();
    }
    int left = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        left += entry.path().filename().string().rfind(".hiscore.dat.", 0) == 0 ? 1 : 0;
    }
    return "score rows " + std::to_string(rows) + ", left beside " + std::to_string(left);
}

// The end of the story killed at its writes, the score table's rewrite among them, then a
// start: when the end was not stored, Play resumes the landing and the story ends again
// (tests/game/flow/play_end_again.txt), else Play starts a new game. The score table then
// holds one row, as the clean end leaves it, and nothing of a killed rewrite stays beside it.
// The same with the disk full from the first write after the landing's window is clicked (the
// time played), its one notice answered with Play on and the summary's Continue trying the end
// again untold (tests/game/flow/play_end_refused.txt, which a second notice there would stop),
// and the quit's own notice answered Quit unsaved: the next start on a good disk ends the story
// again, and scores it once.
TEST(CrashEnd, AStoryKilledOrRefusedAtItsEndScoresOnce) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    end_writes end;
    {
        port_test::TempFolder counting;
        const play_run run = PlayToTheEnd(counting.Path(), "count");
        ExpectCleanExit(run);
        end = EndWritesOf(WritesOf(run.output));
        ASSERT_GT(end.first, 0) << run.output;
        ASSERT_GT(end.table_first, 0) << run.output;
        ASSERT_EQ(StoredScores(counting.Path()), "score rows 1, left beside 0");
    }
    struct point {
        std::string fault;
        const char* what;
        const char* script;
    };
    const point points[] = {
        {"kill:" + std::to_string(end.first), "the end's first write",
         "tests/game/flow/play_end_road.txt"},
        {"kill:" + std::to_string(end.commit), "the end's commit",
         "tests/game/flow/play_end_road.txt"},
        {"kill:" + std::to_string(end.table_first), "the score table's first write",
         "tests/game/flow/play_end_road.txt"},
        {"kill:" + std::to_string(end.table_last), "the score table's rename",
         "tests/game/flow/play_end_road.txt"},
        {"full:" + std::to_string(end.clicked),
         "a full disk from the first write after the landing's click, Play on",
         "tests/game/flow/play_end_refused.txt"},
    };
    for (const point& at : points) {
        SCOPED_TRACE(at.fault + ", " + at.what);
        port_test::TempFolder scratch;
        play_options options;
        options.script = at.script;
        options.first_scene = "save_a";
        options.player = "Ann";
        options.storage_fault = at.fault;
        const play_run ended = Play(scratch.Path(), options);
        if (at.fault.rfind("kill:", 0) == 0) {
            ASSERT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL)
                << "the program was not killed (status " << ended.status << ")\n"
                << ended.output;
        } else {
            ExpectCleanExit(ended);
            // The time played and the end in one notice; Continue's try of the end untold.
            const std::string log = ReadAll(ended.log);
            EXPECT_NE(log.find("2 refused saves are told together"), std::string::npos) << log;
            EXPECT_NE(log.find("not told again"), std::string::npos) << log;
            EXPECT_NE(log.find("The program quits unsaved"), std::string::npos) << log;
        }
        const bool stored = StoredEnd(scratch.Path()) == "finished 1, saved game 0";
        options.script =
            stored ? "tools/play_crash_resume_porch.txt" : "tests/game/flow/play_end_again.txt";
        options.storage_fault.clear();
        ExpectCleanExit(Play(scratch.Path(), options));
        if (!stored) {
            EXPECT_EQ(StoredEnd(scratch.Path()), "finished 1, saved game 0");
        }
        EXPECT_EQ(StoredScores(scratch.Path()), "score rows 1, left beside 0")
            << (stored ? "the end was stored" : "the story ended again");
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, CrashPlayAt, testing::ValuesIn(kKillPoints),
                         [](const testing::TestParamInfo<kill_point>& info) {
                             return "Write" + std::to_string(info.param.write);
                         });

}  // namespace
