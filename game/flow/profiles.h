// The players' profiles. Several players share one installation; each is a user of the
// preferences database, a numbered record of key/value pairs one of which is the player's
// "name". The profiles keep the index of the current player, read and write the current
// player's values for the rest of the game (options, scores, progress, saved games), and
// add, rename, delete and select players for the profile window.
//
// One profiles object serves the process: the game installs its own after `init`. Until then
// (and in tests of other parts) a profiles object without a database stands in; it keeps the
// current player's values in memory only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/prefs/pending_write.h"
#include "core/script/lua_bindable.h"
#include "core/text/string.h"

namespace KS50 {
class TPrefsDB;
class TScript;
}  // namespace KS50

class profiles : public KS50::TLuaBindable {
public:
    static constexpr const char* kCurrentUserKey = "curuser";
    static constexpr const char* kNameKey = "name";
    static constexpr int kNoUser = -1;
    // The longest name a player may be given, in characters: the name field's length.
    static constexpr int kMaxNameLength = 20;

    // What a name would be for a player: fine, or why it cannot be given.
    enum class name_verdict { ok, empty, too_long, taken, unchanged };

    using user_callback = std::function<void(const KS50::TString& name)>;
    using rename_callback =
        std::function<void(const KS50::TString& old_name, const KS50::TString& new_name)>;

    profiles();
    virtual ~profiles();
    profiles(const profiles&) = delete;
    profiles& operator=(const profiles&) = delete;

    // The process-wide profiles: the installed ones, else the in-memory stand-in.
    static profiles& get();
    // Makes these the process-wide profiles (null: the stand-in again). The owner uninstalls
    // them before they die.
    static void install(profiles* current);

    // Opens the database (the flag goes to its constructor), reads the current player from
    // "curuser" and registers the script's globals (when a script is given). A first start
    // whose making of the database the disk refused (a write of it failed) waits to be told
    // as a refused save is: its Try again makes the database, and a refusal of that waits
    // anew. A database that can only be read, or that could not be opened at all, and a
    // refused making given up (the notice's Play on) leave the run unsaved: the players live
    // in memory until the game ends, so that a player can still be made and play, and nothing
    // of the run is stored (the log says so once).
    //
    // Every other write the disk refuses stays in the database as written: the game reads it
    // back, and each later commit carries it until one stores it, whether the player answered
    // its notice with Try again (a commit at once) or Play on (the next commit). Only a new
    // player (below) and a game save (pers_io) take back what their refused commit held.
    virtual void init(int flag, KS50::TScript* script);
    // Whether the refused making of the database waits to be told or answered: until then the
    // closed database is not yet a run left unsaved.
    bool making_waits() const { return making_waits_; }
    // Whether nothing of this run reaches the players' file (see `init`): the player was told
    // so once, and a write refused elsewhere in the data folder is no news.
    bool run_unsaved() const;
    // -1 <= index < count: makes the player current, and the choice is stored in the commit of
    // `leave_user` when that commits, else in its own. Refused, the choice still stands in the
    // game and the refusal waits to be told (once, with a refusal of the leaving player's save
    // told already); every later commit carries the choice until one stores it. True. Any
    // other index changes nothing and the answer is false.
    virtual bool select_user(int index);
    // The new player gets the next index, its name and its first values, and becomes current,
    // all in one commit with the leaving player's save. Refused, nothing of it is kept: the
    // players and the current player stay as they were, the refusal waits to be told, and its
    // Try again adds the player again. False then. Its notice given up (Play on), the run goes
    // on unsaved (see `init`) with the new player made there, current: the player plays as
    // themselves, and no other player's stored values are touched. What waited unstored
    // before, played on as kept, is the earlier players': it is still stored once the disk
    // takes it (`keep_in_memory`).
    virtual bool add_user(const KS50::TString& name);
    // Nothing at all for an index that names no player. Otherwise the player goes and the
    // previous player (or the last, when the first went) becomes current, the delete and the
    // "curuser" of the player chosen in one commit; with nobody left, nobody is current and
    // "curuser" says so. Only once that is stored does the delete callback remove the
    // player's files. Refused, the delete stands in the game and rides the later commits, the
    // files waiting for the one that stores it, and the refusal waits to be told. False when
    // nobody was deleted.
    virtual bool delete_user(int index);
    // The name is tidied first (`tidy_name`). A name that `check_name` refuses is logged and
    // nothing changes; the player's own name again changes nothing either (no callback), so a
    // rename never moves a player's files onto themselves or onto another player's. The name
    // is committed first and only then do the files follow it (the rename callback): refused,
    // the new name stands in the game and rides the later commits, the files staying where
    // they are until one stores it, and the refusal waits to be told. True once renamed.
    virtual bool rename_user(int index, const KS50::TString& name);

    void set_on_new_user(user_callback callback) { on_new_user_ = std::move(callback); }
    void set_on_delete_user(user_callback callback) { on_delete_user_ = std::move(callback); }
    void set_on_rename_user(rename_callback callback) { on_rename_user_ = std::move(callback); }

