// What the player is told when the players' file or a save goes wrong, in whole runs of the
// game on its shipped assets, headless: a damaged players' file is set aside and a notice at
// start says where it went and how many players came back; a data folder that can only be
// read keeps its players and says at start that nothing will be saved; a save the disk refuses
// opens a notice with the storage's reason, whose "Try again" stores the game once there is
// room and whose "Quit unsaved" quits with nothing of it stored. The windows are the shipped
// ones; the test reads their texts and presses their buttons as the player would.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/settings/settings.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/text/markup.h"
#include "core/text/text_graphic.h"
#include "core/text/text_layout.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/game_options.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_game.h"
#include "platform/frame_capture.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "platform/renderer_impl.h"
#include "port/input/event_pump.h"
#include "tests/platform/wiring/run_fixture.h"
#include "tests/port/support/temp_folder.h"
#include "tests/game/support/game_run.h"
#include "tests/game/support/window_press.h"

namespace {

namespace fs = std::filesystem;

void Quit() {
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(0);
    }
}

KS50::TWindow* Find(const char* name) {
    return game_test::FindUnderRoot(name);
}
using game_test::Press;

std::string Label(KS50::TWindow* parent, const char* name) {
    KS50::TWindow* child = parent != nullptr ? parent->FindChild(name, -1) : nullptr;
    auto* text = dynamic_cast<KS50::TText*>(child);
    return text != nullptr ? text->GetText().CStr() : std::string();
}

