/*
 * Plays a short sparkle over one active object of the current scene when a wait runs out. `attach`
 * runs the configuration script, remembers the board and loads the numbered frames. A scene change
 * goes through `scene_enter`, which fills the candidates and, by way of `load_scene`, the wait
 * bounds. From there `update` counts `timer` down, and at zero `pick` chooses the object, starts
 * the sparkle and draws the next wait. The candidates are plain pointers to objects the scene
 * owns, so they hold only while those objects live.
 */
#include "game/flow/highlight_manager.h"

#include <cstdint>
#include <utility>

#include "core/math/runtime_random.h"
#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "core/script/script.h"
#include "core/text/format.h"
#include "game/flow/board.h"
#include "game/flow/scene.h"
#include "game/flow/sound_folder_name.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"
#include "game/objects/object.h"

using KS50::TString;

namespace {

// Bounds that keep the waits' integer arithmetic in range whatever the file says.
constexpr int kMostWait = 1000000;
// The largest bound times the largest factor is 1000000 * 1000 = 1000000000, which still fits a
// 32-bit int.
constexpr int kMostFactor = 1000;

}  // namespace

// --- Sparkle ------------------------------------------------------------------------------------

bool highlight_sparkle::load(const TString& base, const TString& extension, float speed) {
    frames.clear();
    for (int n = 0;; ++n) {
        // Numbers start at 0000 and the first one without a file ends the sequence, so a gap hides
        // the frames after it.
        const TString path = path_helper::find(KS50::Format("%s%04i.%s", base, n, extension));
        if (path.IsEmpty()) {
            break;
        }
        auto frame = std::make_unique<ent_texture>();
        frame->load_image(path);
        frames.push_back(std::move(frame));
    }
    anim.frames = static_cast<int>(frames.size());
    anim.speed_set(speed);
    anim.loop = false;
    anim.backward = false;
    anim.autorewind = true;
    anim.rewind();
    return !frames.empty();
}

void highlight_sparkle::place(float px, float py) {
    x = px;
    y = py;
}

void highlight_sparkle::play() {
    anim.play_set(true);
}

void highlight_sparkle::stop() {
    anim.play_set(false);
}

void highlight_sparkle::step() {
    anim.advance();
}

void highlight_sparkle::draw() {
    const int shown = static_cast<int>(anim.position);
    // With no frames loaded no position passes this test, so a missing sparkle draws nothing
    // instead of indexing an empty vector.
    if (shown < 0 || shown >= static_cast<int>(frames.size())) {
        return;
    }
    frames[size_t(shown)]->pos_set(x, y);
    frames[size_t(shown)]->draw();
}

// --- Manager ------------------------------------------------------------------------------------

highlight_manager::highlight_manager() = default;
highlight_manager::~highlight_manager() = default;

KS50::TScript* highlight_manager::script() const {
    return script_ != nullptr ? script_ : window_script();
}

void highlight_manager::attach(manager_board* owner) {
    KS50::TScript* lua = script();
    if (lua != nullptr) {
        // The file has to run first: it sets the globals read further down and the table that
        // `load_scene` looks up at scene changes.
        lua->DoFile(kConfigFile);
    }
    game_manager::attach(owner);
    // An owner that is not a `board` leaves this null, and `scene_changed` then enters no scene.
    board_ = dynamic_cast<board*>(owner);
    if (lua == nullptr) {
        return;
    }
    const TString folder = lua->GetGlobalString("highlight_anim_dir");
    const TString name = lua->GetGlobalString("highlight_anim_name");
    const TString extension = lua->GetGlobalString("highlight_anim_ext");
    const float speed = static_cast<float>(lua->GetGlobalNumber("highlight_anim_speed"));
    sparkle.load(folder + "/" + name, extension, speed);
}

void highlight_manager::scene_changed(const TString& scene_name) {
    scene_enter(board_ != nullptr ? board_->find_scene(scene_name) : nullptr);
}

void highlight_manager::scene_enter(scene* target) {
    // Set before `load_scene`, which searches this scene's objects for the configured names.
    current_scene = target;
    candidates.clear();
    if (target == nullptr) {
        return;
    }
    load_scene(target->name);
    // Also reached when names were configured but none matched: the scene then falls back to its
    // objects not marked `no_shine`. Objects named in the list are taken whatever their `no_shine`
    // says.
    if (candidates.empty()) {
        for (const std::unique_ptr<object>& item : target->objects) {
            if (!item->no_shine) {
                candidates.push_back(item.get());
            }
        }
        from_list = false;
    } else {
        from_list = true;
    }
}