    // Players and the current player's values, on the process-wide profiles. A player who
    // does not exist reads as the defaults and keeps nothing written. Writes reach the disk
    // at once unless `commit` is false; then they wait in the database's open transaction
    // for the next commit. A write the disk refuses reads as written, waits to be told, and
    // rides every later commit until one stores it.
    static int num_users();
    static KS50::TString user_name(int index);
    static KS50::TString current_user_name();
    static int current_user();
    // Whether any player's name equals the text exactly.
    static bool is_name_in_use(const KS50::TString& name);
    // The name without the spaces around it: what a player is called.
    static KS50::TString tidy_name(const KS50::TString& name);
    // Whether the tidied name may become the name of player `index` (kNoUser: a new player).
    // Two names are the same player's when they are equal, tidied, without regard to case:
    // a name another player has is `taken`; player `index`'s own name, exactly, is
    // `unchanged` (its own name in other letters' case is `ok`).
    static name_verdict check_name(const KS50::TString& name, int index = kNoUser);

    static int get_user_int(const KS50::TString& key, int fallback);
    static KS50::TString get_user_str(const KS50::TString& key, const KS50::TString& fallback);
    // -1 when there is no such player or value; 0 when the value was copied into the buffer;
    // otherwise (no buffer, or one too small) the value's length.
    static int get_user_bytes(const KS50::TString& key, void* buffer, int length);
    static void set_user_int(const KS50::TString& key, int value, bool commit = true);
    static void set_user_str(const KS50::TString& key, const KS50::TString& value,
                             bool commit = true);
    // Nothing for null bytes.
    static void set_user_bytes(const KS50::TString& key, const void* bytes, int length,
                               bool commit = true);
    // The value waits in memory (reads see it) for the commit of the next game save, which
    // stores it with the game: a count of the player's uses kept apart from the game would run
    // ahead of the game a restart resumes. A direct write of the key drops it.
    static void set_user_int_with_game(const KS50::TString& key, int value);
    static void set_user_str_with_game(const KS50::TString& key, const KS50::TString& value);
    // The values waiting for the game save, into the database's open transaction: the save's
    // commit stores them (and then they wait no more); a rollback leaves them waiting.
    static void put_with_game();
    // The current player's values waiting for the game save are forgotten: the session they
    // were counted in ends unsaved, and the game a restart resumes never had them.
    static void drop_with_game();
    // Runs `work` with player `index` standing in for the current one, so that what it reads
    // and writes is that player's. False, and nothing run, when the index names no player.
    static bool as_user(int index, const std::function<void()>& work);
    // The index of the player called exactly `name`, or kNoUser.
    static int user_index(const KS50::TString& name);
    // Writes what waits in the database's transaction, the current player's choice with it
    // while that is not yet stored; false when the disk refused it (it then waits on, read as
    // written, for the next commit). Stored, what waited on it follows (a player's files, the
    // file writes given up). Nothing written since the disk last refused what waits (that was
    // told) is not committed again, and answers true, unless `again` (a Try again) asks. In a
    // run left unsaved, false while what waited before it is still refused (see `init`).
    static bool commit(bool again = false);
    // A mark of what waits unstored, and the writes since it taken back (a refused game save):
    // what waited before the mark waits on.
    static int write_mark();
    static void drop_since(int mark);
    // The same writes handed to the caller, and made to wait again (a refused game save the
    // player played on from, which the next commit carries).
    static KS50::TPendingWrites take_since(int mark);
    static void put_back(KS50::TPendingWrites writes);
    // Whether writes wait for a commit to store them (refused, and not stored since), those
    // that waited before a run went unsaved among them.
    static bool unstored();
    // Commits what waits (see `commit`); refused, logs it as `what` and lets the refusal wait
    // to be told, its Try again committing again. What was written waits on either way.
    static bool commit_or_tell(const char* what, bool again = false);
    // What every write of a player's own values goes through: `put` writes them into the
    // database's open transaction for the current player, and they are committed at once.
    // Refused, they are logged as `what` (with the player's name) and the refusal waits to be
    // told; they wait, read as written, for the next commit. False when refused.
    static bool store_for_user(const KS50::TString& what, const std::function<void()>& put);
    // Why the database last refused a write or a commit (empty when it did not).
    static KS50::TString storage_error();
    // The stand-in's values are forgotten (tests of other parts).
    static void clear();

