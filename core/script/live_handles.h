// The count of a Lua state's live handles (TLuaObjectWrapper and the handles built on it), in
// builds with Lua's API checks on (all but Release). A handle must be deleted before its state
// closes: its destructor clears its registry entry, which after the close is freed memory. So
// a state that closes while any of its handles is alive stops the program at the close, with a
// message that says why, instead of at whatever later moment the handle goes (or never, when
// it leaks). In Release each of these does nothing.
#pragma once

struct lua_State;

namespace KS50 {

// Starts the count of `state`'s live handles at once, rather than at its first handle. The
// count is checked by a finalizer, and Lua runs the finalizers of a closing state newest first:
// counted from the state's start, the check comes after every other finalizer, some of which
// delete the handles their userdata hold. A script's own state is counted from its start; a
// bare state from its first handle, so there a userdata made before that whose finalizer
// deletes a handle at the close would be taken for a leak (of ours, only the message store of a
// window script could be, with a script's posted message whose own finalizer Lua dropped).
void CountLiveHandles(lua_State* state);

// A handle of `state` was made, or deleted. Called from anywhere in the state (any of its
// threads, which share the count); each needs one free slot on `state`'s stack, as the handle
// itself does.
void AddLiveHandle(lua_State* state);
void RemoveLiveHandle(lua_State* state);

}  // namespace KS50
