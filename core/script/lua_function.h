// TLuaFunction: a handle on a Lua function that native code calls later (a button's action,
// a scene hook). The call goes through the state's script, so it gets the script's error
// handler, its deferral while the script's coroutine waits, and its continuation rule.
#pragma once

#include "core/script/lua_object_wrapper.h"

namespace KS50 {

class TLuaFunction : public TLuaObjectWrapper {
public:
    explicit TLuaFunction(lua_State* state);
    ~TLuaFunction() override;

    // Calls the function with no arguments; `resultCount` results stay on the stack of the
    // script's GetState. 0 on success, else the Lua error status, with "_ALERT" told and
    // nothing left on the stack; -1 when the value is no function (nothing is pushed or
    // called). A call stopped for its time drops the function: it is not called again (-1),
    // so a callback of every frame that never ends does not take every frame's time.
    int Call(int resultCount);

private:
    int CallOnce(int resultCount);

    bool dropped_ = false;
};

}  // namespace KS50
