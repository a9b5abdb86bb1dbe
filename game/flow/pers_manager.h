// The persistence manager: saves the game's progress into the current player's profile and
// restores it. It owns an ordered list of modules, each owning one piece of the saved game, a
// storage back-end, and the script's serialiser `save_tools.save_table`. A save or a load is a
// long operation that runs a little every frame: the owner calls `step` once per frame and
// does its normal work only while the answer is `kIdle`; when an operation ends the manager
// runs the task the caller gave it.
//
// A save writes nothing until its first module has finished: then everything it wrote and
// the saved-game flag reach the disk in one commit, before `step` answers kSaveDone. When the
// disk refuses that commit nothing of the save is kept (the last good save stands), its task
// does not run, and `step` answers kSaveFailed until the owner chooses: `retry_save` runs the
// save again, `abandon_save` forgets it and runs its task as if it had ended.
//
// One operation runs at a time. A save asked for while a load or another save runs waits for
// its end and then starts (the same task asked again while its save runs is that save).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/prefs/pending_write.h"

#include "core/text/string.h"

class pers_io;
class pers_manager;

namespace KS50 {
class TLuaFunction;
class TScript;
}  // namespace KS50

// What a finished operation runs; `owner` is the manager's owner, handed over when the
// operation starts.
class pers_task {
public:
    virtual ~pers_task() = default;
    virtual void run() = 0;

    void* owner = nullptr;
};

// The progress display of a load (the board's loading bar).
class pers_progress {
public:
    virtual ~pers_progress() = default;
    virtual void set_progress(float fraction) = 0;
    virtual void set_text(const KS50::TString& caption) = 0;
    virtual void set_visible(bool visible) = 0;
};

// One persistence module. `load` answers 0 when finished, 1 to be called again next frame and
// 2 to be called again next frame with the manager answering status 3; `save_step` answers 0
// when finished, 1 to be called again next frame. A module that dies leaves its manager's
// list, and a manager that dies lets go of its modules, whichever goes first.
class pers_mod {
public:
    pers_mod() = default;
    pers_mod(const pers_mod&) = delete;
    pers_mod& operator=(const pers_mod&) = delete;
    virtual ~pers_mod();
    virtual void reset() {}
    virtual void unload() {}
    virtual int load() { return 0; }
    virtual void prepare_save() {}
    virtual int save_step() { return 0; }

    pers_manager* manager = nullptr;
};

class pers_manager {
public:
    // Answers of `step`.
    static constexpr int kBusy = 0;
    static constexpr int kLoadDone = 1;
    static constexpr int kSaveDone = 2;
    static constexpr int kLoadWaiting = 3;
    static constexpr int kIdle = 4;
    static constexpr int kSaveFailed = 5;

    static constexpr const char* kUtilsScript = "misc/utils.lua";
    // Exists while a marked save runs: a program that stopped in one leaves it behind.
    static constexpr const char* kMarkerFile = "user:we_are_saving";
    static constexpr const char* kSavedGameKey = "pers_saved_game";

    pers_manager();
    // Unloads every module from the first; modules belong to their owners.
    ~pers_manager();
    pers_manager(const pers_manager&) = delete;
    pers_manager& operator=(const pers_manager&) = delete;

    // The save set's name ("game", "vars") and the Lua level table's name ("lv", or empty).
    // Makes the storage, runs "misc/utils.lua" in the script (the window manager's when none
    // is given) and keeps its serialiser.
    void init(const KS50::TString& set_name, const KS50::TString& level_table_name,
              KS50::TScript* game_script = nullptr);
    // The prefix of the current player's files.
    void set_user_dir();
    // Stores the manager into the module and appends it. Loading and resetting walk the list
    // from the first module, saving from the last.
    void add_module(pers_mod* module);
    // Takes the module out of the list (an owner whose module dies before the manager).
    void remove_module(pers_mod* module);

