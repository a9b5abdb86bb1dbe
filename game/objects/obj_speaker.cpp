/*
 * Runs a branching conversation as a break: one bubble for a spoken line, or the last line with a
 * list of answers to click. init reads the layout, builds the pictures and texts, loads the plot
 * and restores its progress; break_open then starts the first line. From there either the line
 * timer in update or a click in break_continue moves the plot on, and both ways end in finish.
 * Progress is saved after each step, in the node name properties and in the level's script table.
 * Drawing and click testing share the same bubble measurements, so they must change together.
 */
#include "game/objects/obj_speaker.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/model/datatype.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/model/mouse_state.h"
#include "game/model/path_helper.h"
#include "game/model/screen_metrics.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "obj_speaker";
// The level table of the current level, in which speakers keep their progress.
constexpr const char* kLevelTable = "lv";

const char* const kBubbleFiles[2][obj_speaker::kPieceCount] = {
    {"misc/conversation/talk_top.png", "misc/conversation/talk_line.png",
     "misc/conversation/talk_bottom.png"},
    {"misc/conversation/talk_top_hi.png", "misc/conversation/talk_line_hi.png",
     "misc/conversation/talk_bottom_hi.png"},
};

float clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// The level table; made empty when the level has none yet and `make` asks for it. A global of
// that name that is no table is left alone.
std::unique_ptr<KS50::TLuaTable> level_table(KS50::TScript& script, bool make) {
    // The value looked up stays on the Lua stack until the pop below; without that pop each call
    // would leave one more slot in use.
    lua_State* state = script.GetState();
    KS50::GetGlobalRaw(state, kLevelTable);
    const bool missing = lua_isnil(state, -1);
    lua_pop(state, 1);
    if (missing && make) {
        lua_newtable(state);
        KS50::SetGlobalRaw(state, kLevelTable);
    }
    return script.GetGlobalTable(kLevelTable);
}

// A new, empty Lua table.
std::unique_ptr<KS50::TLuaTable> new_table(KS50::TScript& script) {
    lua_State* state = script.GetState();
    // The wrapper is made from the table just left on top of the stack, so nothing may be pushed
    // between these two lines.
    lua_newtable(state);
    return std::make_unique<KS50::TLuaTable>(state);
}

// A side of the text box: the bubble's side less the gap on both ends, at least 1 (a side of 0
// would ask the text for a box fitted to the text instead).
int box_side(int bubble_side, int gap) {
    // Worked out in 64 bits, because doubling a large gap can overflow an int. A side of 300 with
    // a gap of 20 gives 260; with a gap of 200 it comes to -100 and is raised to 1.
    const long long side = static_cast<long long>(bubble_side) - 2LL * gap;
    return static_cast<int>(std::clamp<long long>(side, 1, std::numeric_limits<int>::max()));
}

void play(object_sound* sound) {
    if (sound != nullptr) {
        sound->play();
    }
}

}  // namespace

const char* obj_speaker::bubble_file(bubble_piece piece, bool highlighted) {
    return kBubbleFiles[highlighted ? 1 : 0][piece];
}

obj_speaker::obj_speaker() : obj_break(kKindObjSpeaker, "obj_speaker") {}

obj_speaker::~obj_speaker() = default;

void obj_speaker::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "conversation_file", &conversation_file, kVarString,
                     "Conversation file.", "");
    declare_property(binder, "image1_x", &image1_x, kVarFloat, "Interlocutor 1 x.", "0");
    declare_property(binder, "image1_y", &image1_y, kVarFloat, "Interlocutor 1 y.", "0");
    declare_color_property(binder, "text_color1", &text_color1, "Color of interlocutor 1 text.",
                           "16777215");
    declare_property(binder, "image2_x", &image2_x, kVarFloat, "Interlocutor 2 x.", "0");
    declare_property(binder, "image2_y", &image2_y, kVarFloat, "Interlocutor 2 y.", "0");
    declare_color_property(binder, "text_color2", &text_color2, "Color of interlocutor 2 text.",
                           "16777215");
    declare_property(binder, "on_start", &on_start, kVarFunction, "Start speaking function.", "");
    declare_property(binder, "on_finish", &on_finish, kVarFunction, "Finish speaking function.",
                     "");
    declare_property(binder, "current_node", &current_node, kVarString, "Current node.", "");
    declare_property(binder, "previous_node", &previous_node, kVarString, "Previous node.", "");
    obj_break::declare_properties(binder);
}

