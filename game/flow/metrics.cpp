/*
 * Builds blocks of metrics as a list of command and key pairs and replays them as writes to the
 * game-state store. A block is made by metrics_clear, a metrics_add for each entry, then
 * metrics_command, which sends the list between a begin and an end write. The list, the version
 * and the local-copy switch are shared by the whole process; metrics_setup sets the last two, so
 * it has to run before the session block or any local copy. Without a store the writes are dropped
 * and reads give an empty string.
 */
#include "game/flow/metrics.h"

#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/text/format.h"
#include "game/flow/scene.h"
#include "game/model/debug_mode.h"
#include "game/model/fh_wrapper.h"
#include "game/objects/object.h"
#include "platform/platform.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

constexpr const char* kAddState = "add-state";
constexpr const char* kAddValue = "add-value";
constexpr const char* kAddTimer = "add-timer";
constexpr int kAppend = 2;

// entry_commands and entry_keys run in parallel: entry i of one belongs to entry i of the other,
// so they are filled and cleared together.
struct metrics_data {
    TString version;
    std::vector<TString> entry_commands;
    std::vector<TString> entry_keys;
    bool local_log = false;
};

metrics_data& data() {
    static metrics_data made;
    return made;
}

// Asked each time: the store of a run that has ended is gone.
KS50::TGameState* state() {
    return KS50::TGameState::Get();
}

void set(const TString& key, const TString& value) {
    if (KS50::TGameState* s = state()) {
        s->SetValue(key, value);
    }
}

TString get(const TString& key) {
    KS50::TGameState* s = state();
    return s != nullptr ? s->GetValue(key) : TString();
}

void set_int(const TString& key, int value) {
    if (KS50::TGameState* s = state()) {
        s->SetIntValue(key, value);
    }
}

// The local file, opened to append for one write and closed after it.
std::unique_ptr<fh_wrapper_tfile> open_log() {
    auto log = std::make_unique<fh_wrapper_tfile>();
    log->mode = kAppend;
    if (!log->open(kMetricsFile)) {
        return nullptr;
    }
    return log;
}

// Looks at the first character only: "12" and "-3" pass, a name such as "Cellar" and an empty
// value do not.
bool numeric(const TString& value) {
    const char first = value.IsEmpty() ? '\0' : value.CStr()[0];
    return (first >= '0' && first <= '9') || first == '-';
}

}  // namespace

void metrics_setup(const TString& version, KS50::TScript* script) {
    metrics_data& d = data();
    d.version = version;
    set_int("NumberTasksCompleted", 0);
    set_int("SceneHintsUsed", 0);
    for (int minutes : {15, 30, 45, 59}) {
        metrics_elapsed_snapshot(minutes);
    }
    // Read before metrics_log_open below, which returns at once while the switch is off.
    d.local_log = script != nullptr && script->GetGlobalNumber("verbose_metrics") == 1;
    if (d.local_log) {
        set("begin-status", "VerboseSeparator");
        set(kAddValue, TString(std::string(80, '-').c_str()));
        set_int("end-status", 0);
    }
    metrics_log_open();
}

bool metrics_local_log() {
    return data().local_log;
}

void metrics_log_open() {
    if (!data().local_log) {
        return;
    }
    std::unique_ptr<fh_wrapper_tfile> log = open_log();
    if (!log) {
        return;
    }
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    const TString now =
        platform != nullptr ? platform->FormatLocalTime("%d/%m/%Y %H:%M") : TString();
    log->write("\n--- Hola. ");
    log->write(now.CStr());
    log->write(" ---------------------\n\n");
    log->close();
}

void metrics_clear() {
    data().entry_commands.clear();
    data().entry_keys.clear();
}

// The key must have a value before the block goes out, as the block may name only the key. Keys of
// other commands are stored as they come; for "add-value" the key can be the text itself, as with
// the version.
void metrics_add(const TString& command, const TString& key) {
    if (command == kAddState && get(key).IsEmpty()) {
        set_int(key, 0);
    }
    data().entry_commands.push_back(command);
    data().entry_keys.push_back(key);
}

