// Conversations: a break object that, once clicked, plays the conversation of its file in
// speech bubbles between two interlocutors. Each line fades in beside its speaker and goes on
// by itself after a time that follows its length, or at the player's click; a line with
// answers stacks them beside interlocutor 1 for the player to pick. Where the conversation
// stands and which answers are spent is kept in the level table and in two saved properties,
// so a conversation resumes where it was left. `obj_speaker_2d` adds the two portraits.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/objects/obj_break.h"
#include "game/objects/plot.h"

class ent_text;
class ent_texture;

namespace KS50 {
class TLuaFunction;
class TScript;
}  // namespace KS50

class obj_speaker : public obj_break {
public:
    // The Lua table the layout constants of every speaker come from.
    static constexpr const char* kSettingsTable = "obj_speaker_settings";
    // The key of a speaker's progress in the level table: "plot_" and the object's name.
    static constexpr const char* kProgressKeyPrefix = "plot_";

    // The bubble pieces, each in a normal and a highlighted set.
    enum bubble_piece { kTop, kLine, kBottom, kPieceCount };
    static const char* bubble_file(bubble_piece piece, bool highlighted);

    obj_speaker();
    ~obj_speaker() override;

    void declare_properties(var_bind_callback& binder) override;
    // Settings, texts, bubbles and timers; then the plot from its file and the saved
    // progress; last the sprite object's own init.
    void init() override;
    // Only while showing: fades the line in and, on a line without answers, goes on when its
    // time is up.
    void update() override;
    void draw_at(float px, float py) override;
    void post_draw() override;
    void break_open() override;
    bool break_continue(float px, float py) override;

    // Shows the current line afresh: its timer, its fade and the bubble sound.
    void start_line();
    // Jumps without running the node's action; the previous node stays.
    void goto_node(const KS50::TString& node_name);
    // Writes the current and previous node into their properties and the spent nodes and
    // answers into the level table.
    void save_state();
    // Spends again what the level table says, then takes the saved current and previous node.
    void restore_state();

    // The answer bubble under a point of the screen, -1 for none. Spent answers keep their
    // places, so they count.
    int answer_at(float px, float py);
    // The height of the bubble that holds the text (a string-table id).
    int bubble_height(const KS50::TString& text);
    // The corner of the bubble of a line of interlocutor `speaker` (1, or 2 for any other).
    void bubble_corner(int speaker, const KS50::TString& text, float& cx, float& cy);
    // Whether a point lies on the right half of the screen (strictly past its middle).
    static bool on_right_side(float px);

    // Script properties.
    KS50::TString conversation_file;
    float image1_x = 0;
    float image1_y = 0;
    int text_color1 = 0xffffff;
    float image2_x = 0;
    float image2_y = 0;
    int text_color2 = 0xffffff;
    std::unique_ptr<KS50::TLuaFunction> on_start;
    std::unique_ptr<KS50::TLuaFunction> on_finish;
    KS50::TString current_node;
    KS50::TString previous_node;

    ::plot plot;
    // From the settings table.
    int text_gap = 0;
    int answer_gap = 0;
    int text_width = 0;
    int text_height = 0;
    int text_dx = 0;
    int text_dy = 0;
    float char_delay = 0;
    int text_line_height = 0;
    float fade_time = 0;

    std::unique_ptr<ent_text> speech_text;
    std::unique_ptr<ent_text> measure_text;
    // Indexed by piece, the highlighted set after the normal one.
    std::unique_ptr<ent_texture> bubbles[2 * kPieceCount];
    int top_height = 0;
    int line_height = 0;
    int bottom_height = 0;
    countdown line_timer;
    countdown fade_timer;
    int hovered_answer = -1;

protected:
    // The script the object's data runs in: its board's, else the window script.
    KS50::TScript* script() const;
    // The texture of a file found in the game folders; none, with a log line, when there is
    // no such file: a missing picture leaves its piece out instead of ending the game.
    void picture_load(ent_texture& picture, const KS50::TString& file_name);

private:
    // The count of line pieces of the bubble of a text, and the height of one (at least 1).
    int bubble_lines(const KS50::TString& text);
    int line_step() const { return line_height > 0 ? line_height : 1; }
    // The conversation is over: the closing hook, the progress, the break's end.
    bool finish();
    // Asks the break queue to go on from this object (which then hears break_continue).
    void queue_continue();
    void bubble_draw(const KS50::TString& text, float cx, float cy, float alpha, int colour,
                     bool highlighted);
    void conversation_draw();
    ent_texture& piece(bubble_piece which, bool highlighted) const;

    // The plot ran out while the line timer drove it (its last post action has run), or it
    // never had a line to show: the next break_continue only closes.
    bool ended_ = false;
};

class obj_speaker_2d : public obj_speaker {
public:
    static constexpr const char* kPortraitFrame = "misc/conversation/portrait.png";

    obj_speaker_2d();
    ~obj_speaker_2d() override;

    void declare_properties(var_bind_callback& binder) override;
    void init() override;
    void post_draw() override;
    // Speaker 1 takes the file for portrait 1; any other value for portrait 2.
    void change_image(int speaker, const KS50::TString& image_file);

    KS50::TString image1_file;
    KS50::TString image2_file;
    std::unique_ptr<ent_texture> portrait1;
    std::unique_ptr<ent_texture> portrait2;
    std::unique_ptr<ent_texture> portrait_frame;

private:
    void portrait_draw(ent_texture& portrait, float px, float py);
};
