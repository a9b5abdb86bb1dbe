// The Lua globals a game window offers its window script. Each is a closure bound to a small
// bindable stand-in of the window, so a closure a script kept after the window died raises
// instead of reaching freed memory. Registering a name again rebinds it: the window made last
// answers. The window clears every name it registered when it dies.
#pragma once

#include <lua.hpp>

#include <vector>

#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

class window_globals {
public:
    window_globals() = default;
    window_globals(const window_globals&) = delete;
    window_globals& operator=(const window_globals&) = delete;
    ~window_globals() { clear(); }

    // The window manager's script, or null (no manager, or one without a script).
    static KS50::TScript* script() {
        KS50::TWindowManager* windows = KS50::TWindowManager::Get();
        return windows != nullptr ? windows->GetScript() : nullptr;
    }

    template <class C, class M>
    void add(const char* name, C* object, M member) {
        if (KS50::TScript* target = script()) {
            lua_State* state = target->GetState();
            KS50::PushMemberClosure(state, object, member);
            KS50::SetGlobalRaw(state, name);
            names_.push_back(name);
        }
    }

    // Sets every registered name to nil.
    void clear() {
        if (KS50::TScript* target = script()) {
            lua_State* state = target->GetState();
            for (const char* name : names_) {
                lua_pushnil(state);
                KS50::SetGlobalRaw(state, name);
            }
        }
        names_.clear();
    }

private:
    std::vector<const char*> names_;
};
