// A recharging button of the game screen: it fills over time and can only be used when full.
// Its picture is the group "grp" of a layout file, the clickable child "button" inside it;
// a click on a full button runs the button's action and spends "use_val" of the charge, a
// click before that shows "text_refilling" in the description box. `puntitos_cooldown` shows
// the charge as a row of dots; the hint and skip buttons derive from it.
#pragma once

#include "core/text/string.h"
#include "game/model/entity.h"
#include "game/model/entity_layout.h"
#include "game/model/game_manager.h"
#include "game/model/object_sound.h"

class board;
class button;
class cooldown;
class ent_group;

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

class cooldown_button_cb : public ent_2d_generic_on_click {
public:
    void on_click(float x, float y) override;

    cooldown* owner = nullptr;
};

class cooldown : public game_manager {
public:
    cooldown();
    ~cooldown() override;

    // Joins the board (active), empty, and reads the configuration: "time" (seconds to full),
    // "use_val", "hide_button", the three tooltip and text keys and "complete_snd"; the layout
    // file's entities go to the board's overlay layer.
    void load(board& owner, const KS50::TLuaTable* table, const KS50::TString& layout_file);
    // Fills by the frame time while active and charging.
    void update() override;
    // The group "grp" while active.
    void draw() override;
    // The button takes clicks only while active.
    void set_active(bool on) override;
    virtual void set_fill(float value) = 0;
    // The action of a full button; true when the charge is to be spent.
    virtual bool use() = 0;
    virtual void set_charging(bool on);

    // Empty again.
    void reset() { fill_update(0); }
    // The fill becomes the value: 1 and above is full (clamped to 1), which plays the
    // complete sound once when the button was not full already.
    void fill_update(float value);
    void ready_set(bool on);
    // Seconds to full; 0 or less (or a missing time) fills at the next update.
    void time_set(float seconds);
    // The button's click: a full button runs its action, else the refilling text shows.
    void press();
    // The script of the configuration and the actions, before or without a board.
    void script_set(KS50::TScript* script) { script_ = script; }

    KS50::TString text_refilling;
    bool charged = false;
    float fill = 0;
    // Charge per second; unused while `instant`.
    float speed = 0;
    bool instant = false;
    bool charging = true;
    float cost = 0;
    bool hide_button = false;
    int button_index = -1;
    object_sound complete_sound;
    // How often the charge has come full (the complete sound's plays).
    int completions = 0;
    bool ready = false;
    KS50::TString full_tooltip;
    KS50::TString refilling_tooltip;
    entity_layout layout;
    button* btn = nullptr;
    cooldown_button_cb callback;
    ent_group* grp = nullptr;
    board* owner_board = nullptr;

protected:
    // One more of the current player's uses of this kind ("help_tips", "puzzle_skips"): kept
    // with the player for the final score, zeroed when a playthrough starts over. It is stored
    // by the next game save's commit, with the game it was used in.
    static void count_use(const char* player_key);

    // The script the configuration came from (the board's).
    KS50::TScript* script_ = nullptr;
};

// The charge drawn as `num` dots from (x1, y1) relative to the group, `xsep`, `ysep` apart.
class puntitos_cooldown : public cooldown {
public:
    // The cooldown's load, then "puntito" of the layout and "num", "x1", "y1", "xsep", "ysep".
    void load_dots(board& owner, const KS50::TLuaTable* table, const KS50::TString& layout_file);
    void draw() override;
    void set_fill(float value) override { shown_fill = value; }
    // How many dots the present fill shows.
    int dot_count() const;

    ent_2d* dot = nullptr;
    float x1 = 0;
    float y1 = 0;
    float xsep = 0;
    float ysep = 0;
    // Dots a configuration may ask for: every one is drawn every frame.
    static constexpr int kMaxDots = 1000;
    int num = 0;
    float shown_fill = 0;
};