// Writes its block straight to the store and leaves the entry list alone. The three states go
// under the same key one after another, so the sequence of writes is the content, not the value
// left at the end. For 15 minutes it opens with "begin-elapsed(15)" = "Progress-15".
void metrics_elapsed_snapshot(int minutes) {
    set(KS50::Format("begin-elapsed(%i)", minutes), KS50::Format("Progress-%i", minutes));
    set(kAddState, "Area");
    set(kAddState, "NumberTasksCompleted");
    set(kAddState, "Scene");
    set_int(KS50::Format("end-elapsed(%i)", minutes), 0);
}

void metrics_command(const TString& kind, const TString& section) {
    metrics_data& d = data();
    set(TString("begin-") + kind, section);
    std::unique_ptr<fh_wrapper_tfile> log = d.local_log ? open_log() : nullptr;
    if (log) {
        log->printf("Section %s:\n", section.CStr());
    }
    // Values are spelled out only when debug mode and the local copy are both on. An "Area"
    // holding "Cellar" then goes out as "add-value" = "Area=Cellar"; otherwise it goes out as
    // "add-state" = "Area" and the file gets just the section's heading.
    const bool pairs = debug_mode() && d.local_log;
    for (size_t i = 0; i < d.entry_keys.size(); ++i) {
        const TString& command = d.entry_commands[i];
        const TString& key = d.entry_keys[i];
        if (!pairs) {
            set(command, key);
            continue;
        }
        // A timer's value is not read here; a marker stands in its place.
        const TString value = command == kAddTimer ? TString("<timer>") : get(key);
        const TString text = KS50::Format("%s=%s", key.CStr(), value.CStr());
        set(kAddValue, text);
        if (log) {
            log->write(text.CStr());
            log->write(" | ");
        }
    }
    set(TString("end-") + kind, section);
    if (log) {
        log->write("\n\n");
        log->close();
    }
    // A second pass, after the end write, so that no state changes while its block is still open.
    // Only numeric "add-state" entries are reset: a count of "3" becomes 0, a name stays. The list
    // itself is kept, so the next block must begin with metrics_clear.
    for (size_t i = 0; i < d.entry_keys.size(); ++i) {
        if (d.entry_commands[i] == kAddState && numeric(get(d.entry_keys[i]))) {
            set_int(d.entry_keys[i], 0);
        }
    }
}

void metrics_session_record() {
    metrics_clear();
    metrics_add(kAddValue, data().version);
    metrics_add(kAddTimer, "SessionTime");
    metrics_add(kAddState, "HelpScreenVisits");
    metrics_add(kAddState, "FullScreenMode");
    metrics_add(kAddTimer, "SessionPlayTime");
    metrics_add(kAddState, "SessionHintsUsed");
    metrics_command("session", "SessionData");
}

void metrics_scene_change_record() {
    metrics_clear();
    for (const char* key : {"Area", "SceneLeft", "WentTo"}) {
        metrics_add(kAddState, key);
    }
    metrics_add(kAddTimer, "GameTime");
    metrics_add(kAddTimer, "ScenePlayTime");
    for (const char* key :
         {"SceneQuit", "SceneSomnarPiecesAvailable", "SceneSomnarPiecesCollected",
          "SceneUsefulClicks", "SceneTotalClicks", "SceneHintsUsed", "DifficultyMode"}) {
        metrics_add(kAddState, key);
    }
    metrics_command("status", "SceneChange");
    set("ScenePlayTime", "restart");
    // The timers are set only after the block that reports them has been sent.
    set_int("ScenePlayTime", 0);
    set_int("GameTime", 1);
}

void metrics_scene_pieces(const scene* current) {
    if (current == nullptr) {
        return;
    }
    // Empty pointers and inactive objects are passed over. A scene with no pieces writes 0, while
    // a null scene leaves the earlier count standing.
    int count = 0;
    for (const std::unique_ptr<object>& item : current->objects) {
        if (item && item->active && item->kind_name == "obj_mana") {
            ++count;
        }
    }
    set_int("SceneSomnarPiecesAvailable", count);
}
