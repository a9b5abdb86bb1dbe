#include "game/flow/pers_manager.h"

#include <lua.hpp>

#include <algorithm>
#include <utility>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_io_files.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "pers";
constexpr const char* kLoadingCaption = "loading";
constexpr const char* kSaveTools = "save_tools";
constexpr const char* kSaveTableFunction = "save_table";
constexpr const char* kTempTable = "temp_table";
constexpr const char* kPlainCopySuffix = "_plain.lua";

struct save_companion {
    pers_manager* manager = nullptr;
    std::function<void()> join;
};

// Never destroyed: a store that dies with the process's statics still lets go of it.
save_companion& companion() {
    static save_companion* joined = new save_companion;
    return *joined;
}

void set_global_nil(KS50::TScript& script, const TString& name) {
    lua_State* state = script.GetState();
    lua_pushnil(state);
    KS50::SetGlobalRaw(state, name.CStr());
}

}  // namespace

pers_mod::~pers_mod() {
    if (manager != nullptr) {
        manager->remove_module(this);
    }
}

pers_manager::pers_manager() = default;

pers_manager::~pers_manager() {
    for (pers_mod* module : modules) {
        module->unload();
        module->manager = nullptr;
    }
}

void pers_manager::init(const TString& set_name, const TString& level_table_name,
                        KS50::TScript* game_script) {
    io = std::make_unique<pers_io_prefs>();
    io->set_user(set_name);
    this->set_name = set_name;
    key_prefix = set_name + "_";
    lv_name = level_table_name;
    script = game_script;
    if (script == nullptr) {
        if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
            script = windows->GetScript();
        }
    }
    save_table_fn.reset();
    if (script != nullptr) {
        script->DoFile(kUtilsScript);
        if (std::unique_ptr<KS50::TLuaTable> tools = script->GetGlobalTable(kSaveTools)) {
            save_table_fn = tools->GetFunction(kSaveTableFunction);
        }
    }
    if (!save_table_fn) {
        game_log(kChannel, "No %s.%s: tables will not be saved", kSaveTools, kSaveTableFunction);
    }
    set_user_dir();
}

void pers_manager::set_user_dir() {
    file_prefix = TString("user:") + mangle_user_name(profiles::current_user_name()) + "_";
}

void pers_manager::add_module(pers_mod* module) {
    if (module == nullptr) {
        return;
    }
    module->manager = this;
    modules.push_back(module);
}

void pers_manager::remove_module(pers_mod* module) {
    auto found = std::find(modules.begin(), modules.end(), module);
    if (found == modules.end()) {
        return;
    }
    const auto index = static_cast<unsigned>(found - modules.begin());
    modules.erase(found);
    // A running load goes on with the module after it; a running save with the one before.
    if (loading && load_index > index) {
        --load_index;
    }
    if (saving && save_index >= index && save_index > 0) {
        --save_index;
    }
    module->manager = nullptr;
}

void pers_manager::RunTask() {
    pers_task* done = task;
    task = nullptr;
    if (done != nullptr) {
        done->run();
    }
}

void pers_manager::start_save(pers_task* given, bool marker) {
    if (!enabled) {
        write_marker = marker;
        saving = false;
        task = given;
        if (task != nullptr) {
            task->owner = owner;
        }
        RunTask();
        return;
    }
    // Asked again for the save that runs (a second close while the first one saves): that
    // save goes on; starting it over would throw away what it has done.
    if (saving && given == task && marker == write_marker) {
        return;
    }
    if (failed_write_ && !loading && !saving) {
        // A level's table refused as the level was left is held, and held texts join the next
        // save: this save stores it or is refused with it, and one notice tells of both.
        failed_ = false;
        failed_write_ = false;
        game_log(kChannel, "A refused text of %s joins the save", key_prefix.CStr());
    }
    // Taking over the running operation's task would run it at the wrong end (a quit posted
    // when a load ends, before anything was saved): the save waits for its turn.
    if (loading || saving || failed_) {
        if (pending_ && pending_task_ != nullptr && pending_task_ != given) {
            game_log(kChannel, "A waiting save gives way to a newer one");
        }
        pending_ = true;
        pending_task_ = given;
        pending_marker_ = marker;
        return;
    }
    BeginSave(given, marker);
}

void pers_manager::BeginSave(pers_task* given, bool marker) {
    playing_on_unsaved_ = false;
    write_marker = marker;
    // The marker is made only for a save that really runs: a disabled manager's would stay
    // behind for ever, and so would one made in a run that stores nothing (whose removal of
    // it is held with every other change to the data folder).
    write_marker = write_marker && !KS50::StoredFilesHeld();
    if (write_marker) {
        KS50::TFile marker_file;
        marker_file.Open(kMarkerFile, KS50::kFileWrite);
    }
    if (io) {
        io->begin_save(this);
    }
    saving = true;
    prepared_ = false;
    save_index = modules.empty() ? 0 : unsigned(modules.size() - 1);
    done_count = total_count = 0;
    task = given;
    if (task != nullptr) {
        task->owner = owner;
    }
    if (progress != nullptr) {
        progress->set_visible(false);
    }
}

