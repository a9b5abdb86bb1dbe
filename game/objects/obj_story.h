// Story pages: break objects that darken the screen around themselves and type a text next
// to them; the player clicks to finish the text and again to close the page. The 2-D kind
// adds a photo, a looping highlight animation and an alternative layout. Both read their
// layout from the Lua table "obj_story_settings".
#pragma once

#include <memory>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/ent_text_teletype.h"
#include "game/model/ent_texture_somnar.h"
#include "game/model/object_sound.h"
#include "game/model/sp_timeline.h"
#include "game/objects/obj_break.h"

namespace KS50 {
class TLuaTable;
}

class obj_story : public obj_break {
public:
    // The folder of the spoken texts: "<folder><scene>/<object>.ogg".
    static constexpr const char* kVoiceFolder = "sounds/stories/";
    static constexpr const char* kSettingsTable = "obj_story_settings";

    obj_story() : obj_story(kKindObjStory, "obj_story") {}
    ~obj_story() override;

protected:
    obj_story(int kind_id, const char* kind_text);

public:
    void declare_properties(var_bind_callback& binder) override;
    // Builds the typed text from the settings and, with the voice-over on, loads the voice.
    void init() override;
    // Types the text while the page shows and counts down the click delay.
    void post_draw() override;
    // Opens the page: click delay, sounds, curtain and text placed for the object's position.
    void break_open() override;
    // Closes the page when the text is complete and the click delay has run out; otherwise
    // reveals the whole text and keeps the page open.
    bool break_continue(float px, float py) override;
    // Shows the curtain and places the text for an object at (px, py).
    virtual void story_place(float px, float py);

    // The page's text (the text of the string id `story`).
    KS50::TString story;
    std::unique_ptr<KS50::TLuaFunction> on_story_read;
    int darkener_kind = 1;
    KS50::TString story_sound;
    float text_x = 0;
    float text_y = 0;
    int text_width = 0;
    int text_height = 0;
    int text_dx = 0;
    int text_dy = 0;
    float time_to_click = 0;
    float click_delay_left = 0;
    ent_text_teletype teletype;
    object_sound voice;
    // Whether the voice was asked for at init (the voice-over option was on).
    bool voice_wanted = false;

protected:
    // The settings table, or null when the board's script has none.
    std::unique_ptr<KS50::TLuaTable> settings_get() const;
    // The board's setting that stands in for the page's own automatic actions in debug runs.
    bool do_not_disturb() const;
    // The frame time of the page's own window: the game-wide one is whichever window drew
    // last, and a window drawn over the paused game would carry the page on under the pause.
    float page_frame_time() const;

private:
    void metrics_set(const char* key, int value) const;

    object_sound* story_sound_slot_ = nullptr;
    std::unique_ptr<object_sound> story_sound_owned_;
    // From the page's curtain shown to the page closed.
    bool curtain_up_ = false;
};

class obj_story_2d : public obj_story {
public:
    obj_story_2d() = default;
    ~obj_story_2d() override;

    void declare_properties(var_bind_callback& binder) override;
    // The page, then the photo, the layout of the settings and the highlight animation.
    void init() override;
    // Moves and plays the highlight while the page shows.
    void update() override;
    // Fades the photo in and draws it and the highlight while the page shows.
    void post_draw() override;
    void break_open() override;
    void story_place(float px, float py) override;

    KS50::TString photo;
    float photo_scale = 1;
    bool highlight = false;
    bool alternative = false;
    ent_texture_somnar photo_entity;
    int photo_dx = 0;
    int photo_dy = 0;
    float photo_x = 0;
    float photo_y = 0;
    float highlight_x = 0;
    float highlight_y = 0;
    sp_timeline highlight_timeline;
};
