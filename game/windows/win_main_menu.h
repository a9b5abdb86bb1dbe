// win_main_menu: the title screen (window type "win_main_menu"). Its script lays out the menu
// buttons and texts; the window adds a logo animation and a picture under the buttons drawn
// over its children, two background videos played in turn behind everything, the menu music,
// the welcome line with the player's name, the rules that hide buttons whose content is
// missing, and the enabling of the buttons once the introductory video ("video_front", beside
// the menu) has stopped. Scripts get `create_first_user` (name) and `set_welcome_name`.
// Deactivating the program pauses the menu; activating it resumes.
#pragma once

#include <memory>

#include "game/model/ent_texture_somnar.h"
#include "game/windows/frame_run.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_users.h"

class win_main_menu_globals;
class win_theora_plus;

// The menu's music: one context of its own playing the menu song, stepped every tick. The
// game's music player provides it; without one the menu is silent.
class menu_music {
public:
    virtual ~menu_music() = default;
    // Makes a context playing the song (its own length) and makes it current; its number.
    virtual int start(const KS50::TString& song) = 0;
    // Removes the context (none is current afterwards when it was).
    virtual void stop(int context) = 0;
    virtual void update() = 0;

    // The installed player, or null; not owned.
    static menu_music* get();
    static void set(menu_music* music);
};

// The game's music player behind the menu: contexts of the process's `music_manager`, looked
// up at every call, so the menu stays silent before the player is made and after it is gone.
class menu_music_player : public menu_music {
public:
    // A new context, current, whose program plays the song once at its own length.
    int start(const KS50::TString& song) override;
    void stop(int context) override;
    // Steps the music while the menu's context is the current one. The menu stays open under
    // the game screen, whose board steps the music itself once it has chosen its own: two steps
    // a frame would play every song and fade at twice its speed.
    void update() override;

    // Makes the one player of the process the menu's (start-up); `menu_music::set` (null)
    // takes it away again.
    static void install();

private:
    int context_ = 0;
};

class win_main_menu : public win_class<win_main_menu, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_main_menu";
    static constexpr const char* kClassName = "win_main_menu";
    static constexpr const char* kSong = "sounds/music/menu.ogg";
    static constexpr const char* kFrontVideo = "video_front";
    static constexpr const char* kBackVideo = "video_back";
    static constexpr const char* kWelcome = "main_menu_welcome";
    // Enabled and disabled together, in this order.
    static constexpr const char* kButtons[] = {
        "main_menu_play",      "main_menu_instructions",
        "main_menu_users",     "main_menu_quit",
        "main_menu_options",   "main_menu_xsell",
        "main_menu_upsell",    "main_menu_collectors_exclusive",
        "main_menu_collectors"};

    win_main_menu();
    ~win_main_menu() override;

    // Hiding rules, pointer, welcome line, button picture, logo, videos' names, music; the
    // buttons start disabled.
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // Enables the buttons from the first frame at which the introductory video has stopped.
    void Draw() override;
    // The button picture and the logo, over the children.
    void PostDraw() override;
    // Replaces a stopped background video with the next one; steps the music.
    bool OnTaskAnimate() override;
    // The activation notice (kind 1000): "activate" resumes, anything else pauses.
    bool OnMessage(KS50::TMessage* message) override;

    void buttons_enable(bool on);
    // The welcome line: with players, "main_menu_welcome_user" with the current player's name
    // ("main_menu_welcome_new" for a player who has not played yet); else
    // "main_menu_welcome". The collector's button hides for a collector's edition run.
    void set_welcome_name();
    // Adds the player (`named_player_maker`), makes it current, refreshes the line and saves the
    // options for it: "". A name the players' window would refuse, or a player the disk
    // refused, adds nobody; the answer is the reason, and the requester asks again.
    KS50::TString create_first_user(const KS50::TString& name);

    win_theora_plus* back_video_get() const { return back_video_; }
    const KS50::TString& back_video_name() const { return back_video_name_; }
    const frame_run& logo_get() const { return logo_; }

private:
    std::unique_ptr<win_main_menu_globals> globals_;
    named_player_maker first_player_;
    int music_context_ = 0;
    ent_texture_somnar buttons_base_;
    frame_run logo_;
    float logo_x_ = 0;
    float logo_y_ = 0;
    win_theora_plus* back_video_ = nullptr;
    // The background video that ended, on show with its last frame above the next one until
    // that one shows its first.
    win_theora_plus* ended_video_ = nullptr;
    KS50::TString back_video_name_;
    KS50::TString first_video_;
    KS50::TString second_video_;
    bool next_is_first_ = true;
};
