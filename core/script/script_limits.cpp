#include "core/script/script_limits.h"

#include <lua.hpp>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/debug/log.h"
#include "core/settings/settings.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

std::atomic<unsigned> gFrame{0};

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The machine's own monotonic clock, never the stepped clock a scripted run gives the game:
// that one stands still inside a frame, which is exactly where a script may hang.
double WallSeconds() {
    return Seconds(CLOCK_MONOTONIC);
}

// Processor time of the calling thread; the fibers of coroutines run on it too.
double ThreadSeconds() {
    return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

// Whether a request is the state's table of strings doubling: a new block of a power of two
// (each string made, by native code as well, may double it; the old table is freed after).
// A script's own large blocks are hardly ever that: a table's array part grows by
// reallocation and a string's block holds its header besides its bytes.
bool IsStringTable(const void* block, std::size_t size) {
    return block == nullptr && (size & (size - 1)) == 0;
}

// An error outside every protected call ends the program; the log then says why.
int Panic(lua_State* state) {
    const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "?";
    Log(Format("Lua: unprotected error: %s", message));
    std::fprintf(stderr, "Lua: unprotected error: %s\n", message);
    return 0;
}

}  // namespace

TScriptLimits::TScriptLimits() : TScriptLimits(SettingTimeLimit()) {
    timeFromSetting_ = true;
}

TScriptLimits::TScriptLimits(double seconds, std::size_t memoryLimit)
    : memoryLimit_(memoryLimit), timeLimit_(seconds > 0 ? seconds : kDefaultTimeLimit) {}

double TScriptLimits::SettingTimeLimit() {
    const TString text = TSettings::Get("scripttimelimit", "");
    char* end = nullptr;
    const double seconds = std::strtod(text.CStr(), &end);
    if (end == text.CStr() || !(seconds > 0) || seconds > 1e9) {
        return kDefaultTimeLimit;
    }
    return seconds;
}

lua_State* TScriptLimits::NewState(TScriptLimits* limits) {
    lua_State* state = lua_newstate(&Allocate, limits);
    if (state != nullptr) {
        lua_atpanic(state, &Panic);
        RestoreHook(state);
    }
    return state;
}

TScriptLimits* TScriptLimits::Of(lua_State* state) {
    void* user = nullptr;
    return lua_getallocf(state, &user) == &Allocate ? static_cast<TScriptLimits*>(user) : nullptr;
}

void TScriptLimits::RestoreHook(lua_State* state) {
    if (Of(state) != nullptr) {
        lua_sethook(state, &Hook, LUA_MASKCOUNT, kHookStep);
    } else {
        lua_sethook(state, nullptr, 0, 0);
    }
}

void* TScriptLimits::Allocate(void* user, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* limits = static_cast<TScriptLimits*>(user);
    if (newSize == 0) {
        std::free(block);
        limits->used_ -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize) {
        const std::size_t growth = newSize - oldSize;
        const std::size_t bound = growth >= kLargeBlock && !IsStringTable(block, newSize)
                                      ? limits->memoryLimit_
                                      : limits->memoryLimit_ + kReserve;
        if (limits->used_ > bound || growth > bound - limits->used_) {
            limits->refused_ = true;
            return nullptr;
        }
    }
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr) {
        // Lua takes a shrink for granted; the block it had still serves.
        return newSize > oldSize ? nullptr : block;
    }
    limits->used_ = limits->used_ - oldSize + newSize;
    if (limits->used_ > limits->peak_) {
        limits->peak_ = limits->used_;
    }
    return moved;
}

bool TScriptLimits::IsOverTime() {
    const unsigned frame = gFrame.load(std::memory_order_relaxed);
    if (!running_ || frame != frame_) {
        running_ = true;
        stopped_ = false;
        frame_ = frame;
        if (timeFromSetting_) {
            timeLimit_ = SettingTimeLimit();
        }
        cpuStart_ = ThreadSeconds();
        nextCpuLook_ = WallSeconds() + timeLimit_;
        return false;
    }
    if (stopped_) {
        return true;
    }
    const double wall = WallSeconds();
    // The thread's processor time never runs ahead of the wall clock, so it needs no look
    // before the wall clock alone could have used up what is left.
    if (wall < nextCpuLook_) {
        return false;
    }
    const double used = ThreadSeconds() - cpuStart_;
    if (used >= timeLimit_) {
        stopped_ = true;
        return true;
    }
    nextCpuLook_ = wall + (timeLimit_ - used);
    return false;
}

int TScriptLimits::RaiseAt(lua_State* state, int level, const char* what) {
    lua_Debug record;
    if (lua_getstack(state, level, &record) && lua_getinfo(state, "Sl", &record) &&
        record.currentline > 0) {
        lua_pushfstring(state, "%s:%d: %s", record.short_src, record.currentline, what);
    } else {
        lua_pushstring(state, what);
    }
    return lua_error(state);
}

void TScriptLimits::Hook(lua_State* state, lua_Debug* /*record*/) {
    TScriptLimits* limits = Of(state);
    if (limits == nullptr) {
        return;
    }
    if (limits->used_ > limits->memoryLimit_) {
        // Garbage does not count against a script: only what it still holds.
        lua_gc(state, LUA_GCCOLLECT, 0);
        if (limits->used_ > limits->memoryLimit_) {
            RaiseAt(state, 0, "not enough memory");
        }
    } else if (limits->used_ > limits->memoryLimit_ / 2) {
        // The collector starts a cycle once the heap has doubled since the last one, which in
        // the upper half lies beyond the limit: it is moved on here, so that garbage is not
        // what a script is refused for.
        lua_gc(state, LUA_GCSTEP, 0);
    }
    if (limits->IsOverTime()) {
        // Stopped, the thread looks at every instruction: native code that catches the stop
        // (a call back into Lua) returns to Lua code that would otherwise run on until its
        // next look, and a loop of such calls could take every look inside the callee.
        if (lua_gethookcount(state) != 1) {
            lua_sethook(state, &Hook, LUA_MASKCOUNT, 1);
        }
        RaiseStop(state, 0);
    }
    if (lua_gethookcount(state) != kHookStep) {
        lua_sethook(state, &Hook, LUA_MASKCOUNT, kHookStep);  // a new run
    }
}

int TScriptLimits::RaiseStop(lua_State* state, int level) {
    // A plain buffer: nothing with a destructor may be live where the error is raised.
    char what[96];
    const TScriptLimits* limits = Of(state);
    std::snprintf(what, sizeof what, "the script ran for %g s without giving the frame back",
                  limits != nullptr ? limits->timeLimit_ : 0.0);
    return RaiseAt(state, level, what);
}

int TScriptLimits::RaiseStopped(lua_State* state) {
    return RaiseStop(state, 1);
}

namespace {

int CollectGarbage(lua_State* state) {
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

}  // namespace

void TScriptLimits::BeginRun(lua_State* state) {
    if (refused_ || used_ > memoryLimit_) {
        // Protected: the collector may itself ask for memory.
        lua_cpcall(state, &CollectGarbage, nullptr);
        refused_ = false;
    }
    running_ = false;
    stopped_ = false;
}

bool TScriptLimits::IsStopped() const {
    return stopped_ && frame_ == gFrame.load(std::memory_order_relaxed);
}

void MarkScriptFrame() {
    gFrame.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace KS50