    // A disabled manager (after a game over) runs the task at once and stores nothing. A
    // marked save keeps the marker file while it runs. While another operation runs, the
    // save waits for its end.
    void start_save(pers_task* task, bool write_marker);
    int save_step();
    void start_load(pers_task* task, bool restart, bool resume);
    // One frame of the running load; see `pers_mod::load`.
    int load_step();
    // Once per frame: kBusy while an operation needs more frames, kLoadDone or kSaveDone in
    // the frame one ends (its task has run), kLoadWaiting while a module asks for it,
    // kSaveFailed while a failed save waits for the owner's choice, kIdle.
    int step();
    // The whole operation inside the call; false when the save could not be stored (it is
    // then abandoned: nothing of it is kept and no task runs).
    bool save_now(bool write_marker);
    void load_now(bool restart, bool resume);
    void reset_modules();
    bool refresh_saved_data();
    // The saved-game flag of this set (committed).
    void set_saved_flag(bool saved);
    void clear_saved_flag() { set_saved_flag(false); }
    // Stores the bytes under the key (a plain copy in a file too, in debug mode when asked).
    // Outside a save a text the disk refuses fails as a save does: the text is held,
    // `retry_save` stores it again and `abandon_save` lets it wait for the next save. A save
    // asked for before the owner chose (the level change after its table) takes the held text
    // along instead, and its own answer is the one the owner hears; after a save given up, a
    // text refused before the next save starts or the next load ends (the level left, as the
    // level change goes on) waits for the next save without asking again.
    void write_blob(const KS50::TString& key, const void* bytes, int length);
    // Serialises the script's global table `table_name` and stores the text under
    // `key_prefix` + `name`. Without a serialiser, or when it fails, nothing is stored (a
    // line on "pers" says which table).
    void save_table(const KS50::TString& name, const KS50::TString& table_name);
    void update_progress();
    // A failed save waits for the owner: the storage's reason, and the two ways on.
    bool save_failed() const { return failed_; }
    const KS50::TString& failure_reason() const { return failure_reason_; }
    // The task of the failed save (what would have run had it ended).
    pers_task* failed_task() const { return failed_task_; }
    void retry_save();
    // `keep_progress`: the player plays on (Play on), and what the refused save wrote waits
    // for the next commit, which stores it; false: the player leaves without it, and the game
    // saved before stays the one stored.
    void abandon_save(bool keep_progress);
    // A whole save whose writes wait in the database's open transaction, for the commit of
    // the save under way elsewhere that called it (nothing while this manager is busy).
    void save_uncommitted();
    // What else every save of the process stores in its own commit (the game variables with
    // the game): run before the commit of any manager's save but the companion's own. Null:
    // nothing.
    static void set_companion(pers_manager* companion, std::function<void()> join);
    // Whether a load or a save runs, or a save waits to start.
    bool busy() const { return loading || saving || pending_; }
    // Every file of the current player and this set (plain copies among them).
    void delete_set_files();
    // Forgets every stored text of the set (a new game): refused, the set reads as empty and
    // its next commit clears it first.
    void clear_storage();
    // The current player's set `set_name` cleared, its texts and both flags, into the database's
    // open transaction: for a commit that stores more with it, or a Try again after the manager
    // has gone.
    static void put_cleared(const KS50::TString& set_name);

    std::unique_ptr<KS50::TLuaFunction> save_table_fn;
    bool load_done = false;
    bool loading = false;
    unsigned load_index = 0;
    bool saving = false;
    unsigned save_index = 0;
    pers_task* task = nullptr;
    bool enabled = true;
    KS50::TString file_prefix;
    std::unique_ptr<pers_io> io;
    bool has_saved_data = false;
    bool restart = false;
    bool resume = false;
    bool write_marker = false;
    // The save set's name ("game") and its keys' prefix ("game_").
    KS50::TString set_name;
    KS50::TString key_prefix;
    KS50::TString lv_name = "lv";
    std::vector<pers_mod*> modules;
    pers_progress* progress = nullptr;
    bool plain_copies = false;
    void* owner = nullptr;
    int done_count = 0;
    int total_count = 0;
    // The game's script: module tables live there and stored texts are copied into it.
    KS50::TScript* script = nullptr;

private:
    void RunTask();
    // False when the storage refused the save.
    bool FinishSave();
    void RefuseWrite();
    void BeginSave(pers_task* given, bool marker);
    void StartPendingSave();

    // Whether the modules have been prepared for the running save.
    bool prepared_ = false;
    // A save asked for while another operation ran.
    bool pending_ = false;
    pers_task* pending_task_ = nullptr;
    bool pending_marker_ = false;
    // The failed save that waits for the owner's choice.
    bool failed_ = false;
    pers_task* failed_task_ = nullptr;
    bool failed_marker_ = false;
    // What the failed save wrote, taken back until the owner chooses.
    KS50::TPendingWrites failed_writes_;
    // The failure is a refused write outside a save, not a save of its own.
    bool failed_write_ = false;
    // A failed save was given up and the operation it was for (a level change, up to its load's
    // end) goes on: a write refused meanwhile waits for the next save without a failure of its
    // own, so that one answer is asked for once.
    bool playing_on_unsaved_ = false;
    KS50::TString failure_reason_;
};
