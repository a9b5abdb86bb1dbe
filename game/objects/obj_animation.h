// The animation object: a scene object that plays a frame animation loaded from numbered
// picture files (or a custom sequence), at `speed` frames per second, looping, backward or
// back and forth, and runs `on_complete` when a run ends. Its frame counter's position and
// completion are saved with the scene.
#pragma once

#include <memory>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/ent_animation.h"
#include "game/objects/object.h"

class obj_animation : public object {
public:
    obj_animation() : object(kKindObjAnimation, "obj_animation") {}
    ~obj_animation() override;

    // Its own properties, then the object's, then "x" and "y".
    void declare_properties(var_bind_callback& binder) override;
    // Loads the frames, sets speed and mixing, and (unless the saved run had completed)
    // plays while active from the saved frame, or from the start.
    void init() override;
    // While visible the frames advance and draw, and `on_complete` runs when the run ends
    // during this frame; while hidden the counter stops.
    void draw() override;
    void alpha_set(float a) override;
    void scale_xy_set(float sx, float sy) override;
    void rotation_set(float r) override;
    void color_set(int rgb) override;
    // As draw, at the point and without the hook.
    void draw_at(float px, float py) override;
    // A rectangle of the frames' size around the position.
    void debug_draw(bool rectangles, bool masks, bool highlighted) override;
    void draw_all() override;
    // Becoming active starts the counter.
    void active_set(bool on) override;

    // Loads the frames file + "0000." + ext ... from the scene's folder, else from the common
    // folder, and rewinds.
    void load_anim_gfx(const KS50::TString& file, const KS50::TString& ext);

    ent_animation frames;
    KS50::TString file_name;
    KS50::TString file_ext;
    KS50::TString custom_conf_file;
    float speed = 25;
    std::unique_ptr<KS50::TLuaFunction> on_complete;
    float mix_frames = 0;

private:
    // The folder of the scene that holds the object ("scenes/<name>/"); empty outside a board.
    KS50::TString scene_folder() const;
};
