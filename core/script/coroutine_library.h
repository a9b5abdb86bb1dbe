// The coroutine functions of the base library, replaced so that coroutines keep working
// beside fiber coroutines: `coroutine.yield` in a fiber coroutine's own thread waits on its
// fiber (Lua's yield could not cross the native calls below it), and `coroutine.resume` and
// `coroutine.wrap` record which thread runs, so value handles never act on a thread that is
// not running. `pcall` and `xpcall` are replaced too: the error that ends the coroutine of a
// deleted script passes through them and through `coroutine.resume`. Everything else behaves
// as Lua 5.1's own.
#pragma once

struct lua_State;

namespace KS50 {

void InstallCoroutineFunctions(lua_State* state);

// What pcall answers after its protected call ended with `status`, the call's results (or its
// error) alone on the stack: the status before them; the ending error and a stop of the run
// around it raised again. For native functions that answer as pcall does.
int ProtectedCallResults(lua_State* state, int status);

}  // namespace KS50
