// win_ipad: the diary device (window type "win_ipad"), the player's in-game notebook drawn as a
// hand-held tablet. Its script "windows/ipad/ipad.lua" lays out a column of three application
// buttons, the three applications, a message text, an instructions text, an effect layer and
// the device picture "ipad_ipad", over which the device's glass and its message icon are drawn.
//
// While the diary is open the board is paused and the music plays on. One application is
// shown at a time (`select_app` from the script): the button column glides apart to leave a
// gap of "app_height" below the chosen button and closes again when none is chosen. A message
// the game left for the player is shown once, in place of the buttons, with a blinking icon.
//
// Layout and speeds come from the global table "ipad". A button, an application or the device
// picture missing from the script is logged and left out.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "game/model/countdown.h"
#include "game/model/ent_texture_somnar.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_globals.h"

class game_board;
class win_game;
class win_ipad_app;
class win_ipad_globals;

class win_ipad : public win_class<win_ipad, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_ipad";
    static constexpr const char* kClassName = "win_ipad";
    static constexpr const char* kScriptFile = "windows/ipad/ipad.lua";
    static constexpr const char* kTable = "ipad";
    static constexpr const char* kOverlayPicture = "windows/ipad/screen_normal_alpha.png";
    static constexpr const char* kIconPicture = "windows/ipad/sms_icon_alpha.png";
    static constexpr const char* kDevice = "ipad_ipad";
    static constexpr const char* kEffectLayer = "ipad_effect";
    static constexpr const char* kMessage = "ipad_message";
    static constexpr const char* kInstructions = "ipad_instructions";
    static constexpr int kDefaultMagnet = 3;

    win_ipad();
    // Resumes the board paused at opening, when its game window still exists.
    ~win_ipad() override;

    // Pauses the game underneath, gathers the buttons and applications, reads "ipad", places
    // the glass and the icon on the device, shows a pending message, and hides every
    // application.
    void after_post_children_init() override;
    // Before the children: the base's frame (the diary's own frame time), then the button
    // column's step.
    void Draw() override;
    // Over the children: the message icon blinking, then the glass.
    void PostDraw() override;
    // The redraw request, and the music's step: the board that normally runs it is paused.
    bool OnTaskAnimate() override;

    // The script's `select_app`: choosing the open application again does nothing; 1 to 3
    // opens that one, 0 closes the open one.
    void select_app(int n);
    // Hides every application, then shows application n when there is one.
    void app_select(int n);
    // The y a button (1-based) glides to: the column centred on center_y, with the gap of an
    // open application directly below its button.
    float button_target(int a) const;
    // Each button a step towards its target, snapping onto it within the magnet.
    void buttons_move();
    // The buttons' present positions become the positions they glide from.
    void positions_record();
    // Shows the message of that string id in place of the buttons and the instructions, starts
    // the icon's blink and empties the game's pending message.
    void message_show(const KS50::TString& text_id);

    // The game window found at opening while it still holds the board paused then, else null.
    win_game* game_window() const;
    int selected_app() const { return selected_app_; }
    const std::vector<KS50::TWindow*>& buttons() const { return buttons_; }
    const std::vector<std::pair<float, float>>& button_positions() const { return positions_; }
    const std::vector<win_ipad_app*>& apps() const { return apps_; }
    const ent_texture_somnar& overlay() const { return overlay_; }
    const ent_texture_somnar& icon() const { return icon_; }
    const countdown& blink() const { return blink_; }

    int center_y = 0;
    int button_height = 0;
    int app_height = 0;
    float button_force = 0;
    int button_magnet = 0;

private:
    // Reads the global table "ipad".
    void settings_read();
    // The device picture's glass and message icon, placed on the picture.
    void pictures_place();
    // Loads the picture when the game's folders hold it.
    static void picture_load(ent_texture& entity, const char* file);
    // Logs a required child the script did not make.
    void missing_log(const char* name) const;

    ent_texture_somnar overlay_;
    ent_texture_somnar icon_;
    countdown blink_;
    // What identifies the game window found at opening: its board (never dereferenced unless
    // the game window found again holds the same one).
    const game_board* paused_board_ = nullptr;
    bool device_found_ = false;
    int selected_app_ = 0;
    std::vector<KS50::TWindow*> buttons_;
    std::vector<std::pair<float, float>> positions_;
    std::vector<win_ipad_app*> apps_;
    std::unique_ptr<win_ipad_globals> bindable_;
    window_globals globals_;
};