    // The database, or null for the in-memory stand-in (start-up tells the player what
    // opening it found).
    KS50::TPrefsDB* database() const { return database_.get(); }

protected:
    // Within a valid `select_user`, while the player who leaves is still current and the new
    // "curuser" waits uncommitted in the database's transaction: what belongs to the leaving
    // player is saved here, and a commit made here stores the change of player with it, so
    // a crash leaves either player current with whole values. A save refused here (rolled
    // back) still lets the change be stored after.
    virtual void leave_user() {}
    // Once a player has become current (chosen, added, or chosen by a delete): what follows
    // the player (the game variables, the score's name) follows.
    virtual void enter_user() {}
    // A new player's first values besides the name, written for `index` into the open
    // transaction with `write_new`: the add's commit stores them with the player.
    virtual void new_user_values(int /*index*/) {}
    void write_new(int index, const KS50::TString& key, int value);
    // Runs `work` once nothing written waits unstored: at once, or after the commit that
    // stores it (never, in a run that goes on unsaved before).
    void when_stored(std::function<void()> work);
    KS50::TScript* script() const { return script_; }
    // Sets the named globals of the script to nil (a destructor's last word to the script).
    static void clear_globals(KS50::TScript* script, const char* const* names, int count);

private:
    // One value of the current player as written: text, or bytes.
    struct stored_value {
        KS50::TString key;
        std::string bytes;
        bool text = true;
    };

    // The refused making of the database, told; its Try again runs `make_again`, its Play on
    // leaves the run unsaved.
    void making_refused();
    static void make_again();
    // A refusal's Play on for these profiles, while they live.
    std::function<void()> given_up(std::function<void()> work);
    // The refused new player's notice given up: unless the player was stored meanwhile, the
    // run goes on unsaved with that player, current.
    void new_player_given_up(const KS50::TString& name);
    // The players from here on in memory only, logged with why; no file of the run is written
    // or removed from here on either. What waited unstored before, written while the run was
    // saved and played on as kept, is not the run's: the players' file still takes it, at a
    // later commit of the run (the quit's among them) once the disk has room, and what
    // follows it (a player's files, a score row, a file's write given up) follows it then.
    void keep_in_memory(const char* why);
    // The writes that waited before the run went unsaved are stored: what follows them runs,
    // its files written.
    void file_writes_stored();
    // The files held by `keep_in_memory` free again (a new run of these profiles, their end).
    void release_files();
    bool has_current_user() const;
    // The values of the current player into the open transaction, committed when asked (a
    // refusal told, with a Try again that writes them again for the player of that name).
    void write_values(const std::vector<stored_value>& values, bool commit);
    void put_values(const std::vector<stored_value>& values);
    // `again`: a Try again, which commits what waits even when nothing changed since its
    // refusal.
    bool commit_now(bool again = false);
    void rolled_back();
    // Logs a refused commit as `what`; told (unless it was already), the refusal waits for the
    // player, whose Try again commits again. What it held waits on.
    void refuse(const KS50::TString& what, bool tell = true);
    // The name and the new player's values, and the choice of it, into the open transaction.
    void put_new_user(int index, const KS50::TString& name);
    int user_int(const KS50::TString& key, int fallback) const;
    KS50::TString user_str(const KS50::TString& key, const KS50::TString& fallback) const;
    int user_bytes(const KS50::TString& key, void* buffer, int length) const;
    void write_bytes(const KS50::TString& key, const void* bytes, int length, bool commit);
    void write_str(const KS50::TString& key, const KS50::TString& value, bool commit);

    // What the script's globals call.
    int lua_num_users() { return num_users(); }
    bool lua_is_name_in_use(KS50::TString name) { return is_name_in_use(name); }
    void lua_set_user_int(KS50::TString key, int value) { set_user_int(key, value); }
    int lua_get_user_int(KS50::TString key, int fallback) { return get_user_int(key, fallback); }
    void lua_set_user_str(KS50::TString key, KS50::TString value) { set_user_str(key, value); }
    KS50::TString lua_get_user_str(KS50::TString key, KS50::TString fallback) {
        return get_user_str(key, fallback);
    }

    std::unique_ptr<KS50::TPrefsDB> database_;
    // The refused making waits for the player's answer.
    bool making_waits_ = false;
    // These profiles hold the process's stored files (a run left unsaved).
    bool holds_files_ = false;
    // What follows the commit that stores the writes waiting (a player's files).
    std::vector<std::function<void()>> when_stored_;
    // In a run left unsaved, what follows the commit of the writes that waited unstored
    // before it, which the players' file still takes (`keep_in_memory`).
    std::vector<std::function<void()>> file_follow_;
    // Lives as long as these profiles: what outlives them (a notice's closure) looks here
    // before it speaks to them.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    int current_user_ = kNoUser;
    // The player chosen current (`as_user` leaves it alone), and the one "curuser" stores.
    int chosen_ = kNoUser;
    // Values waiting for the game save, by player index then key; whether the open
    // transaction holds them.
    std::map<int, std::map<KS50::TString, KS50::TString>> with_game_;
    bool with_game_put_ = false;
    // The database's flag: without auto-commit only an explicit commit writes.
    bool auto_commit_ = true;
    KS50::TScript* script_ = nullptr;
    user_callback on_new_user_;
    user_callback on_delete_user_;
    rename_callback on_rename_user_;
    // The stand-in's values of its one player (bytes as stored).
    std::map<KS50::TString, std::string> memory_;
};