void pers_manager::StartPendingSave() {
    if (!pending_ || loading || saving || failed_) {
        return;
    }
    pending_ = false;
    pers_task* given = pending_task_;
    pending_task_ = nullptr;
    start_save(given, pending_marker_);
}

int pers_manager::save_step() {
    if (!prepared_) {
        prepared_ = true;
        // The first module added is never prepared.
        for (size_t i = modules.size(); i-- > 1;) {
            modules[i]->prepare_save();
        }
    }
    while (save_index < modules.size()) {
        const int answer = modules[save_index]->save_step();
        if (answer != 0) {
            update_progress();
            return answer;
        }
        if (save_index == 0) {
            break;
        }
        --save_index;
    }
    if (!FinishSave()) {
        return -1;
    }
    return 0;
}

bool pers_manager::FinishSave() {
    saving = false;
    const TString flag = key_prefix + kSavedGameKey;
    const save_companion& joined = companion();
    // Everything this save writes goes in after the mark (its companion's and the values waiting
    // for the game among it): refused, it is all taken back, and what waited before stays.
    const int mark = profiles::write_mark();
    if (joined.manager != this && (!io || io->commit_on_end)) {
        if (joined.join) {
            joined.join();
        }
        // The player's counts of the game's hints and skips are the game's: stored with it.
        profiles::put_with_game();
    }
    bool stored = true;
    if (io) {
        stored = io->end_save(flag);
    } else {
        profiles::set_user_int(flag, 1);
    }
    // The marker speaks of a save under way; a failed one is not under way either.
    if (write_marker) {
        KS50::FileDelete(kMarkerFile);
    }
    if (stored) {
        return true;
    }
    failed_writes_ = profiles::take_since(mark);
    failed_ = true;
    failed_task_ = task;
    failed_marker_ = write_marker;
    task = nullptr;
    failure_reason_ = io ? io->last_error() : TString();
    game_log(kChannel, "The save of %s could not be stored: %s", key_prefix.CStr(),
             failure_reason_.IsEmpty() ? "no reason given" : failure_reason_.CStr());
    return false;
}

void pers_manager::RefuseWrite() {
    failed_ = true;
    failed_write_ = true;
    failed_task_ = nullptr;
    failure_reason_ = io->last_error();
    game_log(kChannel, "A text of %s could not be stored: %s", key_prefix.CStr(),
             failure_reason_.IsEmpty() ? "no reason given" : failure_reason_.CStr());
}

void pers_manager::retry_save() {
    if (!failed_) {
        return;
    }
    failed_ = false;
    if (failed_write_) {
        failed_write_ = false;
        if (!io->store_held()) {
            RefuseWrite();
        }
        return;
    }
    pers_task* given = failed_task_;
    failed_task_ = nullptr;
    // The save writes it all again.
    failed_writes_.clear();
    BeginSave(given, failed_marker_);
}

void pers_manager::abandon_save(bool keep_progress) {
    if (!failed_) {
        return;
    }
    failed_ = false;
    if (failed_write_) {
        // The running operation goes on; the held text waits for the next save.
        failed_write_ = false;
        game_log(kChannel, "A text of %s waits for the next save", key_prefix.CStr());
        return;
    }
    task = failed_task_;
    failed_task_ = nullptr;
    if (keep_progress) {
        // Whole, as the save wrote it: the commit that stores it stores the save entire.
        profiles::put_back(std::move(failed_writes_));
        if (io) {
            io->refused_save_kept();
        }
        game_log(kChannel, "The save of %s was given up: it waits for the next commit",
                 key_prefix.CStr());
    } else {
        game_log(kChannel, "The save of %s was given up", key_prefix.CStr());
    }
    failed_writes_.clear();
    playing_on_unsaved_ = true;
    RunTask();
    StartPendingSave();
}

void pers_manager::start_load(pers_task* given, bool restart_flag, bool resume_flag) {
    const bool from_scratch = !enabled || restart_flag || (resume_flag && !refresh_saved_data());
    if (from_scratch) {
        reset_modules();
        clear_storage();
        delete_set_files();
    }
    loading = true;
    load_index = 0;
    done_count = total_count = 0;
    task = given;
    if (task != nullptr) {
        task->owner = owner;
    }
    restart = restart_flag;
    resume = resume_flag;
    if (resume && io) {
        io->begin_load(this);
    }
    if (progress != nullptr) {
        progress->set_visible(true);
        progress->set_text(kLoadingCaption);
    }
}

int pers_manager::load_step() {
    while (load_index < modules.size()) {
        const int answer = modules[load_index]->load();
        if (answer != 0) {
            update_progress();
            return answer;
        }
        ++load_index;
    }
    load_done = true;
    loading = false;
    return 0;
}

