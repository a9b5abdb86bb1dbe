/*
 * Runs the diary window: a column of buttons with application panes that open between them. On
 * opening it pauses the board of the game window, if there is one, gathers its children and reads
 * its layout numbers from a script table; the destructor resumes that same board. select_app only
 * changes the selection and the visible pane, and each Draw then glides the buttons toward places
 * worked out from the selection. PostDraw adds a blinking icon and an overlay picture on top.
 */
#include "game/windows/win_ipad.h"

#include <cmath>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/sound/sound_manager.h"
#include "core/window/image_control.h"
#include "core/window/window_style.h"
#include "core/script/script_number.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/game_options.h"
#include "game/flow/game_vars.h"
#include "game/flow/music_manager.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/model/path_helper.h"
#include "game/windows/section_2d.h"
#include "game/windows/win_game.h"
#include "game/windows/win_ipad_app.h"
#include "platform/platform.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "windows";
constexpr const char* kSelectApp = "select_app";
// In the order of the applications they open.
constexpr const char* kButtons[] = {"ipad_progress", "ipad_places", "ipad_glyphex"};
constexpr const char* kApps[] = {"ipad_app1", "ipad_app2", "ipad_app3"};
// The glass and the icon sit at these offsets from the device picture's corner.
constexpr int kOverlayX = 12;
constexpr int kOverlayY = 13;
constexpr int kIconX = 212;
constexpr int kIconY = 170;
constexpr float kBlinkSeconds = 1.0f;

}  // namespace

// The script's `select_app` reaches the diary through this stand-in.
class win_ipad_globals : public KS50::TLuaBindable {
public:
    explicit win_ipad_globals(win_ipad& diary) : diary_(diary) {}
    void select_app(int n) { diary_.select_app(n); }

private:
    win_ipad& diary_;
};

win_ipad::win_ipad() : bindable_(std::make_unique<win_ipad_globals>(*this)) {
    blink_.reset();
    globals_.add(kSelectApp, bindable_.get(), &win_ipad_globals::select_app);
}

// Resumes a board only if this window paused it and the game window still holds it; otherwise
// game_window() gives null.
win_ipad::~win_ipad() {
    globals_.clear();
    if (win_game* game = game_window()) {
        game->board_get()->resume();
    }
}

win_game* win_ipad::game_window() const {
    if (paused_board_ == nullptr) {
        return nullptr;
    }
    win_game* game = win_game::under_root();
    // The stored pointer is only compared, never followed, because the board may have gone since
    // it was paused. Callers reach the board through the game window found now.
    return game != nullptr && game->board_get() == paused_board_ ? game : nullptr;
}

void win_ipad::missing_log(const char* name) const {
    KS50::TScript* script = window_globals::script();
    const TString where =
        script != nullptr ? KS50::ScriptPosition(script->GetState()) : TString(kScriptFile);
    game_log(kChannel, "win_ipad: no window '%s' in %s", name, where.CStr());
}

void win_ipad::after_post_children_init() {
    win_base_fx::after_post_children_init();
    // Cleared first, so that without a game window to pause the destructor has nothing to resume.
    paused_board_ = nullptr;
    win_game* game = win_game::under_root();
    if (game != nullptr && game->board_get() != nullptr) {
        paused_board_ = game->board_get();
        cursor_manager::get().restore_cursor(true);
        if (KS50::TSoundManager* sounds = KS50::TSoundManager::Get()) {
            sounds->KillGroup(game_options::kVoiceGroup);
        }
        // The board's sounds, the music among them, play on under the diary.
        game->board_get()->pause(false);
    }
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        platform->ShowCursor(true);
    }

    buttons_.clear();
    for (const char* name : kButtons) {
        if (KS50::TWindow* button = hold_child_as<KS50::TWindow>(name)) {
            buttons_.push_back(button);
        } else {
            missing_log(name);
        }
    }
    apps_.clear();
    for (const char* name : kApps) {
        if (win_ipad_app* app = hold_child_as<win_ipad_app>(name)) {
            apps_.push_back(app);
        } else {
            missing_log(name);
        }
    }

    settings_read();
    pictures_place();

    game_vars& vars = game_vars::get();
    if (!vars.incoming_message.IsEmpty()) {
        message_show(vars.incoming_message);
    } else {
        show_child(kMessage, false);
    }
    // Needs buttons_ filled, and takes the places the layout gave the buttons as the start of
    // their glide.
    positions_record();
    // No pane has the number -1, so this hides them all and leaves selected_app_ as it is.
    app_select(-1);
}

void win_ipad::settings_read() {
    KS50::TScript* script = window_globals::script();
    std::unique_ptr<KS50::TLuaTable> table =
        script != nullptr ? script->GetGlobalTable(kTable) : nullptr;
    // Without the table every setting takes its fallback, the same as a key missing from it.
    auto number = [&table](const char* key, double fallback) {
        return table != nullptr ? table->GetNumber(key, fallback) : fallback;
    };
    app_height = KS50::ScriptInt(number("app_height", 0), 0, "app_height");
    button_height = KS50::ScriptInt(number("button_height", 0), 0, "button_height");
    center_y = KS50::ScriptInt(number("center_y", 0), 0, "center_y");
    button_force = static_cast<float>(number("button_force", 0));
    button_magnet =
        KS50::ScriptInt(number("button_magnet", kDefaultMagnet), kDefaultMagnet, "button_magnet");
    alpha_set_child(kEffectLayer, static_cast<float>(number("effect_layer_alpha", 0)));
}

