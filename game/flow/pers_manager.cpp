#include "game/flow/pers_manager.h"

#include <algorithm>

#include "game/flow/profiles.h"

namespace {
constexpr const char* kLoadingCaption = "loading";
constexpr const char* kSavedFlag = "pers_saved_game";
}  // namespace

pers_manager::~pers_manager() {
    for (pers_mod* module : modules) {
        module->unload();
    }
}

void pers_manager::init(const KS50::TString& set_name, const KS50::TString& level_table_name) {
    key_prefix = set_name + "_";
    lv_name = level_table_name;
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
    // A load running past the module goes on with the one after it.
    if (loading && load_index > index) {
        --load_index;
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
    write_marker = marker;
    task = given;
    if (task != nullptr) {
        task->owner = owner;
    }
    saving = false;
    RunTask();
}

void pers_manager::start_load(pers_task* given, bool restart_flag, bool resume_flag) {
    const bool from_scratch = !enabled || restart_flag || resume_flag;
    if (from_scratch) {
        // Nothing is stored, so a resuming load finds no saved data either.
        reset_modules();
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
    if (loading) {
        switch (load_step()) {
            case 0:
                RunTask();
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
        // Saves finish at their start until the storage joins.
        saving = false;
        RunTask();
        return kSaveDone;
    }
    return kIdle;
}

void pers_manager::save_now(bool marker) {
    if (!enabled) {
        return;
    }
    start_save(nullptr, marker);
    while (step() != kIdle) {
    }
}

void pers_manager::load_now(bool restart_flag, bool resume_flag) {
    if (!enabled) {
        return;
    }
    start_load(nullptr, restart_flag, resume_flag);
    while (step() != kIdle) {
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

void pers_manager::update_progress() {
    if (progress != nullptr && total_count > 0) {
        progress->set_progress(static_cast<float>(done_count) / static_cast<float>(total_count));
    }
}

void pers_manager::set_saved_flag(bool saved) {
    profiles::set_user_int(key_prefix + kSavedFlag, saved ? 1 : 0);
}
