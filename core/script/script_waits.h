// Where a script may wait. A fiber coroutine waits by leaving its machine stack as it is, and
// every native frame on that stack waits with it: native code that calls into a script holds
// its own objects across the call (the game window it sets up, a board, an entity, a message,
// a style), and a wait there leaves that code paused over objects that can go meanwhile (the
// board at the pause screen's Main menu, every window at the close). So a call from native
// code into a script refuses a wait, whatever it runs: a configuration file a set-up reads,
// a callback, a table's read, an error handler. TScript's calls, files and texts, a
// TLuaFunction's call and a TLuaTable's read refuse it of themselves, also where such a call
// is handed to a waiting script's message loop and runs there; native code that calls
// lua_pcall itself opens a TNativeReadScope around the call.
//
// Only the entries listed here are made to wait. Each is a call of its own with nothing of
// native code's held across it; a wait inside is still refused when a refusing call lies
// around it on the same coroutine.
#pragma once

struct lua_State;

namespace KS50 {

class TLuaThread;

enum class TWaitableEntry {
    // A continuation's own function, run on its fiber: the coroutine a script's message loop
    // (or any function a call returns) lives in, resumed by the frame.
    kCoroutineBody,
    // A call of its own that the window library makes through `_RunProtected`: each command
    // its message loop runs (a button's action, a function posted with a message), and
    // each dialog file its ReadFile reads with `dofile`. DoModal, DisplayDialog and
    // DoMainWindow read their dialog's file so, then wait for its close in the coroutine.
    kOwnCall,
    // DisplaySplash, called by the splash player: it waits for its film or its time.
    kSplash,
};

// Calls the function below its `argumentCount` arguments as lua_pcall does, as the entry
// given: the call refuses no wait of its own.
int CallWaitableEntry(lua_State* state, int argumentCount, int resultCount, int handler,
                      TWaitableEntry entry);

// Opened by native code around its call into a script: while one lives, the fiber coroutine
// running now may not wait. A wait there is an error the script sees, and is logged. Counted
// on that fiber: another fiber resumed from inside (a continuation the call starts) may still
// wait, as the native code waits for it to come back.
class TNativeReadScope {
public:
    TNativeReadScope();
    ~TNativeReadScope();
    TNativeReadScope(const TNativeReadScope&) = delete;
    TNativeReadScope& operator=(const TNativeReadScope&) = delete;

private:
    TLuaThread* fiber_;
};

}  // namespace KS50
