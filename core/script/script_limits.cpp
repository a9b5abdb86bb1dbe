#include "core/script/script_limits.h"

#include "core/script/script_faults.h"

#include <lua.hpp>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/debug/log.h"
#include "core/settings/settings.h"
#include "core/text/format.h"

// What the patched API (tools/lua_patches/library_limits.patch) offers the embedder.
extern "C" {
extern int (*lua_runbegin)(lua_State* state);
extern void (*lua_runend)(lua_State* state, int token);
extern void (*lua_collectpoint)(lua_State* state);
int lua_errorbare(lua_State* state);
}

namespace KS50 {

namespace {

std::atomic<unsigned> gFrame{0};

// The growths left before the one the fault switch refuses; 0: none is.
std::atomic<unsigned long> gRefusalCountdown{0};

bool RefusedByTheSwitch() {
    unsigned long left = gRefusalCountdown.load(std::memory_order_relaxed);
    while (left > 0) {
        if (gRefusalCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return left == 1;
        }
    }
    return false;
}

// Set by a script's own protected call for the API's next one on this thread.
thread_local bool gScriptCall = false;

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

int BeginApiRun(lua_State* state) {
    if (gScriptCall) {
        gScriptCall = false;
        return 0;
    }
    TScriptLimits* limits = TScriptLimits::Of(state);
    return limits != nullptr ? limits->BeginRun(state) : 0;
}

void EndApiRun(lua_State* state, int token) {
    if (token != 0) {
        TScriptLimits::Of(state)->EndRun(token);
    }
}

}  // namespace

// Looks at the open runs of every bounded state from outside: one whose thread has used up
// its time but runs no instruction the count hook could see (a native loop, a long library
// call) gets the hook that looks at every turn. The hook is set under the lock the running
// thread's record is changed under, so the thread it is set on is alive.
class TScriptWatchdog {
public:
    static TScriptWatchdog& Get() {
        // Never destroyed: states may close during the program's exit, after any static.
        static TScriptWatchdog* watchdog = new TScriptWatchdog;
        return *watchdog;
    }

    void Watch(TScriptLimits* limits) {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.push_back(limits);
    }
    void Forget(TScriptLimits* limits) {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.erase(std::remove(watched_.begin(), watched_.end(), limits), watched_.end());
    }
    std::mutex& Mutex() { return mutex_; }

private:
    // How often the watchdog looks: a stop comes this much after the limit at the latest.
    static constexpr std::chrono::milliseconds kLookPeriod{25};

    TScriptWatchdog() {
        std::thread([this] { Watch(); }).detach();
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            lock.unlock();
            std::this_thread::sleep_for(kLookPeriod);
            lock.lock();
            for (TScriptLimits* limits : watched_) {
                if (limits->openRuns_.load(std::memory_order_acquire) == 0 ||
                    limits->current_ == nullptr ||
                    limits->interrupted_.load(std::memory_order_relaxed)) {
                    continue;
                }
                timespec now{};
                if (clock_gettime(limits->cpuClock_, &now) != 0) {
                    continue;
                }
                const double cpu = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
                if (cpu >= limits->cpuDeadline_.load(std::memory_order_relaxed)) {
                    limits->interrupted_.store(true, std::memory_order_relaxed);
                    TScriptLimits::HookEveryTurn(limits->current_);
                }
            }
        }
    }

    std::mutex mutex_;
    std::vector<TScriptLimits*> watched_;
};

TScriptLimits::TScriptLimits() : TScriptLimits(SettingTimeLimit()) {
    timeFromSetting_ = true;
}

TScriptLimits::TScriptLimits(double seconds, std::size_t memoryLimit)
    : memoryLimit_(memoryLimit), timeLimit_(seconds > 0 ? seconds : kDefaultTimeLimit) {
    TScriptWatchdog::Get().Watch(this);
}

TScriptLimits::~TScriptLimits() {
    TScriptWatchdog::Get().Forget(this);
}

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
    // Set once for every state: a state made otherwise has no limits and is told of nothing.
    static const bool installed = [] {
        lua_runbegin = &BeginApiRun;
        lua_runend = &EndApiRun;
        lua_collectpoint = &CollectPoint;
        return true;
    }();
    (void)installed;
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

