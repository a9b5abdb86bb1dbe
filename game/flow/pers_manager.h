// The persistence manager: saves the game's progress module by module and restores it. A save
// or a load is a long operation that runs a little every frame: the owner calls `step` once
// per frame and does its normal work only while the answer is `kIdle`; when an operation ends
// the manager runs the task the caller gave it.
//
// This is the manager's least form: modules are added and walked (loading from the first to
// the last, progress reported), but nothing is stored yet: a save runs its task at once.
// Storage, the serialiser and the user files join with the saved-data storage.
#pragma once

#include <vector>

#include "core/text/string.h"

class pers_manager;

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
// when finished, 1 to be called again next frame.
class pers_mod {
public:
    virtual ~pers_mod() = default;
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

    pers_manager() = default;
    // Unloads every module from the first; modules belong to their owners.
    ~pers_manager();
    pers_manager(const pers_manager&) = delete;
    pers_manager& operator=(const pers_manager&) = delete;

    // The save set's name ("game", "vars") and the Lua level table's name ("lv", or empty).
    void init(const KS50::TString& set_name, const KS50::TString& level_table_name);
    // Stores the manager into the module and appends it. Loading and resetting walk the list
    // from the first module, saving from the last.
    void add_module(pers_mod* module);
    // Takes the module out of the list (a manager that leaves before the board).
    void remove_module(pers_mod* module);

    // Nothing is stored yet: the task runs at once (as after a game over) and no file is
    // written.
    void start_save(pers_task* task, bool write_marker);
    void start_load(pers_task* task, bool restart, bool resume);
    // One frame of the running load; see `pers_mod::load`.
    int load_step();
    // Once per frame: kBusy while an operation needs more frames, kLoadDone or kSaveDone in
    // the frame one ends (its task has run), kLoadWaiting while a module asks for it, kIdle.
    int step();
    // The whole operation inside the call.
    void save_now(bool write_marker);
    void load_now(bool restart, bool resume);
    void reset_modules();
    void update_progress();
    // The player's stored flag `key_prefix` + "pers_saved_game" (1 or 0).
    void set_saved_flag(bool saved);
    void clear_saved_flag() { set_saved_flag(false); }

    bool load_done = false;
    bool loading = false;
    unsigned load_index = 0;
    bool saving = false;
    unsigned save_index = 0;
    pers_task* task = nullptr;
    bool enabled = true;
    bool has_saved_data = false;
    bool restart = false;
    bool resume = false;
    bool write_marker = false;
    KS50::TString key_prefix;
    KS50::TString lv_name = "lv";
    std::vector<pers_mod*> modules;
    pers_progress* progress = nullptr;
    bool plain_copies = false;
    void* owner = nullptr;
    int done_count = 0;
    int total_count = 0;

private:
    void RunTask();
};
