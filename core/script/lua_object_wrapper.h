// Handles that keep Lua values alive for native code. A handle anchors one value in the Lua
// registry under its own address, so the collector keeps the value while the handle lives and
// may take it once the last handle is deleted.
//
// A handle belongs to its Lua state as a whole, not to the coroutine it was made in: a
// button's action read while a dialog coroutine ran stays valid after that coroutine is
// collected. Every operation runs on the state family's running thread (see
// TScript::RunningState), never on a suspended coroutine's stack, so a metamethod that raises
// an error raises it in the code that is running, where its protected call catches it.
#pragma once

struct lua_State;

namespace KS50 {

class TScript;
class TString;

class TLuaObjectWrapper {
public:
    // Takes the value on top of `state`'s stack, pops it and anchors it.
    explicit TLuaObjectWrapper(lua_State* state);
    // Clears the registry entry; the value is collected once nothing else holds it.
    virtual ~TLuaObjectWrapper();

    // Two handles must never share a key: copies are made on purpose through TLuaTable's
    // copy constructor, which anchors the value a second time.
    TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

    // The thread operations run on: the running thread of the handle's state family.
    lua_State* GetState() const;
    // The script that owns the handle's state; null for a bare state.
    TScript* GetScript() const { return script_; }

    // Pushes the anchored value on the running thread.
    void Push() const;
    // Pushes the anchored value on a given thread of the same state (a suspended coroutine's
    // stack may take values: nothing runs there).
    void PushOn(lua_State* state) const;

    // The value as text (a number converted, anything else empty).
    TString ToString() const;
    // True for a string or a number.
    bool IsString() const;
    bool IsTable() const;

    // Hands the handle to the state's script, which deletes it before its next resume or
    // function call. On a state without a script the handle stays with the caller: returns
    // false then.
    bool RegisterWithScript();

protected:
    // A second anchor of the value `other` holds, under this handle's own key.
    struct TCopy {};
    TLuaObjectWrapper(const TLuaObjectWrapper& other, TCopy);

private:
    void Anchor(lua_State* state);

    lua_State* state_;  // the state's main thread, or the thread given when it has no script
    TScript* script_;   // the script that owns the state; null for a bare state
};

// Restores a thread's stack top when the scope ends.
class TLuaStackGuard {
public:
    explicit TLuaStackGuard(lua_State* state);
    ~TLuaStackGuard();

    TLuaStackGuard(const TLuaStackGuard&) = delete;
    TLuaStackGuard& operator=(const TLuaStackGuard&) = delete;

private:
    lua_State* state_;
    int top_;
};

// Pushes the state's copy of a native function, kept in its registry under the function's
// address and made at the first push in a protected call of its own: pushing a new function
// makes a block, which inside a script's run may be refused, and native code calling a helper
// protected holds values a raise would skip. False, with nothing pushed, when it could not be
// made.
bool PushKeptFunction(lua_State* state, int (*function)(lua_State*));

// luaL_unref that never raises, for destructors: freeing a reference can make the registry's
// free-list entry, a block a script's run may refuse. Refused, the value stays anchored until
// the state closes.
void ReleaseReference(lua_State* state, int reference);

}  // namespace KS50