KS50::TScript* obj_speaker::script() const {
    if (owner_board != nullptr && owner_board->script_get() != nullptr) {
        return owner_board->script_get();
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

// An empty name or a file that is not found clears the texture, so a picture that was loaded
// before does not stay on screen under the new name.
void obj_speaker::picture_load(ent_texture& picture, const TString& file_name) {
    const TString found = file_name.IsEmpty() ? TString() : path_helper::find(file_name);
    if (found.IsEmpty()) {
        picture.texture_set(nullptr);
        return;
    }
    picture.load_image(found);
}

void obj_speaker::init() {
    KS50::TScript* game_script = script();
    std::unique_ptr<KS50::TLuaTable> settings =
        game_script != nullptr ? game_script->GetGlobalTable(kSettingsTable) : nullptr;
    // Without a script or a settings table each number read here is 0, and init still runs to its
    // end.
    auto number = [&settings](const char* key) {
        return settings ? settings->GetNumber(key, 0) : 0.0;
    };
    text_gap = KS50::ScriptInt(number("text_gap"), 0, "text_gap");
    answer_gap = KS50::ScriptInt(number("answer_gap"), 0, "answer_gap");
    text_width = KS50::ScriptInt(number("text_width"), 0, kMaxTextBoxSide, 0, "text_width");
    text_height = KS50::ScriptInt(number("text_height"), 0, kMaxTextBoxSide, 0, "text_height");
    text_dx = KS50::ScriptInt(number("text_dx"), 0, "text_dx");
    text_dy = KS50::ScriptInt(number("text_dy"), 0, "text_dy");
    char_delay = static_cast<float>(number("char_delay"));
    text_line_height = KS50::ScriptInt(number("text_line_height"), 0, "text_line_height");
    fade_time = static_cast<float>(number("fade_time"));

    text_spec spec;
    spec.text = TString();
    spec.width = box_side(text_width, text_gap);
    spec.height = box_side(text_height, text_gap);
    spec.align = kAlignLeft;
    spec.font_size = std::max(1, text_line_height);
    // Two texts with the same box: bubble_lines puts strings into measure_text to size bubbles,
    // which leaves the string, colour and alpha of speech_text, the one that is drawn, untouched.
    for (std::unique_ptr<ent_text>* text : {&speech_text, &measure_text}) {
        *text = std::make_unique<ent_text>();
        (*text)->graphic_build(spec);
    }
    for (int highlighted = 0; highlighted < 2; ++highlighted) {
        for (int p = 0; p < kPieceCount; ++p) {
            // The normal pieces come first and the highlighted ones after them; piece() relies on
            // the same order.
            std::unique_ptr<ent_texture>& bubble = bubbles[highlighted * kPieceCount + p];
            bubble = std::make_unique<ent_texture>();
            picture_load(*bubble, bubble_file(static_cast<bubble_piece>(p), highlighted != 0));
        }
    }
    // Only the normal pieces are measured, and their heights lay out both sets. Highlighted
    // pictures of other heights would leave gaps or overlap.
    top_height = piece(kTop, false).height;
    line_height = piece(kLine, false).height;
    bottom_height = piece(kBottom, false).height;
    fade_timer.range_set(fade_time, 0);

    // Cleared first, so a file that is not found leaves no nodes of an earlier plot behind.
    plot.clear();
    const TString file = path_helper::find(conversation_file);
    if (game_script != nullptr && file.IsNotEmpty()) {
        plot.load(*game_script, file);
    }
    // Must follow the load: the saved progress and node names refer to the plot just read.
    restore_state();
    obj_break::init();
}

ent_texture& obj_speaker::piece(bubble_piece which, bool highlighted) const {
    return *bubbles[(highlighted ? kPieceCount : 0) + which];
}

// The start function and the node's action both run before `plot.current` is tested, because
// either may move the plot, the script for instance through goto_node. `ended_` is cleared first
// so that a conversation opened again does not close at once.
void obj_speaker::break_open() {
    obj_break::break_open();
    ended_ = false;
    script_call(on_start.get());
    plot.run_action();
    // Without a line to show the conversation closes at its first update.
    if (plot.current != nullptr) {
        start_line();
    }
}

void obj_speaker::start_line() {
    // The time a line stays grows with its length after game_string has turned it into the text
    // shown: 40 characters at a delay of 0.05 give 2.
    line_timer.range_set(
        static_cast<float>(game_string(plot.current_string()).Length()) * char_delay, 0);
    line_timer.start();
    // A line with no time at all goes on at the next update.
    if (!line_timer.running()) {
        line_timer.expired = true;
    }
    // Each new line or set of answers fades in from the start again.
    fade_timer.start();
    if (owner_board != nullptr) {
        play(&owner_board->default_sound(board::kSoundBubble));
    }
}

void obj_speaker::update() {
    obj_break::update();
    if (!showing) {
        return;
    }
    // Nothing to show (or the timer ran the plot out): the conversation closes.
    if (ended_ || plot.current == nullptr) {
        queue_continue();
        return;
    }
    fade_timer.tick();
    // Answers wait for a click without a time limit, so the line timer is not even ticked.
    if (plot.current->has_answers()) {
        return;
    }
    line_timer.tick();
    if (!line_timer.take_expired()) {
        return;
    }
    if (plot.advance()) {
        start_line();
        save_state();
        return;
    }
    // The last line's post action has run: the close must not advance a second time.
    ended_ = true;
    queue_continue();
}

// Closes the conversation through the board's queue when this object is at its front, so that the
// manager takes part in the closing. The point 0, 0 is not looked up: update comes here only with
// `ended_` set or with no current node, and break_continue then goes straight to finish.
void obj_speaker::queue_continue() {
    if (owner_board != nullptr && !owner_board->break_manager.queue.empty() &&
        owner_board->break_manager.queue.front() == this) {
        owner_board->break_manager.hit_front(0, 0);
        return;
    }
    // Opened outside the board's queue: nobody else would close it.
    break_continue(0, 0);
}

// A click on a plain line skips the rest of its time; with answers shown, the click's position
// picks one. False means that the conversation goes on. Once the plot has no next step, or
// `ended_` says that update has already taken the last one, finish gives the result.
bool obj_speaker::break_continue(float px, float py) {
    if (!ended_ && plot.current != nullptr) {
        const bool goes_on =
            plot.current->has_answers() ? plot.choose(answer_at(px, py)) : plot.advance();
        if (goes_on) {
            start_line();
            save_state();
            return false;
        }
    }
    return finish();
}

bool obj_speaker::finish() {
    ended_ = false;
    // Runs before the save, so a node the script chooses here is the one recorded, and a later
    // opening starts from it.
    script_call(on_finish.get());
    save_state();
    return obj_break::break_continue(0, 0);
}

void obj_speaker::goto_node(const TString& node_name) {
    plot.set_current(node_name);
    save_state();
}

// The node names go into the properties first, so they are kept even when there is no level table
// for the rest.
void obj_speaker::save_state() {
    current_node = plot.current_name();
    previous_node = plot.previous_name();
    KS50::TScript* game_script = script();
    std::unique_ptr<KS50::TLuaTable> level =
        game_script != nullptr ? level_table(*game_script, true) : nullptr;
    if (!level) {
        game_log(kChannel, "%s: no level table keeps the conversation's progress", name.CStr());
        return;
    }
    // A fresh table replaces the old one whole, so entries the plot no longer writes do not
    // linger. The key is built from the object's name: speakers in one level need different names,
    // or they would overwrite each other's progress.
    std::unique_ptr<KS50::TLuaTable> progress = new_table(*game_script);
    plot.spent_write(*progress);
    level->SetTable(TString(kProgressKeyPrefix) + name, progress.get());
}

void obj_speaker::restore_state() {
    KS50::TScript* game_script = script();
    // Reading does not create the level table; a level without one simply has no progress to
    // restore. Empty node names likewise leave the plot where loading put it.
    std::unique_ptr<KS50::TLuaTable> level =
        game_script != nullptr ? level_table(*game_script, false) : nullptr;
    std::unique_ptr<KS50::TLuaTable> progress =
        level ? level->GetTable(TString(kProgressKeyPrefix) + name) : nullptr;
    if (progress) {
        plot.spent_restore(*progress);
    }
    if (previous_node.IsNotEmpty()) {
        plot.set_previous(previous_node);
    }
    if (current_node.IsNotEmpty()) {
        plot.set_current(current_node);
    }
}

bool obj_speaker::on_right_side(float px) {
    return px > screen_half_width;
}

namespace {

// The x of a bubble beside an interlocutor: towards the middle of the screen.
float bubble_x(float image_x, int text_dx, int text_width) {
    // With a half screen width of 512, an offset of 40 and a width of 300, an image at 100 puts
    // the bubble's left edge at 140, and an image at 900 puts it at 560, so that its right edge
    // ends at 860.
    return obj_speaker::on_right_side(image_x) ? image_x - text_dx - text_width : image_x + text_dx;
}

}  // namespace

int obj_speaker::bubble_lines(const TString& text) {
    if (!measure_text) {
        return 0;
    }
    measure_text->text_set(game_string(text));
    // The middle has to fill what the text and its gaps need beyond the end pieces, rounded up to
    // whole lines. A text 100 high with a gap of 20 and a top of 15 leaves 110; at a step of 24
    // that is 4.58, so 5 lines.
    const double room = measure_text->extents_get().Height() + 2 * text_gap - 2 * top_height;
    // A bubble has no fewer than no lines: the pieces never overlap.
    return std::max(0, saturate_to_int(std::ceil(room / line_step())));
}

int obj_speaker::bubble_height(const TString& text) {
    return bubble_lines(text) * line_step() + top_height + bottom_height;
}

// Gives the top left corner. Interlocutor 1's bubble hangs down from a fixed top, while the
// other's stands with its bottom at image2_y and grows upwards, which is why its text must be
// measured first: a height of 150 at 600 starts at 450.
void obj_speaker::bubble_corner(int speaker, const TString& text, float& cx, float& cy) {
    if (speaker == 1) {
        cx = bubble_x(image1_x, text_dx, text_width);
        cy = image1_y + text_dy;
        return;
    }
    cx = bubble_x(image2_x, text_dx, text_width);
    cy = image2_y - bubble_height(text);
}

// Walks down the same stack of bubbles that conversation_draw lays out. The gap under a bubble
// counts as part of it: with heights of 60 and a gap of 10, a point 65 below the top still hits
// answer 0, and one at 70 hits answer 1. Points outside the stack give -1.
int obj_speaker::answer_at(float px, float py) {
    const float left = bubble_x(image1_x, text_dx, text_width);
    const float top = image1_y + text_dy;
    if (px < left || px > left + text_width || py < top) {
        return -1;
    }
    float bottom = 0;
    for (int i = 0; i < plot.answer_count(); ++i) {
        bottom += bubble_height(plot.answer_string(i)) + answer_gap;
        if (py - top < bottom) {
            return i;
        }
    }
    return -1;
}

void obj_speaker::draw_at(float px, float py) {
    obj_break::draw_at(px, py);
}

void obj_speaker::post_draw() {
    obj_break::post_draw();
    if (showing) {
        conversation_draw();
    }
}

void obj_speaker::bubble_draw(const TString& text, float cx, float cy, float alpha, int colour,
                              bool highlighted) {
    const bool mirrored = cx >= screen_half_width;
    // The pieces are shared by all the bubbles of a frame, so mirroring and alpha are set again at
    // each use. draw_at places a picture by its centre, hence the halves added to the corner.
    auto draw_piece = [&](bubble_piece which, float top) {
        ent_texture& picture = piece(which, highlighted);
        picture.mirror_h = mirrored;
        picture.alpha_set(alpha);
        picture.draw_at(cx + picture.width / 2.0f, top + picture.height / 2.0f);
    };
    const int lines = bubble_lines(text);
    draw_piece(kTop, cy);
    for (int k = 0; k < lines; ++k) {
        draw_piece(kLine, cy + top_height + static_cast<float>(k * line_step()));
    }
    draw_piece(kBottom, cy + top_height + static_cast<float>(lines * line_step()));
    speech_text->color_set(colour);
    speech_text->alpha_set(alpha);
    speech_text->text_set(game_string(text));
    // Read after text_set, since the half sizes turn the corner inside the gap into the centre
    // that draw_at expects.
    speech_text->draw_at(cx + text_gap + speech_text->half_width,
                         cy + text_gap + speech_text->half_height);
}

void obj_speaker::conversation_draw() {
    if (plot.current == nullptr || !speech_text) {
        return;
    }
    // The timer runs down from the fade time to 0, so the share left is turned round: 0 when the
    // line starts, 1 once it is fully shown.
    const float fade = clamp01(1 - fade_timer.fraction_left());
    const bool first_speaks = plot.current_speaker() == 1;
    float cx = 0, cy = 0;
    if (!plot.current->has_answers()) {
        bubble_corner(plot.current_speaker(), plot.current_string(), cx, cy);
        bubble_draw(plot.current_string(), cx, cy, fade, first_speaks ? text_color1 : text_color2,
                    false);
        return;
    }
    // The line being answered, over interlocutor 2, then the answers beside interlocutor 1.
    bubble_corner(2, plot.previous_string(), cx, cy);
    bubble_draw(plot.previous_string(), cx, cy, 1, first_speaks ? text_color2 : text_color1, false);
    const mouse_state& mouse = mouse_state::get();
    const int hovered = answer_at(mouse.x, mouse.y);
    // Remembering the last answer under the pointer makes the sound play once for each change
    // rather than at each frame. Moving off the answers, to -1, is a change too.
    if (hovered != hovered_answer) {
        if (owner_board != nullptr) {
            play(&owner_board->default_sound(board::kSoundHover));
        }
        hovered_answer = hovered;
    }
    const int count = plot.answer_count();
    bubble_corner(1, TString(), cx, cy);
    for (int i = 0; i < count; ++i) {
        const TString text = plot.answer_string(i);
        if (plot.answer_enabled(i)) {
            // Answers appear one after another within a single fade. With three of them at a fade
            // of 0.5, the values 1.5, 0.5 and -0.5 give alphas of 1, 0.5 and 0; at 1 all three are
            // full.
            bubble_draw(text, cx, cy, clamp01(count * fade - i),
                        first_speaks ? text_color1 : text_color2, i == hovered_answer);
        }
        // An answer that is not enabled is left undrawn but keeps its space, as answer_at counts
        // it as well.
        cy += bubble_height(text) + answer_gap;
    }
}

// --- obj_speaker_2d ---------------------------------------------------------------------------

obj_speaker_2d::obj_speaker_2d() = default;

obj_speaker_2d::~obj_speaker_2d() = default;

void obj_speaker_2d::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "image1_file", &image1_file, kVarString, "Interlocutor 1 image file.",
                     "");
    declare_property(binder, "image2_file", &image2_file, kVarString, "Interlocutor 2 image file.",
                     "");
    obj_speaker::declare_properties(binder);
}

