// TLuaBindable: the base of every object that Lua closures call into (see lua_bind.h). Kept
// apart from lua_bind.h so that a class can derive from it without the Lua headers.
#pragma once

#include <memory>

namespace KS50 {

// An object Lua closures call into. Closures hold a shared slot naming the object; the
// destructor empties it (a class whose own destructor could still be reached from Lua calls
// UnbindFromLua first).
class TLuaBindable {
public:
    TLuaBindable() : slot_(std::make_shared<TLuaBindable*>(this)) {}
    // A copy is another object: closures bound to the original do not follow it.
    TLuaBindable(const TLuaBindable&) : TLuaBindable() {}
    TLuaBindable& operator=(const TLuaBindable&) { return *this; }
    ~TLuaBindable() { UnbindFromLua(); }

    // Every closure bound to this object raises a Lua error from now on.
    void UnbindFromLua() { *slot_ = nullptr; }
    const std::shared_ptr<TLuaBindable*>& GetLuaSlot() const { return slot_; }

private:
    std::shared_ptr<TLuaBindable*> slot_;
};

}  // namespace KS50
