// TStoppedCallWatch: a function the framework calls back again and again (a scene object's
// callback of every frame, a particle effect's Update, an effect's step, a timer's or an
// animation's hook) that was stopped for its time is not called again. Stopped and called
// again, it would take the limit's time at every frame it is due, and the game would crawl on
// between stops for good. What these callers share is the script's call into a function: the
// watch stands around that call, and remembers by the function itself, so a function read
// anew from a global at every frame is refused as well as one held by a handle.
#pragma once

struct lua_State;

namespace KS50 {

class TScriptLimits;

class TStoppedCallWatch {
public:
    // The function lies on `caller` below its `argumentCount` arguments; `running` is the
    // thread that runs now, where the watch does its work (`caller` may be a waiting
    // coroutine's stack, on which nothing may run).
    TStoppedCallWatch(lua_State* caller, lua_State* running, int argumentCount);
    // Remembers the function when a stop came during the call; the call's results are left as
    // they are.
    ~TStoppedCallWatch();
    TStoppedCallWatch(const TStoppedCallWatch&) = delete;
    TStoppedCallWatch& operator=(const TStoppedCallWatch&) = delete;

    // The function was stopped before: it is not to be called.
    bool IsRefused() const { return refused_; }

    // The line logged when a function stopped before is first refused.
    static constexpr const char* kRefusedLine =
        "A script function stopped for its time is not called again";

private:
    lua_State* running_;
    TScriptLimits* limits_ = nullptr;
    unsigned stops_ = 0;
    bool watching_ = false;
    bool refused_ = false;
};

}  // namespace KS50