void win_ipad::pictures_place() {
    KS50::TImage* device = find_child_as<KS50::TImage>(kDevice);
    device_found_ = device != nullptr;
    if (!device_found_) {
        // Without the device there is nowhere to put the glass and the icon: neither is drawn.
        missing_log(kDevice);
        return;
    }
    const int px = device->GetRect().left;
    const int py = device->GetRect().top;
    picture_load(overlay_, kOverlayPicture);
    // The offsets count from the device's top left corner: with the device at (100, 50), the
    // overlay's corner goes to (112, 63) and the icon to (312, 220).
    overlay_.pos_corner_set(static_cast<float>(px + kOverlayX), static_cast<float>(py + kOverlayY));
    picture_load(icon_, kIconPicture);
    icon_.pos_set(static_cast<float>(px + kIconX), static_cast<float>(py + kIconY));
    blink_.range_set(kBlinkSeconds, 0);
}

void win_ipad::picture_load(ent_texture& entity, const char* file) {
    // A picture that cannot be found would end the run; the diary does without it.
    if (path_helper::find(file).IsEmpty()) {
        game_log(kChannel, "win_ipad: no picture %s", file);
        return;
    }
    entity.load_image(file);
}

void win_ipad::select_app(int n) {
    if (n == selected_app_) {
        return;
    }
    // The buttons are not moved here: button_target reads selected_app_ on the next draws, and the
    // column glides to its new shape.
    selected_app_ = n;
    app_select(n);
}

void win_ipad::app_select(int n) {
    for (win_ipad_app* app : apps_) {
        app->app_show(false);
    }
    // Applications are numbered from 1, so number 1 is apps_[0]. Other numbers leave every pane
    // hidden.
    if (n >= 1 && n <= static_cast<int>(apps_.size())) {
        apps_[n - 1]->app_show(true);
    }
}

// Gives the top of button a, counted from 1, with the column centred on center_y. Take 3 buttons
// of height 40, a pane of 200 and a centre of 300. With nothing selected the tops are 240, 280 and
// 320. With application 2 selected the column and pane fill 320, so the tops are 140, 180 and 420,
// which leaves 220 to 420 free for the pane below button 2.
float win_ipad::button_target(int a) const {
    const int column = static_cast<int>(buttons_.size()) * button_height;
    const int above = (a - 1) * button_height;
    if (selected_app_ == 0) {
        return static_cast<float>(center_y) - column / 2.0f + above;
    }
    const float top = static_cast<float>(center_y) - (column + app_height) / 2.0f;
    return a <= selected_app_ ? top + above : top + above + app_height;
}

void win_ipad::buttons_move() {
    for (std::size_t i = 0; i < buttons_.size() && i < positions_.size(); ++i) {
        auto& [x, y] = positions_[i];
        const float target = button_target(static_cast<int>(i) + 1);
        const float distance = y - target;
        // Far from its target a button covers a share of the remaining distance, so its steps
        // shrink as it comes near. Within button_magnet it is put exactly on the target, which
        // ends the glide.
        if (distance > button_magnet || distance < -button_magnet) {
            y += (target - y) * game_glide_share(button_force);
        } else {
            y = target;
        }
        // Only the window gets whole pixels. positions_ keeps the fractions, so steps smaller than
        // a pixel still add up over several draws.
        buttons_[i]->SetPosition(static_cast<int>(x), static_cast<int>(y));
    }
}

// Entries match buttons_ by index, so this has to run again whenever buttons_ is rebuilt.
void win_ipad::positions_record() {
    positions_.clear();
    for (KS50::TWindow* button : buttons_) {
        positions_.emplace_back(static_cast<float>(button->GetRect().left),
                                static_cast<float>(button->GetRect().top));
    }
}

// The message takes the place of the buttons and the instructions, which are hidden for it.
void win_ipad::message_show(const TString& text_id) {
    blink_.start();
    for (KS50::TWindow* button : buttons_) {
        button->SetFlags(button->GetFlags() & ~KS50::kWindowVisible);
    }
    show_child(kInstructions, false);
    text_set_child(kMessage, game_string(text_id, TString(), TString(), TString()));
    // Clearing the id makes the message show once. It must stay last: text_id may refer to this
    // very string, as it does in the call from after_post_children_init, and would be empty before
    // game_string had read it.
    game_vars::get().incoming_message = TString();
}

void win_ipad::Draw() {
    // The paused game window beneath draws just before the diary and publishes a frame time of
    // 0: stepped before the diary's own clock, the column would never move during play.
    win_base_fx::Draw();
    buttons_move();
}

void win_ipad::PostDraw() {
    win_base_fx::PostDraw();
    // Without the device picture the icon and the overlay were never placed, so neither is drawn.
    if (!device_found_) {
        return;
    }
    in_2d_section([this] {
        blink_.tick();
        // Restarts the timer as soon as it runs out, before the fraction is read, so the icon goes
        // on blinking. The overlay is drawn after the icon and so lies over it.
        if (blink_.take_expired()) {
            blink_.start();
        }
        icon_.alpha_set(blink_.fraction_left());
        icon_.draw();
        overlay_.draw();
    });
}

bool win_ipad::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    // The music plays on while the board is paused, so its manager is updated from this window's
    // animation.
    if (music_manager* music = music_manager::get()) {
        music->update();
    }
    return true;
}
