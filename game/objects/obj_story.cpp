/*
 * Shows a story page: text typed out letter by letter over a curtain, with an optional sound and
 * voice, until the player goes on. init() fixes the text box, builds the teletype and loads the
 * voice; break_open() starts the click delay and the sounds and has story_place() set out the
 * page. While the page shows, post_draw() advances the typing and the delay, and break_continue()
 * refuses to close until both are done. The 2-D page adds a photo, a mirrored alternative layout
 * and a looping highlight animation on top of the same sequence.
 */
#include "game/objects/obj_story.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/flow/game_options.h"
#include "game/flow/scene.h"
#include "game/model/datatype.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "game/model/screen_metrics.h"
#include "game/model/text_escape.h"
#include "game/model/var_bind.h"
#include "services/game_state/game_state.h"

namespace {

constexpr const char* kChannel = "story";
// The sound group whose volume follows the voice level.
constexpr int kVoiceGroup = 2;
// The curtain kinds: with a hole around the object, plain, and none drawn.
constexpr int kCurtainWithHole = 0;

// A missing settings table is accepted here and in the two readers below, and gives 0 or an empty
// string, so init() needs no check of its own.
int setting_int(const KS50::TLuaTable* settings, const char* key) {
    return settings != nullptr ? KS50::ScriptInt(settings->GetNumber(key, 0), 0, key) : 0;
}

float setting_float(const KS50::TLuaTable* settings, const char* key) {
    return settings != nullptr ? static_cast<float>(settings->GetNumber(key, 0)) : 0;
}

KS50::TString setting_string(const KS50::TLuaTable* settings, const char* key) {
    return settings != nullptr ? settings->GetString(key, KS50::TString()) : KS50::TString();
}

// A name from data that may stand as one component of a file path: nothing that climbs out of
// the voice folder or turns the sound into a loop.
bool plain_component(const KS50::TString& name) {
    return name.IsNotEmpty() && name != "." && name != ".." && name.Find("/") < 0 &&
           name.Find("\\") < 0 && name.Find(":") < 0 && name.Find(" loop") < 0;
}

float screen_width() {
    return 2 * screen_half_width;
}

}  // namespace

obj_story::obj_story(int kind_id, const char* kind_text) : obj_break(kind_id, kind_text) {}

// The curtain belongs to the board and is shared by its pages, so only a page that raised it and
// has not yet closed may hide it. The board must still be alive at this point.
obj_story::~obj_story() {
    // A page deleted while open (its scene unloaded) takes its curtain down with it.
    if (curtain_up_ && owner_board != nullptr) {
        owner_board->story_curtain.hide();
    }
}

void obj_story::declare_properties(var_bind_callback& binder) {
    obj_break::declare_properties(binder);
    declare_property(binder, "story", &story, kVarGameString, "Text.", "");
    declare_property(binder, "on_story_read", &on_story_read, kVarFunction,
                     "To be executed after user continues.", "");
    declare_property(binder, "darkener_kind", &darkener_kind, kVarInt,
                     "Kind of darkener. 0 = with hole, 1 = plain, 2 = transparent. 1 and 2 will "
                     "have the text in the center of the screen.",
                     "1");
    // The slot that break_open() plays from comes from the board alone; without a board the
    // property is still declared, but no slot is set here.
    if (owner_board != nullptr) {
        story_sound_slot_ = owner_board->bind_sound_property(
            story_sound, binder, "story_sound", &owner_board->default_sound(board::kSoundStory),
            false, story_sound_owned_);
    } else {
        declare_property(binder, "story_sound", &story_sound, kVarString,
                         "Played when the story appears.", "");
    }
    declare_property(binder, "text_x", &text_x, kVarFloat,
                     "If you want the text to appear at fixed position. 0 means automatic.", "0");
    declare_property(binder, "text_y", &text_y, kVarFloat,
                     "If you want the text to appear at fixed position. 0 means automatic.", "0");
    declare_int_property(binder, "text_width", &text_width, 0, kMaxTextBoxSide,
                         "If you want the text to have fixed width. 0 means automatic.", "0");
    declare_int_property(binder, "text_height", &text_height, 0, kMaxTextBoxSide,
                         "If you want the text to have fixed height. 0 means automatic.", "0");
}