// The text with the line breaks a notice put into it taken out again.
std::string Unbroken(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// A notice as the player saw it.
struct notice {
    bool shown = false;
    std::string title;
    std::string body;
    // The body as laid out, line by line (its characters below 128; others as "?").
    std::vector<std::string> body_lines;
    std::vector<std::string> buttons;
};

std::vector<std::string> LaidOut(KS50::TWindow* parent, const char* name) {
    std::vector<std::string> lines;
    auto* text =
        dynamic_cast<KS50::TText*>(parent != nullptr ? parent->FindChild(name, -1) : nullptr);
    const KS50::TTextGraphic* graphic = text != nullptr ? text->GetGraphic() : nullptr;
    if (graphic == nullptr) {
        return lines;
    }
    const KS50::TTextChars& chars = graphic->GetChars();
    for (const auto& line : graphic->GetLines()) {
        std::string shown;
        if (!line->runs.empty()) {
            const int first = std::max(line->runs.front().first, 0);
            const int last = std::min(line->runs.back().last, int(chars.size()) - 1);
            for (int i = first; i <= last; ++i) {
                shown += chars[size_t(i)] < 128 ? char(chars[size_t(i)]) : '?';
            }
        }
        lines.push_back(shown);
    }
    return lines;
}

notice Read(KS50::TWindow* window) {
    notice seen;
    seen.shown = true;
    seen.title = Label(window, "requester_title");
    seen.body = Label(window, "notice_body");
    seen.body_lines = LaidOut(window, "notice_body");
    for (const char* button : {"button1", "button2"}) {
        KS50::TWindow* child = window->FindChild(button, -1);
        if (child != nullptr) {
            seen.buttons.push_back(Label(child, "label"));
        }
    }
    return seen;
}

// What a run saw; the frame callbacks fill it (the framework calls plain functions).
struct run_seen {
    notice told;
    bool answered = false;
    bool menu_after = false;
    std::vector<std::string> players;  // their names, as the players' window lists them
    std::string reason;
    int frames = 0;
    // The failed save's run: which button it presses, and how far it got.
    const char* press = "button1";
    bool played = false;
    bool closed = false;
    std::string scene;
    // What the screen shows beside the notice's box, in the scene played and behind the
    // notice (-1: not read).
    std::vector<int> scene_pixels;
    std::vector<int> notice_pixels;
    // The pointer over the notice: the game's pointer id and whether the system's shows.
    int pointer_id = -1;
    bool system_pointer = false;
};

run_seen& Seen() {
    static run_seen seen;
    return seen;
}

// The frames a run may draw before what it waits for shows; past them it ends, and its test
// fails.
constexpr int kFramesToTell = 600;

// Start-up's notice: read it, answer it (its only button), and stop once the menu is back. A
// second notice, or no menu within the frames allowed, ends the run without the menu.
void DrawAndAnswerTheNotice() {
    game_draw();
    run_seen& seen = Seen();
    ++seen.frames;
    KS50::TWindow* window = Find("notice_window");
    if ((window != nullptr && seen.answered) || seen.frames > kFramesToTell) {
        Quit();
        return;
    }
    if (window != nullptr) {
        seen.told = Read(window);
        for (int i = 0; i < profiles::num_users(); ++i) {
            seen.players.push_back(profiles::user_name(i).CStr());
        }
        seen.answered = Press(window, "button1");
        return;
    }
    if (seen.answered && window == nullptr && Find("menu_window") != nullptr) {
        seen.menu_after = true;
        Quit();
    }
    // Nothing to tell: the menu shows without a notice, and the run ends after a few frames.
    if (!seen.answered && seen.frames > 4 && Find("menu_window") != nullptr) {
        Quit();
    }
}

// The game window's board once a scene runs and nothing loads or saves; null before.
game_board* PlayingBoard() {
    win_game* game = game_test::GameWindow();
    game_board* board = game != nullptr ? game->board_get() : nullptr;
    if (board == nullptr || board->pers.busy() || board->current_scene_name().IsEmpty()) {
        return nullptr;
    }
    return board;
}

// Points of the 1024 x 768 screen beside the notice's centred box and clear of the game's
// buttons.
constexpr int kBesideNotice[][2] = {{60, 300}, {140, 600}, {960, 400}, {512, 120}};

// The frame just drawn at those points, as 0xRRGGBB (-1 where it could not be read).
std::vector<int> ReadBesideNotice() {
    std::vector<int> seen;
    KS50::TGfxRendererImpl* renderer = KS50::TGfxRendererImpl::Get();
    port::gfx::Device* device = renderer != nullptr ? renderer->GetDevice() : nullptr;
    KS50::TBackBufferReader reader;
    const bool read = device != nullptr && reader.Read(*device, 1024, 768);
    for (const auto& point : kBesideNotice) {
        uint32_t xrgb = 0;
        seen.push_back(read && reader.Pixel(point[0], point[1], &xrgb) ? int(xrgb & 0xffffff) : -1);
    }
    return seen;
}

// Whether `behind` (0xRRGGBB) is the scene's pixel `scene`, darkened by a black veil of at
// most the dialogs' 70 per cent: each channel keeps the same share of the scene's.
bool SceneBehind(int scene, int behind) {
    if (scene < 0 || behind < 0) {
        return false;
    }
    const int lit_red = (scene >> 16) & 0xff;
    const double kept = lit_red > 0 ? ((behind >> 16) & 0xff) / double(lit_red) : 0;
    if (kept < 0.25 || kept > 1.03) {
        return false;
    }
    for (const int shift : {8, 0}) {
        const int lit = (scene >> shift) & 0xff;
        const int seen = (behind >> shift) & 0xff;
        if (std::abs(seen - kept * lit) > 6) {
            return false;
        }
    }
    return true;
}

// The game played from the menu as a player plays it: Play; once a scene runs and nothing is
// being saved, the disk fills and the desktop closes the program. The notice of the failed
// save is read and answered with the run's button, with room on the disk again.
// The frames that the failed save may take before its notice shows are counted (the save
// moves on by frames, not by time); past them the run ends, and the test fails.

void DrawPlayAndCloseOnAFullDisk() {
    game_draw();
    run_seen& seen = Seen();
    if (KS50::TWindow* window = Find("notice_window")) {
        if (!seen.answered) {
            seen.told = Read(window);
            seen.notice_pixels = ReadBesideNotice();
            seen.pointer_id = cursor_manager::get().current();
            KS50::TPlatform* platform = KS50::TPlatform::Get();
            seen.system_pointer = platform != nullptr && platform->GetPlatformData()->cursorVisible;
            win_game* game = game_test::GameWindow();
            if (game != nullptr && game->board_get() != nullptr) {
                seen.reason = game->board_get()->pers.failure_reason().CStr();
            }
            KS50::SetStorageFault("full:1000000000");
            seen.answered = Press(window, seen.press);
        }
        return;
    }
    if (seen.closed) {
        if (!seen.answered && ++seen.frames > kFramesToTell) {
            KS50::SetStorageFault("full:1000000000");
            Quit();
        }
        return;
    }
    if (game_test::GameWindow() == nullptr) {
        KS50::TWindow* menu = Find("menu_window");
        if (menu != nullptr && !seen.played) {
            seen.played = Press(menu, "main_menu_play");
        }
        return;
    }
    // The scene is closed once it is drawn with the curtain gone from it.
    game_board* board = PlayingBoard();
    if (board == nullptr || board->pers_status != pers_manager::kIdle ||
        board->transition_curtain.is_visible()) {
        return;
    }
    seen.scene = board->current_scene_name().CStr();
    seen.scene_pixels = ReadBesideNotice();
    seen.closed = true;
    KS50::SetStorageFault("full:1");
    quit_confirmation();
}

// In the menu the disk fills and the player's options are saved: the refusal is told as a
// refused game save is, and the notice is answered with the run's button, with room again.
void DrawSaveOptionsOnAFullDisk() {
    game_draw();
    run_seen& seen = Seen();
    if (KS50::TWindow* window = Find("notice_window")) {
        if (!seen.answered) {
            seen.told = Read(window);
            KS50::SetStorageFault("full:1000000000");
            seen.answered = Press(window, seen.press);
        }
        return;
    }
    if (seen.answered) {
        Quit();
        return;
    }
    if (seen.closed) {
        if (++seen.frames > kFramesToTell) {
            KS50::SetStorageFault("full:1000000000");
            Quit();
        }
        return;
    }
    if (Find("menu_window") != nullptr) {
        seen.closed = true;
        game_options& options = game_options::get();
        options.mute = !options.mute;
        KS50::SetStorageFault("full:1");
        options.save();
    }
}

// As above, answered Play on with the disk still full; then the menu's Quit: what waits is
// refused again, and the quit's notice is answered with the run's button, with room on the disk
// again for a Try again.
void DrawPlayOnOptionsThenQuitOnAFullDisk() {
    game_draw();
    run_seen& seen = Seen();
    if (KS50::TWindow* window = Find("notice_window")) {
        if (!seen.answered) {
            seen.answered = Press(window, "button2");
        } else if (!seen.menu_after) {
            seen.told = Read(window);
            if (std::string(seen.press) == "button1") {
                KS50::SetStorageFault("full:1000000000");
            }
            seen.menu_after = Press(window, seen.press);
        }
        return;
    }
    if (seen.answered) {
        if (seen.closed && ++seen.frames > kFramesToTell) {
            KS50::SetStorageFault("full:1000000000");
            Quit();  // the quit's notice never came, or its answer did nothing
            return;
        }
        if (!seen.closed) {
            seen.closed = true;
            quit_confirmation();
        }
        return;
    }
    if (Find("menu_window") != nullptr && !seen.played) {
        seen.played = true;
        game_options& options = game_options::get();
        options.mute = !options.mute;
        KS50::SetStorageFault("full:1");
        options.save();
    }
}

// The frames a close over a notice is given to end the program, as a close with nothing to ask
// would: the notice must still be up after them.
constexpr int kFramesAfterClose = 10;

// A close over the refusal's notice: the answers the run gives, and what it saw.
struct close_over_refusal {
    // To the refusal's notice, the disk still full, and then to the quit's, with room again.
    const char* refusal_answer = "button2";
    const char* quit_answer = "button1";
    int refusal = -1;  // the refusal's notice, by its serial
    int frames_after_close = -1;
    int shown = -1;  // the notice last seen, by its serial
    std::vector<notice> notices;
    int frames = 0;
    bool gave_up = false;
};

close_over_refusal& CloseOver() {
    static close_over_refusal run;
    return run;
}

// In the menu the disk fills and the options are saved; over the refusal's notice the desktop
// closes the program, the disk still full. The notice stays for its answer, and the quit's
// notice after it is answered with room again. Every notice shown is read.
void DrawCloseOverARefusalOnAFullDisk() {
    game_draw();
    close_over_refusal& run = CloseOver();
    if (++run.frames > kFramesToTell) {
        run.gave_up = true;
        KS50::SetStorageFault("full:1000000000");
        Quit();
        return;
    }
    KS50::TWindow* window = Find("notice_window");
    if (window == nullptr) {
        if (run.refusal < 0 && run.frames > 4 && Find("menu_window") != nullptr) {
            run.refusal = 0;
            game_options& options = game_options::get();
            options.mute = !options.mute;
            KS50::SetStorageFault("full:1");
            options.save();
        }
        return;
    }
    const bool first_look = window->GetSerial() != run.shown;
    run.shown = window->GetSerial();
    if (first_look) {
        run.notices.push_back(Read(window));
    }
    if (run.refusal <= 0) {
        run.refusal = window->GetSerial();
        run.frames_after_close = 0;
        port::EventPump::PostCloseRequest();
    } else if (window->GetSerial() == run.refusal) {
        if (++run.frames_after_close == kFramesAfterClose) {
            Press(window, run.refusal_answer);
        }
    } else if (first_look && run.notices.size() == 2) {
        KS50::SetStorageFault("full:1000000000");
        Press(window, run.quit_answer);
    }
}

int RunGame(void (*draw)()) {
    return game_test::RunGame({"--multiple", nullptr, draw});
}

// The players a first run makes, as the players' window makes them, and the data folder
// the program keeps them in.
struct first_run {
    std::vector<std::string> names;
    std::string folder;
};

first_run& First() {
    static first_run run;
    return run;
}

bool InitAndMakePlayers(const char* command_line) {
    const bool started = game_init(command_line);
    for (const std::string& name : First().names) {
        profiles::get().add_user(name.c_str());
    }
    First().folder = KS50::GetFileSystemRoots().user.CStr();
    return started;
}

// The data folder, or empty when the first run failed.
fs::path MakePlayers(std::vector<std::string> names) {
    First() = first_run{std::move(names), std::string()};
    const int code =
        game_test::RunGame({"--multiple options=quitafterframe=2", &InitAndMakePlayers, nullptr});
    return code == 0 ? fs::path(First().folder) : fs::path();
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page a table of the players' file starts on (it fits one page in a small file), or 0.
int RootPage(const fs::path& database, const char* table) {
    int page = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1,
                               &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                page = sqlite3_column_int(statement, 0);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return page;
}

struct stored_game {
    int saved = -1;
    std::string spec;
    int mute = -1;
};

// The current player's saved game as the program left it in its data folder.
stored_game ReadStoredGame(const fs::path& folder) {
    stored_game game;
    const KS50::TFileSystemRoots saved_roots = KS50::GetFileSystemRoots();
    KS50::TFileSystemRoots roots;
    roots.user = folder.c_str();
    KS50::SetFileSystemRoots(roots);
    {
        KS50::TPrefsDB database(true);
        const int current =
            database.GetInt(profiles::kCurrentUserKey, -1, KS50::TPrefsDB::kGlobals);
        game.saved = database.GetInt("game_pers_saved_game", 0, current);
        game.mute = database.GetInt("mute", 0, current);
        const int length = database.GetBinary("game_spec", nullptr, 0, current);
        if (length > 0) {
            game.spec.resize(size_t(length));
            database.GetBinary("game_spec", game.spec.data(), length, current);
        }
    }
    KS50::SetFileSystemRoots(saved_roots);
    return game;
}

// The superuser runs as nobody for as long as this lives: its real and effective ids, while
// the saved ids stay the superuser's, so that it can take them back. It takes them back however
// its scope ends (a failed check returns early), or the tests after it would run as nobody and
// pass or fail for it. Anyone else is bound by permissions already: nothing changes.
class as_nobody {
public:
    as_nobody() {
        if (geteuid() != 0) {
            return;
        }
        group_ = setresgid(kNobody, kNobody, 0) == 0;
        user_ = group_ && setresuid(kNobody, kNobody, 0) == 0;
    }
    ~as_nobody() {
        // The user first: only the superuser may set the group back.
        const bool back =
            (!user_ || setresuid(0, 0, 0) == 0) && (!group_ || setresgid(0, 0, 0) == 0);
        if (!back) {
            // Every later test would run as nobody: better none runs.
            std::perror("as_nobody: the superuser could not be taken back");
            std::abort();
        }
    }
    as_nobody(const as_nobody&) = delete;
    as_nobody& operator=(const as_nobody&) = delete;

    // Whether the run is now bound by permissions: nobody, or not the superuser to begin with.
    bool Became() const { return user_ || geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool group_ = false;
    bool user_ = false;
};

// The program's data folder under a scratch folder of the test's own.
struct StorageNotice : wiring_test::FrameworkRun {
    void SetUp() override {
        FrameworkRun::SetUp();
        setenv("XDG_DATA_HOME", (fs::path(scratch.Path()) / "data").c_str(), 1);
        Seen() = run_seen();
    }
    void TearDown() override {
        FrameworkRun::TearDown();
        KS50::TSettings::Clear();
    }
    // Makes the players in a first run; the data folder is known from then on.
    bool Make(std::vector<std::string> names) {
        folder = MakePlayers(std::move(names));
        return !folder.empty() && fs::exists(Database());
    }
    fs::path Folder() const { return folder; }
    fs::path Database() const { return folder / "prefsdb.dat"; }

    port_test::TempFolder scratch;
    fs::path folder;
};

TEST_F(StorageNotice, ADamagedPlayersFileIsSetAsideAndTheNoticeSaysWhereAndWhoCameBack) {
    ASSERT_TRUE(Make({"Ann", "Bob"}));
    // One page overwritten, as a failing disk leaves it: the table of the values every player
    // shares (the current player among them). The players' own pages are whole.
    const int page = RootPage(Database(), "globals");
    ASSERT_GT(page, 1);
    constexpr size_t kPage = 4096;
    std::string bytes = ReadBytes(Database());
    ASSERT_GE(bytes.size(), size_t(page) * kPage);
    bytes.replace(size_t(page - 1) * kPage, kPage, std::string(kPage, '\x55'));
    std::ofstream(Database(), std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_EQ(RunGame(&DrawAndAnswerTheNotice), 0);
    const run_seen& seen = Seen();
    EXPECT_EQ(seen.told.title, "The players' file was damaged");
    const fs::path kept = Folder() / "prefsdb.dat.damaged";
    std::string joined;
    for (const std::string& line : seen.told.body_lines) {
        joined += line + "|";
    }
    EXPECT_NE(Unbroken(seen.told.body).find(kept.string()), std::string::npos) << seen.told.body;
    // The path is longer than the box is wide: its lines end after a "/", never inside a
    // name.
    ASSERT_GT(seen.told.body_lines.size(), 2u) << joined;
    const std::string& path = kept.string();
    for (size_t i = 0; i + 1 < seen.told.body_lines.size(); ++i) {
        const std::string& line = seen.told.body_lines[i];
        const std::string& next = seen.told.body_lines[i + 1];
        const bool path_goes_on = !line.empty() && !next.empty() && next[0] != ' ' &&
                                  path.find(line.substr(line.rfind(' ') + 1) +
                                            next.substr(0, next.find(' '))) != std::string::npos;
        if (path_goes_on) {
            EXPECT_EQ(line.back(), '/') << joined;
        }
    }
    // Both players came back, and the notice says so.
    EXPECT_EQ(seen.players, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_NE(seen.told.body.find("Players read back from it: 2. Players that could not be "
                                  "read: 0."),
              std::string::npos)
        << seen.told.body;
    EXPECT_EQ(seen.told.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(seen.menu_after) << "the notice stayed, or the menu never came";
    EXPECT_TRUE(ReadBytes(kept) == bytes) << "the damaged file was not kept as it was";
    EXPECT_TRUE(fs::exists(Database())) << "no fresh players' file";
}

TEST_F(StorageNotice, AHealthyPlayersFileTellsNothing) {
    ASSERT_TRUE(Make({"Ann"}));
    EXPECT_EQ(RunGame(&DrawAndAnswerTheNotice), 0);
    EXPECT_FALSE(Seen().told.shown) << Seen().told.title << ": " << Seen().told.body;
    EXPECT_FALSE(fs::exists(Folder() / "prefsdb.dat.damaged"));
}

// Permissions do not bind the superuser: the game runs as nobody, its real and effective ids,
// while the saved ids stay the superuser's, so that the test takes them back (as_nobody). (A
// forked child would run the game in a copy of a process whose other threads may have held a
// lock at the fork, and could wait for it forever.)
TEST_F(StorageNotice, AReadOnlyDataFolderShowsItsPlayersAndSaysNothingWillBeSaved) {
    ASSERT_TRUE(Make({"Ann", "Bob"}));
    const std::string before = ReadBytes(Database());
    // Nobody must reach the folder to read it.
    for (fs::path at = Folder(); at != fs::path(scratch.Path()).parent_path();
         at = at.parent_path()) {
        ASSERT_EQ(chmod(at.c_str(), 0755), 0) << at;
    }
    for (const auto& entry : fs::directory_iterator(Folder())) {
        ASSERT_EQ(chmod(entry.path().c_str(), 0444), 0);
    }
    ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
    int code = -1;
    {
        const as_nobody nobody;
        ASSERT_TRUE(nobody.Became()) << "the superuser could not become nobody";
        code = RunGame(&DrawAndAnswerTheNotice);
    }
    chmod(Folder().c_str(), 0755);
    EXPECT_EQ(code, 0);
    const run_seen& seen = Seen();
    EXPECT_EQ(seen.told.title, "Progress cannot be saved");
    EXPECT_NE(Unbroken(seen.told.body).find(Folder().string()), std::string::npos)
        << seen.told.body;
    EXPECT_EQ(seen.players, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_TRUE(seen.menu_after) << "the notice stayed, or the menu never came back";
    EXPECT_EQ(ReadBytes(Database()), before) << "the players' file changed";
}

// A save the disk refuses tells the player why and offers two ways on: trying again stores
// the game once there is room, and only then does the program quit; giving up quits with
// nothing of the failed save stored. (That the last good save then stays as it was is the
// persistence manager's own test.) Nothing is saved before the close, so what is stored
// afterwards is the retry's.
struct FailedSave : StorageNotice {
    // Plays until a scene runs, closes on a full disk and answers the notice with `press`;
    // what the player's saved game holds afterwards.
    void PlayAndAnswer(const char* press, stored_game* after) {
        ASSERT_TRUE(Make({"Ann"}));
        Seen() = run_seen();
        Seen().press = press;
        // The fault hook is chosen when the players' file opens: armed, with room for now.
        KS50::SetStorageFault("full:1000000000");
        KS50::TSettings::Set("first_scene", "house");
        const int code = RunGame(&DrawPlayAndCloseOnAFullDisk);
        KS50::SetStorageFault("");
        EXPECT_EQ(code, 0);
        const run_seen& seen = Seen();
        ASSERT_TRUE(seen.closed) << "no scene was reached";
        ASSERT_TRUE(seen.told.shown) << "no notice within " << kFramesToTell << " frames";
        EXPECT_EQ(seen.told.title, "Progress not saved");
        ASSERT_FALSE(seen.reason.empty());
        EXPECT_NE(seen.told.body.find(seen.reason), std::string::npos)
            << seen.told.body << "\nwithout the reason: " << seen.reason;
        EXPECT_EQ(seen.told.buttons, (std::vector<std::string>{"Try again", "Quit unsaved"}));
        // The game window beneath hears nothing of the mouse while the notice is up: its
        // pointer would stay where the mouse left the scene. The system's shows instead.
        EXPECT_EQ(seen.pointer_id, cursor_manager::kNoPointer);
        EXPECT_TRUE(seen.system_pointer);
        // Behind the notice the game's scene stays as it was: the menu under the game window
        // does not show through beside the box.
        ASSERT_EQ(seen.notice_pixels.size(), seen.scene_pixels.size());
        for (size_t i = 0; i < seen.notice_pixels.size(); ++i) {
            EXPECT_TRUE(SceneBehind(seen.scene_pixels[i], seen.notice_pixels[i]))
                << "at " << kBesideNotice[i][0] << "," << kBesideNotice[i][1] << " the scene "
                << std::hex << seen.scene_pixels[i] << ", behind the notice "
                << seen.notice_pixels[i];
        }
        *after = ReadStoredGame(Folder());
    }
};

TEST_F(FailedSave, IsToldWithItsReasonAndStoredWhenTriedAgainWithRoom) {
    stored_game after;
    PlayAndAnswer("button1", &after);
    EXPECT_EQ(after.saved, 1);
    EXPECT_NE(after.spec.find(Seen().scene), std::string::npos) << after.spec;
}

TEST_F(FailedSave, GivenUpQuitsWithNothingOfItStored) {
    stored_game after;
    PlayAndAnswer("button2", &after);
    EXPECT_EQ(after.saved, 0);
    EXPECT_EQ(after.spec, "");
}

// A save outside the game's own (here the options, in the menu) refused by the disk is told
// as the game's is: "Try again" stores it once there is room; "Play on" goes on with it, and
// the next commit that goes through (here the one as the program ends) stores it. Each run
// switches mute over.
TEST_F(StorageNotice, ARefusedSaveOfTheOptionsIsToldAndStoredWhenTriedAgainOrPlayedOn) {
    ASSERT_TRUE(Make({"Ann"}));
    int mute = 0;
    for (const char* press : {"button2", "button1"}) {
        mute = 1 - mute;
        SCOPED_TRACE(press);
        Seen() = run_seen();
        Seen().press = press;
        KS50::SetStorageFault("full:1000000000");
        EXPECT_EQ(RunGame(&DrawSaveOptionsOnAFullDisk), 0);
        KS50::SetStorageFault("");
        ASSERT_TRUE(Seen().told.shown) << "no notice within " << kFramesToTell << " frames";
        EXPECT_EQ(Seen().told.title, "Progress not saved");
        EXPECT_EQ(Seen().told.buttons, (std::vector<std::string>{"Try again", "Play on"}));
        EXPECT_EQ(ReadStoredGame(Folder()).mute, mute);
    }
}

// Played on in the menu, what waits is the quit's to store: on a disk still full the quit tells
// it, "Try again" (with room again) stores it and quits, "Quit unsaved" quits with the store as
// last committed. Both end the program as a quit does.
TEST_F(StorageNotice, TheMenusQuitWithAPlayedOnSaveWaitingOnAFullDiskAsksTryAgainOrQuitUnsaved) {
    ASSERT_TRUE(Make({"Ann"}));
    const int stored_mute = ReadStoredGame(Folder()).mute;
    for (const char* press : {"button2", "button1"}) {
        SCOPED_TRACE(press);
        Seen() = run_seen();
        Seen().press = press;
        KS50::SetStorageFault("full:1000000000");
        EXPECT_EQ(RunGame(&DrawPlayOnOptionsThenQuitOnAFullDisk), 0);
        KS50::SetStorageFault("");
        ASSERT_TRUE(Seen().menu_after) << "the quit told nothing";
        EXPECT_EQ(Seen().told.buttons, (std::vector<std::string>{"Try again", "Quit unsaved"}));
        EXPECT_EQ(ReadStoredGame(Folder()).mute,
                  std::string(press) == "button1" ? 1 - stored_mute : stored_mute);
    }
}

// The desktop's close over the notice of a refused save, in the menu, the disk still full: the
// program does not end over it without a word, and what the notice keeps is not dropped. The
// notice stays for its answer: Play on, or Try again refused again; either way the quit then
// asks Try again or Quit unsaved, and nothing else is told. That answer, with room again,
// decides what is stored.
TEST_F(StorageNotice, TheDesktopsCloseOverARefusalsNoticeInTheMenuWaitsForItsAnswerThenAsks) {
    ASSERT_TRUE(Make({"Ann"}));
    int stored_mute = ReadStoredGame(Folder()).mute;
    const struct {
        const char* refusal_answer;
        const char* quit_answer;
    } cases[] = {{"button2", "button2"}, {"button2", "button1"}, {"button1", "button1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.refusal_answer) + ", then " + c.quit_answer);
        const bool try_again = c.quit_answer == std::string("button1");
        CloseOver() = close_over_refusal();
        CloseOver().refusal_answer = c.refusal_answer;
        CloseOver().quit_answer = c.quit_answer;
        KS50::SetStorageFault("full:1000000000");
        EXPECT_EQ(RunGame(&DrawCloseOverARefusalOnAFullDisk), 0);
        KS50::SetStorageFault("");
        refused_saves_clear();
        const close_over_refusal& run = CloseOver();
        EXPECT_FALSE(run.gave_up) << "the quit's answer did not end the program";
        EXPECT_EQ(run.frames_after_close, kFramesAfterClose)
            << "the close ended the program over the notice";
        ASSERT_EQ(run.notices.size(), 2u) << run.notices.back().body;
        EXPECT_EQ(run.notices[0].buttons, (std::vector<std::string>{"Try again", "Play on"}));
        EXPECT_EQ(run.notices[1].buttons, (std::vector<std::string>{"Try again", "Quit unsaved"}));
        stored_mute = try_again ? 1 - stored_mute : stored_mute;
        EXPECT_EQ(ReadStoredGame(Folder()).mute, stored_mute);
    }
}

// --- A first start's refusals ------------------------------------------------------------------
//
// A first start played as a player plays it: every notice is answered with the run's button as
// soon as it shows, and counted; then Play asks for a name, "Ann" is given and OK pressed. The
// run ends once the game screen is up, or (the game never coming) after the frames allowed.
struct first_start {
    const char* press = "button1";
    // Writes of the players' file to refuse from the press of OK on (0: none).
    int refuse_at_ok = 0;
    int notices = 0;
    notice first;
    int shown_serial = -1;
    bool played = false;
    bool named = false;
    // What the name requester said under its field while it stayed.
    std::string requester_said;
    bool game = false;
    int frames = 0;
    std::string folder;
};

first_start& FirstStart() {
    static first_start run;
    return run;
}

// The writes of the players' file the storage hook refuses, one by one, while any are left.
int& DatabaseWritesToRefuse() {
    static int left = 0;
    return left;
}

bool RefuseDatabaseWrites(long long /*n*/, const char* what) {
    int& left = DatabaseWritesToRefuse();
    if (left > 0 && std::string(what).rfind("prefsdb.dat", 0) == 0) {
        --left;
        return true;
    }
    return false;
}

void DrawFirstStart() {
    game_draw();
    first_start& run = FirstStart();
    run.folder = KS50::GetFileSystemRoots().user.CStr();
    if (++run.frames > kFramesToTell) {
        Quit();
        return;
    }
    if (KS50::TWindow* window = Find("notice_window")) {
        if (window->GetSerial() != run.shown_serial) {
            run.shown_serial = window->GetSerial();
            if (++run.notices == 1) {
                run.first = Read(window);
            }
            Press(window, run.press);
        }
        return;
    }
    if (game_test::GameWindow() != nullptr) {
        run.game = true;
        Quit();
        return;
    }
    if (KS50::TWindow* requester = Find("name_req_window")) {
        if (run.named) {
            run.requester_said = Label(requester, "requester_reason");
            return;
        }
        auto* field = dynamic_cast<KS50::TText*>(requester->FindChild("name_edit", -1));
        if (field != nullptr) {
            field->SetText("Ann");
            DatabaseWritesToRefuse() = run.refuse_at_ok;
            run.named = Press(requester, "button1");
            if (KS50::TWindow* stayed = Find("name_req_window")) {
                run.requester_said = Label(stayed, "requester_reason");
            }
        }
        return;
    }
    // The menu, once the start's notices are answered.
    KS50::TWindow* menu = Find("menu_window");
    if (menu == nullptr || run.frames < 4 || refused_save_waiting()) {
        return;
    }
    if (!run.played) {
        run.played = Press(menu, "main_menu_play");
    }
}

// The players stored in the data folder, and "/" and the current one.
std::string StoredPlayers(const fs::path& folder) {
    std::string players;
    const KS50::TFileSystemRoots saved_roots = KS50::GetFileSystemRoots();
    KS50::TFileSystemRoots roots;
    roots.user = folder.c_str();
    KS50::SetFileSystemRoots(roots);
    {
        KS50::TPrefsDB database(true);
        for (int i = 0; i < database.GetNumUsers(); ++i) {
            players += std::string(database.GetString(profiles::kNameKey, "", i).CStr()) + " ";
        }
        const int current =
            database.GetInt(profiles::kCurrentUserKey, -1, KS50::TPrefsDB::kGlobals);
        players += std::string("/ ") + database.GetString(profiles::kNameKey, "", current).CStr();
    }
    KS50::SetFileSystemRoots(saved_roots);
    return players;
}

struct FirstStartRefused : StorageNotice {
    // A first start over a data folder of its own, its players' file made at start unless the
    // disk refuses that, with its first `refused_making` writes of the file refused.
    void Run(first_start run, int refused_making, const std::string& name) {
        setenv("XDG_DATA_HOME", (fs::path(scratch.Path()) / name).c_str(), 1);
        FirstStart() = run;
        DatabaseWritesToRefuse() = refused_making;
        // Armed before the players' file opens: its file layer is chosen then.
        KS50::SetStorageFault("full:1000000000");
        KS50::SetStorageFaultChooser(&RefuseDatabaseWrites);
        EXPECT_EQ(RunGame(&DrawFirstStart), 0);
        KS50::SetStorageFaultChooser(nullptr);
        KS50::SetStorageFault("");
        refused_saves_clear();
    }
};

// The disk refuses a write while the first start makes the players' file. One notice tells it;
// its Try again makes the file, and the player then named is stored with the game started.
// Given up (Play on), the run goes on unsaved: Play and a name start the game all the same,
// the player made for this run only; nothing more is told, and no players' file is made.
TEST_F(FirstStartRefused, TheMakingOfThePlayersFileIsToldOnceAndTryAgainMakesIt) {
    for (const char* press : {"button1", "button2"}) {
        SCOPED_TRACE(press);
        const bool try_again = press == std::string("button1");
        first_start run;
        run.press = press;
        Run(run, 1, press);
        const first_start& seen = FirstStart();
        EXPECT_EQ(seen.notices, 1);
        EXPECT_EQ(seen.first.title, "Progress not saved");
        EXPECT_EQ(seen.first.buttons, (std::vector<std::string>{"Try again", "Play on"}));
        EXPECT_TRUE(seen.game) << "the game never started; the name requester said \""
                               << seen.requester_said << "\"";
        ASSERT_FALSE(seen.folder.empty());
        if (try_again) {
            EXPECT_EQ(StoredPlayers(seen.folder), "Ann / Ann");
        } else {
            EXPECT_FALSE(fs::exists(fs::path(seen.folder) / "prefsdb.dat"));
        }
    }
}

// The new player's commit refused once, and twice (its first Try again refused too): each
// refusal is one notice, the name requester stays saying so while the player is not stored,
// and closes after the Try again that stores it, the game starting as OK would have started
// it. The disk staying full, Play on makes that first player for this run only (nobody else
// could play): the requester closes and the game starts all the same, nothing more is told,
// and the players' file stays without players.
TEST_F(FirstStartRefused, TheNameRequesterClosesOnceTryAgainStoresThePlayer) {
    struct refused_case {
        const char* press;
        int refusals;
        int notices;
        const char* stored;
    };
    const refused_case cases[] = {
        {"button1", 1, 1, "Ann / Ann"},
        {"button1", 2, 2, "Ann / Ann"},
        {"button2", 1000000, 1, "/ "},
    };
    for (const refused_case& c : cases) {
        const std::string name = std::string(c.press) + "_" + std::to_string(c.refusals);
        SCOPED_TRACE(name);
        first_start run;
        run.press = c.press;
        run.refuse_at_ok = c.refusals;
        Run(run, 0, name);
        const first_start& seen = FirstStart();
        EXPECT_EQ(seen.notices, c.notices);
        EXPECT_EQ(seen.first.buttons, (std::vector<std::string>{"Try again", "Play on"}));
        EXPECT_EQ(seen.requester_said, "Progress not saved");
        EXPECT_TRUE(seen.game) << "the name requester stayed after the notice was answered";
        EXPECT_EQ(StoredPlayers(seen.folder), c.stored);
    }
}

}  // namespace