void TScriptLimits::HookEveryTurn(lua_State* thread) {
    lua_sethook(thread, &Hook, LUA_MASKCOUNT | LUA_MASKCALL, 1);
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
        // Inside a run every block is the script's, or native code's on its behalf, where a
        // refusal is an error its protected call catches; unless the framework makes it.
        const bool own = growth <= limits->ownRoom_;
        if (own) {
            limits->ownRoom_ -= growth;
        }
        const bool inRun = limits->depth_ > 0 && !own;
        const bool atLimit = inRun || (growth >= kLargeBlock && !IsStringTable(block, newSize));
        const std::size_t bound = atLimit ? limits->memoryLimit_ : limits->memoryLimit_ + kReserve;
        // The switch refuses inside a run only: outside, the framework's pushes count on the
        // room kept for them.
        if (limits->used_ > bound || growth > bound - limits->used_ ||
            (inRun && RefusedByTheSwitch())) {
            limits->collectWanted_ = true;  // the next run begins with what is left
            return nullptr;
        }
    }
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr) {
        // Lua takes a shrink for granted; the block it had still serves.
        return newSize > oldSize ? nullptr : block;
    }
    limits->used_ = limits->used_ - oldSize + newSize;
    limits->peak_ = std::max(limits->peak_, limits->used_);
    const std::size_t room = std::min(kCollectRoom, limits->memoryLimit_ / 4);
    if (limits->used_ + room > limits->memoryLimit_ &&
        limits->used_ > limits->liveAtCollect_ + room / 2) {
        limits->collectWanted_ = true;
    }
    return moved;
}

TScriptLimits::TOwnBlocks::TOwnBlocks(lua_State* state)
    : limits_(Of(state)), before_(limits_ != nullptr ? limits_->ownRoom_ : 0) {
    if (limits_ != nullptr) {
        limits_->ownRoom_ = kOwnRoom;
    }
}

TScriptLimits::TOwnBlocks::~TOwnBlocks() {
    if (limits_ != nullptr) {
        limits_->ownRoom_ = before_;
    }
}

int TScriptLimits::CollectGarbage(lua_State* state) {
    auto* limits = static_cast<TScriptLimits*>(lua_touserdata(state, 1));
    lua_gc(state, LUA_GCCOLLECT, 0);
    limits->liveAtCollect_ = limits->used_;
    return 0;
}

void TScriptLimits::CollectPoint(lua_State* state) {
    TScriptLimits* limits = Of(state);
    if (limits == nullptr || !limits->collectWanted_) {
        return;
    }
    limits->collectWanted_ = false;
    lua_gc(state, LUA_GCCOLLECT, 0);
    limits->liveAtCollect_ = limits->used_;
}

void TScriptLimits::SetCurrent(lua_State* thread) {
    std::lock_guard<std::mutex> lock(TScriptWatchdog::Get().Mutex());
    current_ = thread;
}

lua_State* TScriptLimits::SetRunningThread(lua_State* thread) {
    lua_State* previous = current_;
    if (thread != previous) {
        SetCurrent(thread);
    }
    return previous;
}

void TScriptLimits::MarkScriptCall() {
    gScriptCall = true;
}

void TScriptLimits::UpdateDeadline(double now) {
    if (depth_ == 0) {
        return;
    }
    const TRun& inner = runs_[depth_ - 1];
    const double own = inner.start + inner.nested + timeLimit_;
    const double all = runs_[0].start + kNestedShare * timeLimit_;
    cpuDeadline_.store(std::min(own, all), std::memory_order_relaxed);
    nextCpuLook_ = WallSeconds() + (std::min(own, all) - now);
}

