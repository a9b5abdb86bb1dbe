/*
 * Joins a text object with a user-interface button so that both behave as one. Each event goes to
 * the text object first and then to the button, and a press comes back through the callback to the
 * object's script hook.
 */
#include "game/objects/obj_button.h"

#include "game/model/var_bind.h"

void obj_button_cb::on_click(float, float) {
    if (owner != nullptr && on_button_click) {
        owner->script_call(on_button_click.get());
    }
}

obj_button_2d::obj_button_2d() {
    // The button and its callback point into this same object, so a copied or moved object would
    // still refer to the old one. init sets both pointers again.
    callback.owner = this;
    owned_button.click_handler = &callback;
}

void obj_button_2d::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "on_button_click", &callback.on_button_click, kVarFunction,
                     "Function executed when the button is clicked.", "");
    owned_button.declare_properties(binder);
    obj_text::declare_properties(binder);
}

void obj_button_2d::init() {
    obj_text::init();
    callback.owner = this;
    owned_button.click_handler = &callback;
    owned_button.init();
    int w = 0;
    int h = 0;
    size_get(w, h);
    for (auto& picture : owned_button.pictures) {
        // A button state may have no picture, so empty entries are skipped.
        if (picture != nullptr) {
            picture->size_set(w, h);
        }
    }
    owned_button.size_set(w, h);
    if (owned_button.button_text.IsNotEmpty()) {
        owned_button.label.size_set(w, h);
    }
    // Read back from the object, so the button starts where the object really is.
    float px = 0;
    float py = 0;
    pos_get(px, py);
    owned_button.pos_set(px, py);
}

void obj_button_2d::pos_set(float px, float py) {
    obj_text::pos_set(px, py);
    owned_button.pos_set(px, py);
}

void obj_button_2d::alpha_set(float a) {
    obj_text::alpha_set(a);
    owned_button.alpha_set(a);
}

void obj_button_2d::mouse_over() {
    obj_text::mouse_over();
    owned_button.mouse_over();
}

void obj_button_2d::mouse_out() {
    obj_text::mouse_out();
    owned_button.mouse_out();
}

void obj_button_2d::click(float px, float py) {
    obj_text::click(px, py);
    owned_button.click(px, py);
}

void obj_button_2d::update() {
    obj_text::update();
    // Copied before the button's own update, and also while the object is inactive, so the button
    // never keeps an outdated setting.
    owned_button.clickable = clickable;
    if (active) {
        owned_button.update();
    }
}

void obj_button_2d::draw() {
    obj_text::draw();
    if (visible) {
        owned_button.draw();
    }
}

void obj_button_2d::draw_at(float px, float py) {
    obj_text::draw_at(px, py);
    if (visible) {
        owned_button.draw_at(px, py);
    }
}