void highlight_manager::load_scene(const TString& scene_name) {
    // Start from the defaults again, so a scene without settings does not inherit the waits of the
    // one before it.
    min_time = kMinWait;
    max_time = kMaxWait;
    timer = kFirstWait;
    KS50::TScript* lua = script();
    std::unique_ptr<KS50::TLuaTable> all = lua != nullptr ? lua->GetGlobalTable(kTable) : nullptr;
    std::unique_ptr<KS50::TLuaTable> settings = all ? all->GetTable(scene_name) : nullptr;
    if (!settings) {
        return;
    }
    timer = static_cast<float>(settings->GetNumber("initial_time", kFirstWait));
    min_time = KS50::ScriptInt(settings->GetNumber("min_time", kMinWait), 0, kMostWait, kMinWait,
                               "min_time");
    max_time = KS50::ScriptInt(settings->GetNumber("max_time", kMaxWait), 0, kMostWait, kMaxWait,
                               "max_time");
    // Bounds given the wrong way round still mean a wait between them.
    if (min_time > max_time) {
        std::swap(min_time, max_time);
    }
    // A factor of 3 turns a first wait of 60 into 180 and bounds of 10 and 20 into 30 and 60. The
    // first wait is scaled in floating point, the bounds by a whole number.
    if (hard) {
        const float factor = static_cast<float>(settings->GetNumber("hard_factor", 1));
        timer *= factor;
        const int whole = KS50::ScriptInt(factor, 0, kMostFactor, 1, "hard_factor");
        min_time *= whole;
        max_time *= whole;
    }
    std::unique_ptr<KS50::TLuaTable> names = settings->GetTable("objects");
    if (!names || current_scene == nullptr) {
        return;
    }
    for (int i = 1;; ++i) {
        const TString wanted = names->GetStringAt(i, "");
        if (wanted.IsEmpty()) {
            break;
        }
        // The first object of that name is taken and an unmatched name is skipped. The order of
        // the list is kept, because `pick` uses it as a priority.
        for (const std::unique_ptr<object>& item : current_scene->objects) {
            if (item->name == wanted) {
                candidates.push_back(item.get());
                break;
            }
        }
    }
}

void highlight_manager::pick() {
    if (current_scene == nullptr) {
        return;
    }
    object* found = nullptr;
    const size_t n = candidates.size();
    // Without a configured list the search starts at a random candidate and wraps round to the
    // first active one: with 5 candidates and a start of 3 it tries 3, 4, 0, 1, 2. The test for
    // `n` also keeps the modulo away from zero.
    if (n > 0 && !from_list) {
        const size_t start = random_next() % n;
        for (size_t i = 0; i <= n && found == nullptr; ++i) {
            object* candidate = candidates[(start + i) % n];
            if (candidate->active) {
                found = candidate;
            }
        }
    } else {
        // A configured list is searched from its front, so its first active object wins at every
        // pick.
        for (object* candidate : candidates) {
            if (candidate->active) {
                found = candidate;
                break;
            }
        }
    }
    x = y = kNowhere;
    has_target = found != nullptr;
    if (found != nullptr) {
        x = found->x;
        y = found->y;
        sparkle.place(x, y);
        sparkle.play();
    } else {
        sparkle.stop();
    }
    // Whole seconds times the draw in integers, then the division keeps the fraction.
    const int64_t draw = KS50::RuntimeRand();
    // With bounds 10 and 20, a draw of 16384 gives 10 + 10 * 16384 / 32768 = 15. The product is
    // formed in 64 bits because a wide range times the draw would overflow an int. The timer is
    // set even when no object was found, so the next try waits too.
    timer = static_cast<float>(min_time) +
            static_cast<float>((int64_t(max_time) - min_time) * draw) / 32768.0f;
}

void highlight_manager::update() {
    // An inactive manager freezes both the countdown and a sparkle under way.
    if (!active) {
        return;
    }
    timer -= game_frame_time();
    if (timer <= 0) {
        pick();
    }
    sparkle.step();
}

void highlight_manager::draw() {
    if (active && sparkle_shown()) {
        sparkle.draw();
    }
}