int TScriptLimits::BeginRun(lua_State* thread) {
    if (depth_ >= kMaxRuns) {
        return 0;
    }
    if (depth_ == 0 && collectWanted_) {
        // What an earlier run was refused memory for, or left near the limit, is collected
        // before anything is refused for it: protected, as the collector may call finalizers.
        collectWanted_ = false;
        lua_cpcall(thread, &CollectGarbage, this);
    }
    const double now = ThreadSeconds();
    if (depth_ == 0) {
        if (timeFromSetting_) {
            timeLimit_ = SettingTimeLimit();
        }
        frame_ = gFrame.load(std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(TScriptWatchdog::Get().Mutex());
        pthread_getcpuclockid(pthread_self(), &cpuClock_);
        interrupted_.store(false, std::memory_order_relaxed);
    }
    TRun& run = runs_[depth_];
    run.thread = thread;
    run.outer = current_;
    run.start = now;
    run.nested = 0;
    run.stopped = false;
    ++depth_;
    openRuns_.store(depth_, std::memory_order_release);
    SetRunningThread(thread);
    UpdateDeadline(now);
    return depth_;
}

void TScriptLimits::EndRun(int token) {
    const int index = token - 1;
    if (index < 0 || index >= depth_) {
        return;
    }
    const double now = ThreadSeconds();
    const TRun run = runs_[index];
    depth_ = index;
    openRuns_.store(depth_, std::memory_order_release);
    if (index > 0) {
        // Its time was its own: the run around it counts only what it did itself.
        runs_[index - 1].nested += now - run.start;
    }
    lastRunStopped_ = run.stopped;
    if (stoppedRun_ >= index) {
        stoppedRun_ = -1;
    }
    if (run.stopped) {
        Log(Format("Lua error: %s", stopMessage_));
        interrupted_.store(false, std::memory_order_relaxed);
        RestoreHook(run.thread);
        if (current_ != nullptr && current_ != run.thread) {
            RestoreHook(current_);
        }
    }
    SetRunningThread(run.outer);
    UpdateDeadline(now);
}

void TScriptLimits::SuspendRuns(int token, TRunSegment* into) {
    into->clear();
    if (token <= 0 || token > depth_) {
        return;
    }
    into->assign(runs_ + token, runs_ + depth_);
    if (stoppedRun_ >= token) {
        stoppedRun_ = -1;
    }
    depth_ = token;
    openRuns_.store(depth_, std::memory_order_release);
}

void TScriptLimits::ResumeRuns(TRunSegment* from) {
    const double now = ThreadSeconds();
    for (TRun& run : *from) {
        if (depth_ >= kMaxRuns) {
            break;
        }
        // The wait gave the frame back: the clocks start again.
        run.start = now;
        run.nested = 0;
        if (run.stopped) {
            stoppedRun_ = depth_;
        }
        runs_[depth_++] = run;
    }
    from->clear();
    openRuns_.store(depth_, std::memory_order_release);
    UpdateDeadline(now);
}

int TScriptLimits::FindOverTime() {
    const unsigned frame = gFrame.load(std::memory_order_relaxed);
    const double wall = WallSeconds();
    if (frame != frame_) {
        // A frame was drawn while these runs were open: each starts again.
        frame_ = frame;
        const double now = ThreadSeconds();
        for (int i = 0; i < depth_; ++i) {
            runs_[i].start = now;
            runs_[i].nested = 0;
        }
        UpdateDeadline(now);
        return -1;
    }
    // The thread's processor time never runs ahead of the wall clock, so it needs no look
    // before the wall clock alone could have used up what is left, unless the watchdog saw it
    // go.
    const bool interrupted = interrupted_.exchange(false, std::memory_order_relaxed);
    if (!interrupted && wall < nextCpuLook_) {
        return -1;
    }
    const double now = ThreadSeconds();
    for (int i = depth_ - 1; i >= 0; --i) {
        const TRun& run = runs_[i];
        const double end = i + 1 < depth_ ? runs_[i + 1].start : now;
        if (end - run.start - run.nested >= timeLimit_ ||
            now - run.start >= kNestedShare * timeLimit_) {
            return i;
        }
    }
    UpdateDeadline(now);
    return -1;
}

void TScriptLimits::Stop(lua_State* state, int index) {
    ++stopCount_;
    runs_[index].stopped = true;
    stoppedRun_ = index;
    // The place of the Lua code that ran: a native function called from it (a long library
    // call, a reader of `load`) has no line of its own.
    lua_Debug record;
    int line = -1;
    for (int level = 0; line <= 0 && lua_getstack(state, level, &record); ++level) {
        if (lua_getinfo(state, "Sl", &record)) {
            line = record.currentline;
        }
    }
    if (line > 0) {
        std::snprintf(stopMessage_, sizeof stopMessage_,
                      "%s:%d: the script ran for %g s without giving the frame back",
                      record.short_src, line, timeLimit_);
    } else {
        std::snprintf(stopMessage_, sizeof stopMessage_,
                      "the script ran for %g s without giving the frame back", timeLimit_);
    }
}

void TScriptLimits::Hook(lua_State* state, lua_Debug* /*record*/) {
    TScriptLimits* limits = Of(state);
    if (limits == nullptr || limits->depth_ == 0) {
        return;
    }
    // The script's own instructions make tables and closures where the API is never asked:
    // the hook is a point where the collector may run too.
    CollectPoint(state);
    if (!limits->IsStopped()) {
        const int over = limits->FindOverTime();
        if (over >= 0) {
            limits->Stop(state, over);
        }
    }
    if (limits->IsStopped()) {
        // Stopped, the thread looks at every turn: native code that catches the stop (a call
        // back into Lua) returns to Lua code that would otherwise run on until its next look.
        HookEveryTurn(state);
        RaiseStopped(state);
    }
    if (lua_gethookcount(state) != kHookStep || lua_gethookmask(state) != LUA_MASKCOUNT) {
        lua_sethook(state, &Hook, LUA_MASKCOUNT, kHookStep);
    }
}

int TScriptLimits::RaiseStopped(lua_State* state) {
    const TScriptLimits* limits = Of(state);
    lua_pushstring(state, limits != nullptr && limits->IsStopped()
                              ? limits->stopMessage_
                              : "the script ran without giving the frame back");
    return lua_errorbare(state);
}

bool TScriptLimits::IsLoggedStop(const char* message) const {
    return message != nullptr && stopMessage_[0] != '\0' && std::strcmp(message, stopMessage_) == 0;
}

int TScriptLimits::RaiseBare(lua_State* state) {
    return lua_errorbare(state);
}

void RefuseScriptGrowthAt(unsigned long nth) {
    gRefusalCountdown.store(nth, std::memory_order_relaxed);
}

void MarkScriptFrame() {
    gFrame.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace KS50