void obj_speaker_2d::init() {
    for (std::unique_ptr<ent_texture>* picture : {&portrait_frame, &portrait1, &portrait2}) {
        *picture = std::make_unique<ent_texture>();
    }
    picture_load(*portrait_frame, kPortraitFrame);
    picture_load(*portrait1, image1_file);
    picture_load(*portrait2, image2_file);
    obj_speaker::init();
}

// Before init there is no picture to load into, so only the name is kept and init loads it. Any
// speaker number other than 1 means the second one.
void obj_speaker_2d::change_image(int speaker, const TString& image_file) {
    if (speaker == 1) {
        image1_file = image_file;
        if (portrait1) {
            picture_load(*portrait1, image1_file);
        }
        return;
    }
    image2_file = image_file;
    if (portrait2) {
        picture_load(*portrait2, image2_file);
    }
}

void obj_speaker_2d::portrait_draw(ent_texture& portrait, float px, float py) {
    portrait_frame->draw_at(px, py);
    portrait.draw_at(px, py);
}

void obj_speaker_2d::post_draw() {
    // The bubbles are drawn first, so a portrait covers a bubble where they overlap.
    obj_speaker::post_draw();
    if (!showing || !portrait1 || !portrait2 || !portrait_frame) {
        return;
    }
    // While answers are offered both interlocutors are shown; otherwise only the one speaking. A
    // side with no image file gets no frame either.
    const bool answers = plot.answer_count() > 0;
    const int speaker = plot.current_speaker();
    if (image1_file.IsNotEmpty() && (answers || speaker == 1)) {
        portrait_draw(*portrait1, image1_x, image1_y);
    }
    if (image2_file.IsNotEmpty() && (answers || speaker == 2)) {
        portrait_draw(*portrait2, image2_x, image2_y);
    }
}