// The caller owns the returned table and must keep it alive while using the raw pointer taken from
// it. The result is null without a board or a script.
std::unique_ptr<KS50::TLuaTable> obj_story::settings_get() const {
    KS50::TScript* script = owner_board != nullptr ? owner_board->script_get() : nullptr;
    return script != nullptr ? script->GetGlobalTable(kSettingsTable) : nullptr;
}

bool obj_story::do_not_disturb() const {
    return debug_mode() && owner_board != nullptr && owner_board->flags.do_not_disturb;
}

void obj_story::init() {
    obj_break::init();
    const std::unique_ptr<KS50::TLuaTable> settings = settings_get();
    const KS50::TLuaTable* s = settings.get();
    text_dx = setting_int(s, "text_dx");
    text_dy = setting_int(s, "text_dy");
    // A size of 0 is replaced for good by the one from the settings, so from here on text_width
    // and text_height hold the real box, which story_place() halves to centre the text. This must
    // come before the layout is filled in.
    if (text_height == 0) {
        text_height = setting_int(s, "text_height");
    }
    if (text_width == 0) {
        text_width = setting_int(s, "text_width");
    }
    text_spec layout;
    layout.text = text_escape_html(story);
    layout.width = text_width;
    layout.height = text_height;
    layout.align = 0;
    layout.font = setting_string(s, "text_font");
    layout.font_size = setting_int(s, "text_line_height");
    teletype.graphic_build(layout);
    teletype.highlight_on = true;
    teletype.seconds_per_letter = setting_float(s, "char_delay");
    time_to_click = setting_float(s, "time_to_click");
    showing = false;

    // The choice is remembered because the file is loaded only here. break_open() asks the option
    // again, so switching voices off later silences the page, while switching them on later does
    // not try to play a voice that was never loaded.
    voice_wanted = game_options::is_voiceover_active();
    if (!voice_wanted) {
        return;
    }
    const scene* holder = static_cast<const scene*>(scene_record);
    const KS50::TString scene_name = holder != nullptr ? holder->name : KS50::TString();
    if (!plain_component(scene_name) || !plain_component(name)) {
        game_log(kChannel, "No voice for the story \"%s\" of the scene \"%s\"", name.CStr(),
                 scene_name.CStr());
        return;
    }
    // For a scene "cellar" and an object "letter" the path is the voice folder followed by
    // "cellar/letter.ogg". A file that fails to load is only logged, and the page works without
    // it.
    const KS50::TString file = KS50::TString(kVoiceFolder) + scene_name + "/" + name + ".ogg";
    if (!voice.load(file, false, kVoiceGroup, false)) {
        game_log(kChannel, "Voice not found: %s", file.CStr());
    }
}

void obj_story::post_draw() {
    if (!showing) {
        return;
    }
    const float seconds = page_frame_time();
    teletype.draw_after(seconds, teletype.x, teletype.y);
    // The delay runs down only while the page is showing and stops at exactly 0: with 0.05 s left
    // and a frame of 0.1 s it would reach -0.05 and is set back.
    if (click_delay_left > 0) {
        click_delay_left -= seconds;
        if (click_delay_left < 0) {
            click_delay_left = 0;
        }
    }
    if (do_not_disturb()) {
        click(0, 0);
    }
}

// Typing, click delay and photo fade all take their time from here, so they keep pace with the
// board's clock, or with the game's when there is no board.
float obj_story::page_frame_time() const {
    return owner_board != nullptr ? owner_board->frame_time() : game_frame_time();
}

void obj_story::metrics_set(const char* key, int value) const {
    if (owner_board == nullptr || !owner_board->metrics_on) {
        return;
    }
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue(key, value);
    }
}

