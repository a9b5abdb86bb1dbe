// The game's mouse pointers: a set of pointer images by id, one of which follows the mouse.
// Pointer id 1 is the system's own pointer (shown and hidden through the platform) and 0 none;
// the images of ids 2 and above, named by "misc/pointers/cursor_conf.lua", the game draws
// itself at the pointer. One instance per process (a `somnar_cursor`, which also follows the
// entity under the pointer).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/ent_texture.h"

namespace KS50 {
class TScript;
}

// A pointer's picture and how far it is shifted from the pointer.
class pointer_image : public ent_texture {
public:
    int cx = 0;
    int cy = 0;
};

class cursor_manager {
public:
    static constexpr const char* kConfigFile = "misc/pointers/cursor_conf.lua";
    static constexpr const char* kImageFolder = "misc/pointers/";
    static constexpr const char* kChannel = "cursor";
    static constexpr int kNoPointer = 0;
    static constexpr int kSystemPointer = 1;
    static constexpr int kFirstImage = 2;

    cursor_manager();
    virtual ~cursor_manager();
    cursor_manager(const cursor_manager&) = delete;
    cursor_manager& operator=(const cursor_manager&) = delete;
    // The process-wide instance.
    static cursor_manager& get();

    // Runs the configuration and reads its table `pointers`: entry i (from 2 on, up to the
    // first entry that is not a table) is pointer i, with its "name", its picture
    // "misc/pointers/<name>.png" and its shift "cx", "cy". Then selects the system pointer.
    void load_conf(KS50::TScript& script);
    // Selects the pointer. While the player's custom pointer option is off only 0 and 1 are
    // taken; an id with no entry in the configuration is refused with a log line.
    void set_cursor(int n);
    // Selects the pointer of that name; an unknown name selects none (id 0) and is kept so.
    void set_cursor_by_name(const KS50::TString& name);
    // Hides the pointer (id 0), or brings back the one last applied, applied again at the next
    // update: whoever hid it may have shown or hidden the system pointer meanwhile. When none
    // was applied, or the remembered one is refused now (the custom pointer option went off),
    // the system pointer comes back.
    void restore_cursor(bool hide);
    // Hides the system pointer too, which id 0 alone leaves as it is: for a view that must show
    // no pointer at all even when no "invisible" picture is configured. Any later id is
    // applied afresh.
    void system_pointer_hide();
    // Shows the system pointer whatever the id: for a window over the game, where the game
    // draws no pointer. The next id applied decides again.
    void system_pointer_show();
    // The id of a configured pointer name; 0 for a name the configuration does not have.
    int id_of(const KS50::TString& name) const;
    bool has_pointer() const { return id_ != kNoPointer; }
    // Applies a changed id: the system pointer is shown for id 1 and hidden for the images.
    virtual void update();
    // The same at once, without the choice an override makes by what the pointer is over: for
    // a hand that must show the pointer over an entity that asks for none.
    void apply();
    // Draws the current image at the pointer (ids 2 and above).
    void draw();

    // The wanted id, and the one last applied to the system pointer.
    int current() const { return id_; }
    int applied() const { return applied_; }
    // How many ids there are: 0, 1 and the configured images.
    int id_count() const { return static_cast<int>(images_.size()); }
    // The player's custom pointer option ("custom_cursor"); on until the options say.
    void custom_cursor_set(bool on) { custom_cursor_ = on; }
    // Names a pointer id, as the configuration does.
    void name_set(const KS50::TString& name, int id) { ids_[name] = id; }
    // Makes `image` pointer `id`, growing the list to it (the configuration's way in, and a
    // test's).
    void image_set(int id, std::unique_ptr<pointer_image> image);
    // Lets go of every image (before the renderer goes at the end of the run); ids 0 and 1
    // remain.
    void unload();
    // Where showing and hiding the system pointer goes; the platform's pointer unless a test
    // listens.
    void system_pointer_set(std::function<void(bool visible)> show) { show_ = std::move(show); }

private:
    std::map<KS50::TString, int> ids_;
    // Indexed by pointer id; ids 0 and 1 hold none.
    std::vector<std::unique_ptr<pointer_image>> images_;
    int applied_ = kNoPointer;
    // The next update applies the id even when it equals `applied_`.
    bool reapply_ = false;
    pointer_image* current_ = nullptr;
    int offset_x_ = 0;
    int offset_y_ = 0;
    int id_ = kNoPointer;
    bool custom_cursor_ = true;
    // The last refused id, logged once while it keeps being asked for (an entity's pointer id
    // is asked for every frame the pointer is over it).
    int refused_ = kNoPointer;
    std::function<void(bool)> show_;
};
