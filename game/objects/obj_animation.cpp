/*
 * Plays a frame animation as a scene object. The pictures and their counter live in the frames
 * member: init loads them and hands over speed and mixing, and from then on drawing is what moves
 * the animation forward. draw also watches the counter's completed flag to run the script hook.
 * Changes of alpha, scale, rotation and colour go to the object and to the frames, since the
 * frames do the drawing.
 */
#include "game/objects/obj_animation.h"

#include "game/flow/board.h"
#include "game/flow/scene.h"
#include "game/model/var_bind.h"

using KS50::TString;

obj_animation::~obj_animation() = default;

void obj_animation::declare_properties(var_bind_callback& binder) {
    // Several properties write straight into the counter, so a saved position and completed flag
    // are already in place when init reads them.
    generic_animation& anim = frames.anim;
    declare_property(binder, "file_ext", &file_ext, kVarString, "Image files extension.", "");
    declare_property(binder, "file_name", &file_name, kVarString,
                     "Name of the image files. Without extension. Ex. water_fall", "");
    declare_property(binder, "custom_conf_file", &custom_conf_file, kVarString,
                     "Name of the custom configuration file. Ex. anim/perro_anim1.lua", "");
    declare_property(binder, "autorewind", &anim.autorewind, kVarBool,
                     "Resets animation when it ends.", "false");
    declare_property(binder, "backward", &anim.backward, kVarBool, "Plays backward.", "false");
    declare_property(binder, "loop", &anim.loop, kVarBool,
                     "Restarts animation when it is finished.", "true");
    declare_property(binder, "pingpong", &anim.pingpong, kVarBool,
                     "The animation is played forward, then backward.", "false");
    // Kept in the object, as mix_frames is; init copies both into frames, which is how they reach
    // playback.
    declare_property(binder, "speed", &speed, kVarFloat, "Frames per second.", "25");
    declare_property(binder, "mix_frames", &mix_frames, kVarFloat,
                     "Mix between two consecutive frames. From 0 to 1. 0 means no mixing.", "0");
    declare_property(binder, "on_complete", &on_complete, kVarFunction,
                     "Function executed when the animation is complete.", "");
    declare_property(binder, "current_frame", &anim.position, kVarFloat, "Current frame.", "0");
    declare_property(binder, "complete_status", &anim.completed, kVarBool, "Complete status.",
                     "false");
    object::declare_properties(binder);
    declare_position(binder);
}

void obj_animation::init() {
    object::init();
    if (custom_conf_file.IsNotEmpty()) {
        frames.load_custom_anim(custom_conf_file, file_name, file_ext);
    } else {
        frames.load_frames(file_name, file_ext);
    }
    generic_animation& anim = frames.anim;
    anim.speed_set(speed);
    frames.mix = mix_frames;
    // A saved run that had completed stays as it ended; any other goes on from its frame.
    if (!anim.completed) {
        // Zero is also the declared default, so a fresh animation is rewound while a saved
        // position such as 12 is kept.
        if (anim.position == 0) {
            anim.rewind();
        }
        anim.play_set(active);
    } else {
        // Whether it was playing is not saved, and a fresh counter plays: left so, a looping
        // animation would start again. Stopped directly: stopping through play_set would
        // rewind it when autorewind is on.
        anim.playing = false;
    }
}

void obj_animation::draw() {
    object::draw();
    if (!visible) {
        // Repeated on each hidden draw, so a start made while the object is hidden lasts only
        // until the next one.
        frames.anim.play_set(false);
        return;
    }
    // Read before drawing, because drawing can complete the run. Comparing the two values runs the
    // hook once per completion, and not for a run restored as already completed.
    const bool was_complete = frames.anim.completed;
    frames.draw_at(x, y);
    if (!was_complete && frames.anim.completed) {
        script_call(on_complete.get());
    }
}

void obj_animation::draw_at(float px, float py) {
    object::draw_at(px, py);
    if (!visible) {
        frames.anim.play_set(false);
        return;
    }
    frames.draw_at(px, py);
}

void obj_animation::alpha_set(float a) {
    object::alpha_set(a);
    frames.alpha_set(a);
}

void obj_animation::scale_xy_set(float sx, float sy) {
    object::scale_xy_set(sx, sy);
    frames.scale_xy_set(sx, sy);
}

void obj_animation::rotation_set(float r) {
    object::rotation_set(r);
    frames.rotation_set(r);
}

void obj_animation::color_set(int rgb) {
    object::color_set(rgb);
    frames.color_set(rgb);
}

// The rectangle and mask switches are ignored: the outline is drawn either way, and only its
// colour depends on the argument.
void obj_animation::debug_draw(bool, bool, bool highlighted) {
    ent_2d box;
    box.pos_set(x, y);
    box.size_set(frames.width, frames.height);
    debug_outline outline;
    outline.colour = highlighted ? debug_outline::kHighlighted : debug_outline::kCurrent;
    outline.points = rect_corners(box);
    debug_outlines_draw({outline});
}

// Skips the visible test, so the frames are drawn even while the object is hidden.
void obj_animation::draw_all() {
    frames.draw_at(x, y);
}

void obj_animation::active_set(bool on) {
    // Tested before the base call, while active still holds the old value. Activating an object
    // that is already active leaves the counter alone.
    if (on && !active) {
        frames.anim.play_set(true);
    }
    object::active_set(on);
}

TString obj_animation::scene_folder() const {
    if (owner_board == nullptr) {
        return TString();
    }
    TString name = owner_board->current_scene_name();
    for (int i = 0; i < owner_board->scene_count(); ++i) {
        const scene* held = owner_board->scene_at(i);
        // The null test keeps an object without a scene record from matching an empty slot. When
        // no scene matches, the current scene's name stands.
        if (held != nullptr && held == scene_record) {
            name = held->name;
            break;
        }
    }
    return TString(board::kSceneFolderBase) + name + "/";
}

void obj_animation::load_anim_gfx(const TString& file, const TString& ext) {
    file_name = file;
    file_ext = ext;
    frames.clear();
    // A count of 0 means the scene's folder gave no frames, and only then is the common folder
    // tried.
    if (frames.load_frames(scene_folder() + file, ext) == 0) {
        frames.load_frames(TString(board::kCommonFolder) + file, ext);
    }
    frames.anim.rewind();
}