// The delay is set before any click can be sent, since break_continue() tests it. In
// do-not-disturb mode the page is clicked at once and its sound is skipped. story_place() is
// virtual, so a 2-D page also places its photo here. The two ScreenTime values set to 1 are put
// back to 0 in break_continue().
void obj_story::break_open() {
    obj_break::break_open();
    click_delay_left = time_to_click;
    if (do_not_disturb()) {
        click(0, 0);
    } else if (story_sound_slot_ != nullptr) {
        object_sound_play(*story_sound_slot_);
    }
    if (voice_wanted && game_options::is_voiceover_active()) {
        voice.play();
    }
    float px = 0, py = 0;
    pos_get(px, py);
    story_place(px, py);
    metrics_set("SessionStoryObjectScreenTime", 1);
    metrics_set("SceneStoryObjectScreenTime", 1);
    metrics_set("++SessionStoryObjectTimes", 0);
    metrics_set("++SceneStoryObjectTimes", 0);
}

// Returns false while the page has to stay. With a time_to_click of 2 s, a click at 0.5 s
// completes the text but keeps the page, one at 1 s still does nothing more, and one at 2.1 s
// closes it. A click after the delay but during the typing also only completes the text.
bool obj_story::break_continue(float px, float py) {
    if (click_delay_left > 0 || !teletype.is_complete()) {
        teletype.complete();
        return false;
    }
    voice.stop();
    metrics_set("SessionStoryObjectScreenTime", 0);
    metrics_set("SceneStoryObjectScreenTime", 0);
    if (owner_board != nullptr) {
        owner_board->story_curtain.hide();
    }
    // Cleared together with the hiding, so that the destructor does not later take down a curtain
    // another page has raised. The teletype is rewound so that a reopened page types its text from
    // the start.
    curtain_up_ = false;
    teletype.restart();
    script_call(on_story_read.get());
    return obj_break::break_continue(px, py);
}

// Raises the curtain, centred on the object for the kind with a hole and on the screen for the
// others, then places the text box on the half of the screen away from the object.
void obj_story::story_place(float px, float py) {
    const float w = screen_width();
    if (owner_board != nullptr) {
        screen_fader& curtain = owner_board->story_curtain;
        curtain.select_texture(darkener_kind);
        if (darkener_kind == kCurtainWithHole) {
            curtain.show(px, py);
        } else {
            curtain.show(screen_half_width, screen_half_height);
        }
        curtain_up_ = true;
    }
    float corner_x = 0;
    // A fixed text_x is the middle of the box: 400 with a width of 300 gives a corner at 250.
    // Otherwise, on a screen 1000 wide with text_dx 40, an object at 700 puts the corner at 40 and
    // one at 300 puts it at 540. An object exactly on the middle counts as right.
    if (text_x != 0) {
        corner_x = text_x - text_width / 2;
    } else {
        corner_x = px >= w / 2 ? text_dx : w / 2 + text_dx;
    }
    const float corner_y = text_y != 0 ? text_y - text_height / 2 : text_dy;
    teletype.pos_corner_set(corner_x, corner_y);
}

// --- The 2-D page ------------------------------------------------------------------------------

obj_story_2d::~obj_story_2d() = default;

void obj_story_2d::declare_properties(var_bind_callback& binder) {
    obj_story::declare_properties(binder);
    declare_property(binder, "photo", &photo, kVarString, "An optional picture.", "");
    declare_property(binder, "photo_scale", &photo_scale, kVarFloat, "Picture's scale.", "1");
    declare_property(binder, "highlight", &highlight, kVarBool,
                     "Shows a highlight around the object.", "false");
    declare_property(binder, "alternative", &alternative, kVarBool,
                     "If true, the story is presented with an alternative presentation.", "false");
}

