// TLuaBindable: the base of every object that Lua closures call into (see lua_bind.h). Kept
// apart from lua_bind.h so that a class can derive from it without the Lua headers.
#pragma once

#include <cstdint>

namespace KS50 {

// What a closure keeps to find its object: plain bytes, so that letting go of a closure needs
// no finalizer. Lua 5.1 does not promise to run one (the collector drops a finalizer whose
// call fails at the limit of nested C calls), so anything a finalizer alone would release
// could leak.
struct TLuaHandle {
    std::uint32_t index = 0;
    std::uint64_t serial = 0;  // never reused: a handle of a dead object names nothing

    friend bool operator==(const TLuaHandle& a, const TLuaHandle& b) {
        return a.index == b.index && a.serial == b.serial;
    }
};

// An object Lua closures call into. Closures hold a handle naming the object; the destructor
// clears what it names (a class whose own destructor could still be reached from Lua calls
// UnbindFromLua first).
class TLuaBindable {
public:
    TLuaBindable();
    // A copy is another object: closures bound to the original do not follow it.
    TLuaBindable(const TLuaBindable&) : TLuaBindable() {}
    TLuaBindable& operator=(const TLuaBindable&) { return *this; }
    ~TLuaBindable();

    // Every closure bound to this object raises a Lua error from now on.
    void UnbindFromLua();
    TLuaHandle GetLuaHandle() const { return handle_; }
    // The object `handle` names; null once it has died or been unbound.
    static TLuaBindable* Find(TLuaHandle handle);

private:
    TLuaHandle handle_;
};

}  // namespace KS50
