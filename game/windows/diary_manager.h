// The diary button on the game screen and what it does: it plays its animation forwards when
// the pointer enters it and backwards when it leaves, with a sound each time; on the game's
// request it flashes with particles; a message left for the player makes it beep and blink and,
// after a delay, open the diary by itself. A click opens the diary (the window script
// "windows/ipad/ipad.lua" in a modal window of its own, which the board closes by its name).
//
// Its configuration is the global Lua table "diary_button" of the board's script, read when
// the board attaches the manager; start-up installs the maker (`diary_manager::install`) so
// that every board the game makes holds one.
#pragma once

#include <memory>

#include "game/flow/diary_link.h"
#include "game/model/countdown.h"
#include "game/model/ent_animation.h"
#include "game/model/ent_part.h"
#include "game/model/ent_texture_somnar.h"
#include "game/model/object_sound.h"
#include "game/windows/diary_button.h"

class ent_container;

class diary_manager : public diary_link {
public:
    static constexpr const char* kConfTable = "diary_button";
    static constexpr const char* kScript = "windows/ipad/ipad.lua";
    static constexpr const char* kVisitsMetric = "++DiaryVisits";

    diary_manager();
    // The button leaves the board's entity layer before it goes.
    ~diary_manager() override;

    // Makes the board's diary managers of this kind from now on.
    static void install();
    static void uninstall();

    // Joins the board inactive, reads "diary_button" and puts the button in the board's own
    // layer of the game window's entity layers. Attaching again reads the table afresh.
    void attach(manager_board* owner) override;
    void update() override;
    void draw() override;
    void effect_start() override;
    // Stores the pending message and starts the delay after which the diary opens by itself.
    void message_set(const KS50::TString& text_id, bool skip_on_hard) override;

    // The pointer's notices; the last update's view of them decides whether anything plays,
    // so an enter and a leave between two frames play nothing.
    void hover_on() { hovered = true; }
    void hover_off() { hovered = false; }
    // Nothing while inactive or while a message's delay runs; otherwise counts a visit, plays
    // the click and opens the diary.
    void diary_open();

    ent_animation animation;
    object_sound hover_sound;
    object_sound click_sound;
    diary_button button;
    bool hovered = false;
    bool previous_hovered = false;
    ent_part particles;
    object_sound effect_sound;
    countdown rise;
    countdown fall;
    bool effect_running = false;
    countdown message_delay;
    countdown beep;
    object_sound beep_sound;
    ent_texture_somnar beep_picture;
    float x = 0;
    float y = 0;

private:
    // The entity layers the button was put in; it leaves them with the manager.
    ent_container* layer_ = nullptr;
};
