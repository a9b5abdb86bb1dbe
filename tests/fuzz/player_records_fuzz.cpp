// The players' records as the preferences database may hold them after an edit or a damaged
// run: any players, names (empty, long, alike but for case, with spaces round them, the same
// twice), a current player out of range, options and progress counts of any text, saved-game
// flags, key lists naming other players' values, and stored game variables of any bytes.
// The game then starts as it does (the profiles opened, the options read and applied, the game
// variables loaded for the current player), adds the session's play time, saves the game
// variables, forgets the saved game, and switches players; the first byte's bits choose a
// session's length of play, and whether a player is renamed and deleted and one added.
//
// Whatever the input: the current player is nobody or a player; the option levels lie in 0..1;
// forgetting the saved game leaves the player's other values (the name) alone.
//
// An input after its first byte is a list of records: a player byte (0 to 3, anything else the
// database's globals), a key byte (one of the keys the game reads, or for 0xFF a key of the
// bytes that follow, up to the next zero), a length byte and the value's bytes.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/file_index.h"
#include "core/prefs/prefs_db.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "game/flow/game_options.h"
#include "game/flow/game_profiles.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io.h"
#include "game/model/game_log.h"
#include "tests/fuzz/game_fuzz_support.h"

namespace {

using KS50::TString;

const char* const kKeys[] = {
    "name",
    "curuser",
    "fullscreen",
    "sfxlevel",
    "voicelevel",
    "musiclevel",
    "mute",
    "custom_cursor",
    "preserve_aspect",
    "time_played",
    "finished",
    "tutorial_on",
    "playthrough_on",
    "diff_hard",
    "diary_enabled",
    "puzzle_skips",
    "help_tips",
    "somnar_pieces",
    "vars_saved_data",
    "vars_pers_io_data_saved",
    "vars_globals",
    "vars_pers_saved_game",
    "game_saved_data",
    "game_pers_io_data_saved",
    "game_spec",
};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

// The session's play time the score system reports.
class play_clock : public profile_score_hook {
public:
    void set_player(const TString&) override {}
    unsigned play_clock_ms() override { return ms; }
    unsigned ms = 0;
};

[[noreturn]] void Fail(const char* what, long long value) {
    std::fprintf(stderr, "%s: %lld\n", what, value);
    std::abort();
}

void CheckCurrent() {
    const int current = profiles::current_user();
    if (current < profiles::kNoUser || current >= profiles::num_users()) {
        Fail("the current player is no player", current);
    }
}

void CheckLevels() {
    const game_options& options = game_options::get();
    for (float level : {options.sfx_level, options.voice_level, options.music_level}) {
        if (!(level >= 0 && level <= 1)) {
            Fail("an option level lies outside 0..1 (per mille)", (long long)(level * 1000));
        }
    }
}

// The records of the input written into a fresh database.
void WriteRecords(const uint8_t* at, const uint8_t* end) {
    KS50::TPrefsDB db(false);
    while (end - at >= 3) {
        const int user = at[0] < 4 ? at[0] : KS50::TPrefsDB::kGlobals;
        TString key;
        if (at[1] == 0xFF) {
            at += 2;
            const uint8_t* zero = at;
            while (zero < end && *zero != 0) {
                ++zero;
            }
            key = TString(reinterpret_cast<const char*>(at), int(zero - at));
            at = zero < end ? zero + 1 : end;
        } else {
            key = kKeys[at[1] % Count(kKeys)];
            at += 2;
        }
        if (at >= end) {
            break;
        }
        const size_t wanted = *at++;
        const size_t length = std::min<size_t>(wanted, size_t(end - at));
        db.SetBinary(key, at, int(length), user, false);
        at += length;
    }
    db.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KS50::TScript* script = [] {
        ks50_fuzz::QuietGameLog();
        KS50::TFileSystemRoots roots;
        roots.working = ks50_fuzz::ScratchFolder().c_str();
        roots.user = (ks50_fuzz::ScratchFolder() + "/players").c_str();
        roots.assets = KS50_FUZZ_ASSETS;
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(KS50_FUZZ_ASSETS, "");
        KS50::TSettings::Set("encryptionkey", "UXVlbm5hcnlLZXkx");
        return new KS50::TScript();
    }();
    const std::string folder = ks50_fuzz::ScratchFolder() + "/players";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    WriteRecords(input.data, input.data + input.size);

    game_vars& vars = game_vars::get();
    vars.init(script);
    game_profiles_startup(script);
    game_profiles* players = game_profiles_get();
    play_clock clock;
    clock.ms = 3600u * 1000u * (input.choice % 8);
    players->set_score_hook(&clock);
    CheckCurrent();
    CheckLevels();
    vars.select_user();

    players->add_time_played();
    vars.save();
    // Forgetting the saved game touches the set's own texts only, whatever its list names.
    const TString name = profiles::current_user_name();
    for (const char* set : {"game", "vars"}) {
        pers_io_prefs io;
        io.set_user(set);
        io.has_saved_data();
        io.read(TString(set) + "_spec");
        io.clear();
    }
    if (profiles::current_user_name() != name) {
        Fail("forgetting a saved game changed the player's name", name.ByteLength());
    }

    // A few switches, then (by the choice's bits, to keep a run short) a rename, a deletion
    // and a new player.
    const int count = profiles::num_users();
    for (int i : {profiles::kNoUser, count > 0 ? input.choice % count : 0, count}) {
        players->select_user(i);
        CheckCurrent();
        game_options::get().reload(script);
        CheckLevels();
        (void)profiles::check_name(profiles::user_name(i), i);
    }
    if (count > 0 && (input.choice & 8) != 0) {
        players->rename_user(input.choice % count, profiles::user_name((input.choice + 1) % count));
        players->delete_user(input.choice % count);
        CheckCurrent();
    }
    if ((input.choice & 16) != 0) {
        players->add_user(" Fuzz ");
        CheckCurrent();
    }
    vars.shutdown();
    game_profiles_shutdown();
    // The run's garbage goes within the run: a run that ends with more blocks than it began
    // with makes the fuzzer look for leaks, which costs far more than the run.
    lua_gc(script->GetState(), LUA_GCCOLLECT, 0);
    return 0;
}

// A run makes and frees many blocks (scripts, the database's pages): filling each new block
// with a pattern would take more of it than the readers do.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0";
}
