/*
 * Lets an object look and react as the sprite currently selected from its own list. The list is
 * created on first need by sprite_list(), its sprites are declared along with the object's
 * properties, and init() settles which entry is current. The setters for position, size, alpha,
 * scale, rotation and colour write to the object first and then to the current sprite; the
 * matching getters prefer the sprite's value and fall back to the object's own. Drawing goes to
 * the list and is skipped while there is none.
 */
#include "game/flow/board.h"
#include "game/model/random_helpers.h"
#include "game/model/var_bind.h"
#include "game/objects/object.h"
#include "game/objects/sprite_manager_2d.h"

obj_sprite::~obj_sprite() = default;

// The list is made once and then reused, which keeps the index address bound in
// declare_properties() valid. Replacing `sprites` later would leave that binding dangling. The
// scene is handed over only at creation, so a later change of scene_record does not reach the list
// from here.
sprite_manager& obj_sprite::sprite_list() {
    if (!sprites) {
        if (owner_board != nullptr) {
            sprites = owner_board->create_sprite_manager();
        }
        // A board without a list of its own, or none: the 2-D list.
        if (!sprites) {
            sprites = std::make_unique<sprite_manager_2d>();
        }
        if (auto* list_2d = dynamic_cast<sprite_manager_2d*>(sprites.get())) {
            list_2d->scene = scene_record;
        }
    }
    return *sprites;
}

// The list has to exist before the binding starts, because "sprite_idx" is bound straight to the
// list's own index and not to a copy in the object.
void obj_sprite::declare_properties(var_bind_callback& binder) {
    sprite_manager& list = sprite_list();
    object::declare_properties(binder);
    declare_property(binder, "sprite_idx", &list.current_index(), kVarInt,
                     "Sprite selected (for persistence)", "");
    declare_property(binder, "sprite_selected", &sprite_selected, kVarBool,
                     "Sprite is already selected (for persistence).", "false");
    list.declare_sprites(binder);
}

void obj_sprite::init() {
    object::init();
    sprite_manager& list = sprite_list();
    list.init();
    // A random pick happens once: it sets sprite_selected, which is a bound property, so an object
    // restored with the flag set takes the other branch and shows its restored index again.
    const bool random_pick = owner_board != nullptr && owner_board->flags.random_sprites;
    if (random_pick && !sprite_selected) {
        // Nothing to choose from: the pick waits, so a list filled later still gets one.
        if (list.count() > 0) {
            list.select(random_below(list.count()), true);
            sprite_selected = true;
        }
    } else {
        list.select(list.current_index(), true);
    }
}

bool obj_sprite::hit_test(float px, float py) {
    // A dragged object must not find itself under the pointer, whatever its sprite says.
    ent_masked_sprite* current = current_sprite();
    return !hit_block && current != nullptr && current->hit_test(px, py);
}

void obj_sprite::draw() {
    object::draw();
    if (visible && sprites) {
        sprites->draw();
    }
}

// The qualified base call matters in this and the following setters: a plain pos_set would enter
// this override again without end. The object's own copy is what pos_get answers while no sprite
// is current.
void obj_sprite::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    if (ent_masked_sprite* current = current_sprite()) {
        current->pos_set(px, py);
    }
}

void obj_sprite::size_set(int w, int h) {
    ent_2d::size_set(w, h);
    if (ent_masked_sprite* current = current_sprite()) {
        current->size_set(w, h);
    }
}

void obj_sprite::pos_corner_set(float cx, float cy) {
    ent_2d::pos_corner_set(cx, cy);
    if (ent_masked_sprite* current = current_sprite()) {
        current->pos_corner_set(cx, cy);
    }
}

void obj_sprite::alpha_set(float a) {
    ent_2d::alpha_set(a);
    if (ent_masked_sprite* current = current_sprite()) {
        current->alpha_set(a);
    }
}

void obj_sprite::scale_xy_set(float sx, float sy) {
    ent_2d::scale_xy_set(sx, sy);
    if (ent_masked_sprite* current = current_sprite()) {
        current->scale_xy_set(sx, sy);
    }
}

void obj_sprite::scale_set(float s) {
    ent_2d::scale_xy_set(s, s);
    if (ent_masked_sprite* current = current_sprite()) {
        current->scale_set(s);
    }
}

void obj_sprite::rotation_set(float r) {
    ent_2d::rotation_set(r);
    if (ent_masked_sprite* current = current_sprite()) {
        current->rotation_set(r);
    }
}

void obj_sprite::color_set(int rgb) {
    ent_2d::color_set(rgb);
    if (ent_masked_sprite* current = current_sprite()) {
        current->color_set(rgb);
    }
}

// Unlike hit_test, this does not look at hit_block, so an object being dragged still answers for
// its bounds.
bool obj_sprite::hit_test_bounds(float px, float py) {
    ent_masked_sprite* current = current_sprite();
    return current != nullptr && current->hit_test_bounds(px, py);
}

// Visibility is not checked here, only in draw().
void obj_sprite::draw_at(float px, float py) {
    if (sprites) {
        sprites->draw_at(px, py);
    }
}

void obj_sprite::pos_get(float& px, float& py) const {
    if (ent_masked_sprite* current = current_sprite()) {
        current->pos_get(px, py);
    } else {
        ent_2d::pos_get(px, py);
    }
}

void obj_sprite::size_get(int& w, int& h) const {
    if (ent_masked_sprite* current = current_sprite()) {
        current->size_get(w, h);
    } else {
        ent_2d::size_get(w, h);
    }
}

float obj_sprite::alpha_get() const {
    ent_masked_sprite* current = current_sprite();
    return current != nullptr ? current->alpha_get() : ent_2d::alpha_get();
}

void obj_sprite::scale_get(float& sx, float& sy) const {
    if (ent_masked_sprite* current = current_sprite()) {
        current->scale_get(sx, sy);
    } else {
        ent_2d::scale_get(sx, sy);
    }
}

// The crop is not stored in the object: with no current sprite the call has no effect.
void obj_sprite::set_crop(int x1, int y1, int x2, int y2) {
    if (ent_masked_sprite* current = current_sprite()) {
        current->set_crop(x1, y1, x2, y2);
    }
}

void obj_sprite::crop_calib() {
    if (ent_masked_sprite* current = current_sprite()) {
        current->crop_calib();
    }
}

void obj_sprite::debug_draw(bool rectangles, bool masks, bool highlighted) {
    if (sprites) {
        sprites->debug_draw(rectangles, masks, highlighted);
    }
}

void obj_sprite::draw_all() {
    if (sprites) {
        sprites->draw_all();
    }
}

// Goes through sprite_list(), so unlike the drawing calls it creates the list when there is none
// yet.
void obj_sprite::sprite_select(int index) {
    sprite_list().select(index, false);
}

float obj_sprite::rotation_get() const {
    ent_masked_sprite* current = current_sprite();
    return current != nullptr ? current->rotation : rotation;
}