// The base init runs first because it builds the teletype and sets the text offsets and size that
// the alternative layout then overwrites.
void obj_story_2d::init() {
    obj_story::init();
    if (photo.IsNotEmpty()) {
        photo_entity.load_image(photo);
        photo_entity.scale_set(photo_scale);
    }
    const std::unique_ptr<KS50::TLuaTable> settings = settings_get();
    const KS50::TLuaTable* s = settings.get();
    // The alternative picture is loaded into the same entity and so takes the place of `photo`.
    // The alternative size also replaces any width and height given by the scene, and since the
    // teletype is already built, it has to be resized along with the two fields that story_place()
    // reads.
    if (alternative) {
        photo_entity.load_image(setting_string(s, "alt_photo_file"));
        photo_dx = setting_int(s, "alt_photo_dx");
        photo_dy = setting_int(s, "alt_photo_dy");
        const int alt_width = setting_int(s, "alt_text_width");
        const int alt_height = setting_int(s, "alt_text_height");
        teletype.size_set(alt_width, alt_height);
        text_dx = setting_int(s, "alt_text_dx");
        text_dy = setting_int(s, "alt_text_dy");
        text_width = alt_width;
        text_height = alt_height;
    } else {
        photo_dx = setting_int(s, "photo_dx");
        photo_dy = setting_int(s, "photo_dy");
    }
    const KS50::TString animation_file = setting_string(s, "animation_file");
    KS50::TScript* script = owner_board != nullptr ? owner_board->script_get() : nullptr;
    if (animation_file.IsNotEmpty() && script != nullptr) {
        // A table another page's file left behind is not this page's animation.
        script->DoLuaString("history_obj = nil");
        const KS50::TString path = path_helper::find(animation_file);
        if (path.IsEmpty() || !script->DoFile(path)) {
            game_log(kChannel, "Highlight animation not loaded: %s", animation_file.CStr());
        } else if (std::unique_ptr<KS50::TLuaTable> tracks =
                       script->GetGlobalTable("history_obj")) {
            highlight_timeline.load(*tracks);
        }
    }
    highlight_timeline.looping = true;
}

void obj_story_2d::break_open() {
    // Only a highlighted page starts its photo from fully transparent; otherwise the photo keeps
    // the alpha it had.
    if (highlight) {
        photo_entity.alpha_set(0);
    }
    obj_story::break_open();
}

void obj_story_2d::update() {
    if (showing && highlight) {
        // The offset is the object's position noted by story_place() when the page opened, so the
        // highlight does not follow an object that moves while the page is up.
        highlight_timeline.offset_set(highlight_x, highlight_y);
        highlight_timeline.update();
    }
    obj_story::update();
}

// The order of drawing is the order of layers: photo, then highlight, then the text from the base
// on top. The alpha is capped, so 0.95 plus a frame of 0.1 s gives 1 and not 1.05.
void obj_story_2d::post_draw() {
    if (showing) {
        // The photo fades in over a second and stays opaque.
        float alpha = photo_entity.alpha_get() + page_frame_time();
        photo_entity.alpha_set(alpha > 1 ? 1 : alpha);
        photo_entity.draw_at(photo_x, photo_y);
        if (highlight) {
            highlight_timeline.draw();
        }
    }
    obj_story::post_draw();
}

// The base call raises the curtain and gives the text its usual place; what follows adds the photo
// and, for the alternative layout, may move the text again. The photo goes to the same side as the
// text, away from the object.
void obj_story_2d::story_place(float px, float py) {
    obj_story::story_place(px, py);
    highlight_x = px;
    highlight_y = py;
    const float w = screen_width();
    const bool right_half = px >= w / 2;
    if (!alternative) {
        photo_x = right_half ? photo_dx : w / 2 + photo_dx;
        photo_y = text_dy / 2;
        return;
    }
    photo_entity.mirror_h = !right_half;
    photo_x = right_half ? photo_dx : w - photo_dx;
    photo_y = photo_dy;
    // On the right of the object the base placement (the alternative offsets from the left
    // edge) stands; on its left the text keeps the same distance from the right edge. The
    // text's own position properties are left as the scene gave them, so a later page placed
    // on the other side is not moved by this one.
    if (!right_half && text_x == 0) {
        const float corner_y = text_y != 0 ? text_y - static_cast<float>(text_height / 2)
                                           : static_cast<float>(text_dy);
        // With a screen 1000 wide, text_dx 100 and text_width 300, the corner lands at 600 and the
        // box ends at 900, leaving the same 100 on the right that the other side leaves on the
        // left. The height is worked out again as in the base, because the corner is set as a
        // pair.
        teletype.pos_corner_set(w - static_cast<float>(text_dx + text_width), corner_y);
    }
}
