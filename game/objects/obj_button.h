// The button object: a text object that carries one of the game's user-interface buttons,
// with its state pictures, hover look and sounds. A click shows the object's text and presses
// the button, whose callback runs the object's "on_button_click" with the object current.
#pragma once

#include <memory>

#include "core/script/lua_function.h"
#include "game/model/button.h"
#include "game/objects/object.h"

class obj_button : public obj_text {
public:
    obj_button() : obj_text(kKindObjButton, "obj_button") {}
};

// The owned button's click callback: the owning object's hook.
class obj_button_cb : public ent_2d_generic_on_click {
public:
    // Runs `on_button_click` with the owner current; nothing when either is missing.
    void on_click(float px, float py) override;

    object* owner = nullptr;
    std::unique_ptr<KS50::TLuaFunction> on_button_click;
};

// Every operation does the sprite object's (or the object's) work, then the button's.
class obj_button_2d : public obj_button {
public:
    obj_button_2d();

    // "on_button_click", the owned button's properties (it takes the object's name), then the
    // text object's.
    void declare_properties(var_bind_callback& binder) override;
    // The sprite init, then the button's, sized to the object and placed on it.
    void init() override;
    void pos_set(float px, float py) override;
    void alpha_set(float a) override;
    void mouse_over() override;
    void mouse_out() override;
    void click(float px, float py) override;
    // The button takes clicks while the object does, and is stepped while it is active.
    void update() override;
    void draw() override;
    void draw_at(float px, float py) override;

    button owned_button;
    obj_button_cb callback;
};
