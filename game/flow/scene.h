// A scene record: a named set of scene objects with its four script hooks. The board keeps
// every loaded scene; one of them is current. This is the record's least form: the board's
// scene management and the hooks work; creating the objects from the scene's script and its
// saved values join with scene loading.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"

class board;
class object;

class scene {
public:
    explicit scene(const KS50::TString& scene_name);
    ~scene();
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;

    // Adds the object unless one of the same non-empty name is there (then it is deleted);
    // registers it with this scene as context. Returns the object kept, or null.
    object* add_object(std::unique_ptr<object> added);
    // Empties the board's scene layer and appends every object to it in order.
    void enter_layer();
    void run_on_enter();
    void run_on_exit();
    // Object updates, then the per-frame hook with message tracing off.
    void pointer_step();
    // Every object, then the board's story curtain.
    void draw();

    std::unique_ptr<KS50::TLuaFunction> on_load;
    std::unique_ptr<KS50::TLuaFunction> on_enter;
    std::unique_ptr<KS50::TLuaFunction> on_exit;
    std::unique_ptr<KS50::TLuaFunction> on_print;
    KS50::TString name;
    board* owner = nullptr;
    std::vector<std::unique_ptr<object>> objects;
};