int pers_manager::step() {
    if (failed_) {
        return kSaveFailed;
    }
    if (loading) {
        switch (load_step()) {
            case 0:
                // The level change whose save was given up has ended with its load.
                playing_on_unsaved_ = false;
                RunTask();
                StartPendingSave();
                return kLoadDone;
            case 1:
                return kBusy;
            case 2:
                return kLoadWaiting;
            default:
                break;
        }
    }
    if (saving) {
        switch (save_step()) {
            case 0:
                RunTask();
                StartPendingSave();
                return kSaveDone;
            case 1:
                return kBusy;
            default:
                return kSaveFailed;
        }
    }
    StartPendingSave();
    return pending_ ? kBusy : kIdle;
}

bool pers_manager::save_now(bool marker) {
    if (!enabled) {
        return true;
    }
    if (failed_) {
        return false;  // the owner still has to choose what becomes of the failed save
    }
    start_save(nullptr, marker);
    for (;;) {
        const int status = step();
        if (status == kIdle) {
            return true;
        }
        if (status == kSaveFailed) {
            // Nobody here to ask: what the storage refused is dropped, the last good save
            // stands.
            failed_task_ = nullptr;
            abandon_save(false);
            return false;
        }
    }
}

void pers_manager::save_uncommitted() {
    if (!io || busy() || failed_) {
        return;
    }
    io->commit_on_end = false;
    save_now(false);
    io->commit_on_end = true;
}

void pers_manager::set_companion(pers_manager* joined, std::function<void()> join) {
    companion() = {joined, std::move(join)};
}

void pers_manager::load_now(bool restart_flag, bool resume_flag) {
    if (!enabled) {
        return;
    }
    start_load(nullptr, restart_flag, resume_flag);
    for (int status = step(); status != kIdle && status != kSaveFailed; status = step()) {
    }
}

void pers_manager::reset_modules() {
    if (!enabled) {
        return;
    }
    has_saved_data = false;
    for (pers_mod* module : modules) {
        module->reset();
    }
}

bool pers_manager::refresh_saved_data() {
    has_saved_data = io && io->has_saved_data();
    return has_saved_data;
}

void pers_manager::set_saved_flag(bool saved) {
    profiles::set_user_int(key_prefix + kSavedGameKey, saved ? 1 : 0);
}

void pers_manager::write_blob(const TString& key, const void* bytes, int length) {
    if (io) {
        io->write(key, bytes, length);
        if (!saving && io->write_refused() && !failed_) {
            if (playing_on_unsaved_) {
                // The player chose to play on unsaved at this level change's notice: a text
                // refused on its way (the level left) is part of what goes unsaved, and waits
                // for the next save, which stores it or is told.
                game_log(kChannel, "A text of %s waits for the next save", key_prefix.CStr());
            } else {
                RefuseWrite();
            }
        }
    }
    if (debug_mode() && plain_copies) {
        KS50::FileRewrite(file_prefix + key + kPlainCopySuffix, bytes,
                          bytes != nullptr ? length : 0);
    }
}

void pers_manager::save_table(const TString& name, const TString& table_name) {
    if (!save_table_fn || script == nullptr) {
        game_log(kChannel, "No serialiser: table %s not saved", table_name.CStr());
        return;
    }
    std::unique_ptr<KS50::TLuaTable> tools = script->GetGlobalTable(kSaveTools);
    if (!tools) {
        game_log(kChannel, "No %s: table %s not saved", kSaveTools, table_name.CStr());
        return;
    }
    const TString text_global = key_prefix + kTempTable;
    tools->SetString("filename", text_global);
    tools->SetString("wrapper", "string");
    tools->SetString("tablename", table_name);
    // What an earlier table left there must never be stored under this one's key.
    set_global_nil(*script, text_global);
    if (save_table_fn->Call(0) != 0) {
        game_log(kChannel, "Table %s not saved: the serialiser failed", table_name.CStr());
        return;
    }
    lua_State* state = script->GetState();
    KS50::GetGlobalRaw(state, text_global.CStr());
    const bool is_text = lua_type(state, -1) == LUA_TSTRING;
    const TString text = is_text ? KS50::lua_get_tstring(state, -1) : TString();
    lua_pop(state, 1);
    set_global_nil(*script, text_global);
    if (!is_text) {
        game_log(kChannel, "Table %s not saved: the serialiser left no text", table_name.CStr());
        return;
    }
    write_blob(key_prefix + name, text.CStr(), text.ByteLength());
}

void pers_manager::update_progress() {
    if (progress != nullptr && total_count > 0) {
        progress->set_progress(static_cast<float>(done_count) / static_cast<float>(total_count));
    }
}

void pers_manager::delete_set_files() {
    delete_work work;
    for_each_user_file(file_prefix + key_prefix, work);
}

void pers_manager::clear_storage() {
    if (io) {
        io->clear();
    }
}

void pers_manager::put_cleared(const TString& set_name) {
    pers_io_prefs io;
    io.set_user(set_name);
    io.put_clear();
    profiles::set_user_int(set_name + "_" + kSavedGameKey, 0, false);
}
