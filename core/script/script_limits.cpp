#include "core/script/script_limits.h"

#include "core/script/script_faults.h"

#include <lua.hpp>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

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
extern void (*lua_callpoint)(lua_State* state);
extern int lua_callpointwanted;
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

// A run's clock not read yet.
constexpr double kUnread = -1;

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

// The flag every native call of every state reads: some state's watchdog asked for a stop.
void WantCallPoint(int change) {
    __atomic_fetch_add(&lua_callpointwanted, change, __ATOMIC_RELAXED);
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

// The place a run that would not stop is at: asked of the thread that runs it, by a signal, as
// only that thread writes the places it recorded. Its handler copies one and touches nothing
// else: a Lua state may be half-way through a call wherever the signal comes.
constexpr int kPlaceSignalOffset = 3;
std::atomic<TScriptLimits*> gPlaceWanted{nullptr};

// The last line's message is in the log.
std::atomic<bool> gLastLineLogged{false};

}  // namespace

// Looks at the open runs of every bounded state from outside, reading only what the limits
// share with it: the thread's processor clock and the count of changes of its open runs. A
// change that stays for the limit is a run that used up its time without beginning or ending
// another (a native loop, a long library call): the watchdog raises the flag the running
// thread reads at its next native call and count hook. One that stays for a few limits more
// would not stop: the program ends, saying where.
class TScriptWatchdog {
public:
    static TScriptWatchdog& Get() {
        // Never destroyed: states may close during the program's exit, after any static.
        static TScriptWatchdog* watchdog = new TScriptWatchdog;
        return *watchdog;
    }

    void Watch(TScriptLimits* limits) {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.push_back({limits});
    }
    void Forget(TScriptLimits* limits) {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                      [limits](const TSight& s) { return s.limits == limits; }),
                       watched_.end());
    }

private:
    // How often the watchdog looks: a stop comes this much after the limit at the latest.
    static constexpr std::chrono::milliseconds kLookPeriod{25};

    // What the watchdog saw of one state.
    struct TSight {
        TScriptLimits* limits;
        std::uint64_t serial = 0;  // the change of the open runs seen
        double since = 0;          // the thread's processor time when it was first seen
        std::uint64_t outer = 0;   // the outermost share seen
        double outerSince = 0;
        unsigned frame = 0;
        double askedAt = -1;       // when this change was asked to stop, or -1
        double shareAskedAt = -1;  // when this outermost share was asked to stop, or -1
    };

    TScriptWatchdog() {
        std::thread([this] { Watch(); }).detach();
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            lock.unlock();
            std::this_thread::sleep_for(kLookPeriod);
            lock.lock();
            for (TSight& sight : watched_) {
                Look(sight);
            }
        }
    }

    static void Look(TSight& sight) {
        TScriptLimits* limits = sight.limits;
        if (limits->openRuns_.load(std::memory_order_acquire) == 0 ||
            !limits->hasClock_.load(std::memory_order_acquire)) {
            sight.serial = 0;
            sight.outer = 0;
            return;
        }
        // The changes are read before the clock: the runs they count began before the time
        // read, so no sight puts a run's start before its own.
        const std::uint64_t serial = limits->changes_.load(std::memory_order_acquire);
        const std::uint64_t outer = limits->outerShare_.load(std::memory_order_relaxed);
        const unsigned frame = gFrame.load(std::memory_order_relaxed);
        timespec now{};
        if (clock_gettime(limits->cpuClock_.load(std::memory_order_relaxed), &now) != 0) {
            return;
        }
        const double cpu = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
        if (serial != sight.serial || frame != sight.frame) {
            sight.serial = serial;
            sight.since = cpu;
            sight.askedAt = -1;
            limits->sightCpu_.store(cpu, std::memory_order_relaxed);
            limits->sightSerial_.store(serial, std::memory_order_release);
        }
        if (outer != sight.outer || frame != sight.frame) {
            sight.outer = outer;
            sight.outerSince = cpu;
            sight.shareAskedAt = -1;
        }
        sight.frame = frame;
        const double limit = limits->sharedLimit_.load(std::memory_order_relaxed);
        // A share asked to stop stays asked while it stands, however often the runs nested in
        // it change: a loop of nested runs that will not stop meets the last line too.
        for (const double asked : {sight.askedAt, sight.shareAskedAt}) {
            if (asked >= 0 && cpu - asked >= LastLine(limit)) {
                EndTheProgram(limits);
            }
        }
        if (sight.askedAt < 0 && cpu - sight.since >= limit) {
            sight.askedAt = cpu;
            Ask(limits, limits->verdictChange_, serial);
        }
        if (sight.shareAskedAt < 0 &&
            cpu - sight.outerSince >= TScriptLimits::kNestedShare * limit) {
            sight.shareAskedAt = cpu;
            Ask(limits, limits->verdictShare_, outer);
        }
    }

    // Stores what the stop is asked for, then raises the flag the running thread reads.
    static void Ask(TScriptLimits* limits, std::atomic<std::uint64_t>& verdict,
                    std::uint64_t seen) {
        verdict.store(seen, std::memory_order_release);
        if (!limits->interrupted_.exchange(true, std::memory_order_acq_rel)) {
            WantCallPoint(1);
        }
    }

    static double LastLine(double limit) {
        return std::max(TScriptLimits::kLastLine * limit, TScriptLimits::kLongestLibraryCall);
    }

    // The last line: a run asked to stop runs on. Nothing is committed on the way out; the
    // players' file keeps what was last stored.
    [[noreturn]] static void EndTheProgram(TScriptLimits* limits) {
        char place[sizeof limits->lastLinePlace_] = "";
        gPlaceWanted.store(limits, std::memory_order_release);
        pthread_kill(limits->ownerThread_.load(), SIGRTMIN + kPlaceSignalOffset);
        // A second at most: a thread that takes no signal (one blocked, a sanitizer holding it)
        // leaves the place unknown.
        for (int i = 0; i < 40 && limits->placeAnswer_.load(std::memory_order_acquire) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (limits->placeAnswer_.load(std::memory_order_acquire) == TScriptLimits::kPlaceKnown) {
            std::memcpy(place, limits->lastLinePlace_, sizeof place);
        }
        place[sizeof place - 1] = '\0';
        const TString message =
            Format("A script would not stop (%s), %g s after it was asked to; the program ends",
                   place[0] != '\0' ? place : "its place is unknown",
                   LastLine(limits->sharedLimit_.load()));
        // Standard error first, which takes no lock; then the log, for a second at most on a
        // thread of its own: a thread stopped inside the log would hold its lock for ever.
        const TString line = message + "\n";
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, line.CStr(), std::size_t(line.ByteLength()));
        static TString logged;
        logged = message;
        pthread_t logger{};
        if (pthread_create(&logger, nullptr, &LogLastLine, &logged) == 0) {
            for (int i = 0; i < 40 && !gLastLineLogged.load(std::memory_order_acquire); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        std::_Exit(TScriptLimits::kLastLineStatus);
    }

    static void* LogLastLine(void* message) {
        Log(*static_cast<const TString*>(message));
        gLastLineLogged.store(true, std::memory_order_release);
        return nullptr;
    }

    std::mutex mutex_;
    std::vector<TSight> watched_;
};

namespace {

// The place of the Lua code on `state`'s stack: the line running, or where its function
// begins when the line is not known (a loop of instructions that never store it).
bool FindPlace(lua_State* state, char* out, std::size_t size) {
    lua_Debug record;
    for (int level = 0; lua_getstack(state, level, &record); ++level) {
        if (lua_getinfo(state, "Sl", &record) && record.what[0] != 'C') {
            const int line = record.currentline > 0 ? record.currentline : record.linedefined;
            std::snprintf(out, size, "%s:%d", record.short_src, line);
            return true;
        }
    }
    return false;
}

}  // namespace

void TScriptLimits::CopyPlaceOnSignal(int /*signal*/) {
    TScriptLimits* limits = gPlaceWanted.exchange(nullptr, std::memory_order_acquire);
    if (limits == nullptr) {
        return;
    }
    const int slot = limits->placeSlot_;
    if (slot < 0) {
        limits->placeAnswer_.store(kPlaceUnknown, std::memory_order_release);
        return;
    }
    const char* from = limits->places_[slot];
    for (std::size_t i = 0; i < sizeof limits->lastLinePlace_; ++i) {
        limits->lastLinePlace_[i] = from[i];
    }
    limits->placeAnswer_.store(kPlaceKnown, std::memory_order_release);
}

void TScriptLimits::RecordPlace(lua_State* state) {
    const int slot = placeSlot_ == 0 ? 1 : 0;
    if (FindPlace(state, places_[slot], sizeof places_[slot])) {
        placeSlot_ = slot;
    }
}

TScriptLimits::TScriptLimits() : TScriptLimits(SettingTimeLimit()) {
    timeFromSetting_ = true;
}

TScriptLimits::TScriptLimits(double seconds, std::size_t memoryLimit)
    : memoryLimit_(memoryLimit), timeLimit_(seconds > 0 ? seconds : kDefaultTimeLimit) {
    sharedLimit_.store(timeLimit_, std::memory_order_relaxed);
    TScriptWatchdog::Get().Watch(this);
}

TScriptLimits::~TScriptLimits() {
    TScriptWatchdog::Get().Forget(this);
    if (interrupted_.exchange(false, std::memory_order_relaxed)) {
        WantCallPoint(-1);
    }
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
        lua_callpoint = &CallPoint;
        struct sigaction action {};
        action.sa_handler = &CopyPlaceOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGRTMIN + kPlaceSignalOffset, &action, nullptr);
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

lua_State* TScriptLimits::SetRunningThread(lua_State* thread) {
    lua_State* previous = current_;
    current_ = thread;
    return previous;
}

void TScriptLimits::MarkScriptCall() {
    gScriptCall = true;
}

void TScriptLimits::JoinOpenRun(lua_State* state) {
    const TScriptLimits* limits = Of(state);
    if (limits != nullptr && limits->depth_ > 0) {
        gScriptCall = true;
    }
}

void TScriptLimits::Changed() {
    SettleSights();
    changes_.store(++serial_, std::memory_order_release);
}

void TScriptLimits::NewOuterShare() {
    outerShare_.store(serial_, std::memory_order_relaxed);
}

double TScriptLimits::WatchdogSight(std::uint64_t serial) const {
    // The serial is stored after the time: a time read after a serial at least `serial` is the
    // watchdog's sight of that change or of a later one, which only makes the clock start later.
    if (sightSerial_.load(std::memory_order_acquire) < serial) {
        return -1;
    }
    return sightCpu_.load(std::memory_order_relaxed);
}

void TScriptLimits::SettleSights() {
    if (sighted_ >= depth_ ||
        sightSerial_.load(std::memory_order_relaxed) < runs_[sighted_].serial) {
        return;
    }
    const std::uint64_t seen = sightSerial_.load(std::memory_order_acquire);
    // A time stored since is of a later sight, which only makes the clocks start later.
    const double cpu = sightCpu_.load(std::memory_order_relaxed);
    for (; sighted_ < depth_ && runs_[sighted_].serial <= seen; ++sighted_) {
        TRun& run = runs_[sighted_];
        if (run.start == kUnread) {
            run.start = cpu;
        }
        if (run.capStart == kUnread) {
            run.capStart = cpu;
        }
    }
}

void TScriptLimits::StartClocks(double now) {
    for (int i = unstarted_; i < depth_; ++i) {
        TRun& run = runs_[i];
        // A run the watchdog saw open has run since then at least.
        const double seen = WatchdogSight(run.serial);
        const double start = seen >= 0 && seen < now ? seen : now;
        if (run.start == kUnread) {
            run.start = start;
        }
        if (run.capStart == kUnread) {
            run.capStart = start;
        }
    }
    unstarted_ = depth_;
    sighted_ = depth_;
}

void TScriptLimits::UpdateDeadline(double now) {
    if (depth_ == 0) {
        return;
    }
    double first = runs_[0].capStart + kNestedShare * timeLimit_;
    for (int i = 0; i < depth_; ++i) {
        const TRun& run = runs_[i];
        first = std::min(first, run.capStart + kNestedShare * timeLimit_);
        if (i + 1 == depth_) {
            first = std::min(first, run.start + run.nested + timeLimit_);
        }
    }
    nextCpuLook_ = WallSeconds() + (first - now);
}

int TScriptLimits::BeginRun(lua_State* thread) {
    if (depth_ >= kMaxRuns) {
        return 0;
    }
    if (depth_ == 0) {
        if (collectWanted_) {
            // What an earlier run was refused memory for, or left near the limit, is collected
            // before anything is refused for it: protected, as the collector may call
            // finalizers.
            collectWanted_ = false;
            lua_cpcall(thread, &CollectGarbage, this);
        }
        const unsigned settings = TSettings::Version();
        if (timeFromSetting_ && settings != settingsVersion_) {
            settingsVersion_ = settings;
            timeLimit_ = SettingTimeLimit();
            sharedLimit_.store(timeLimit_, std::memory_order_relaxed);
        }
        frame_ = gFrame.load(std::memory_order_relaxed);
        const pthread_t self = pthread_self();
        if (!hasOwner_ || !pthread_equal(self, owner_)) {
            clockid_t clock{};
            if (pthread_getcpuclockid(self, &clock) == 0) {
                owner_ = self;
                hasOwner_ = true;
                ownerThread_.store(self, std::memory_order_relaxed);
                cpuClock_.store(clock, std::memory_order_relaxed);
                hasClock_.store(true, std::memory_order_release);
            }
        }
        unstarted_ = 0;
    }
    if (++lastId_ <= 0) {
        lastId_ = 1;
    }
    TRun& run = runs_[depth_];
    run.thread = thread;
    run.outer = current_;
    run.id = lastId_;
    run.start = kUnread;
    run.capStart = kUnread;
    run.nested = 0;
    run.stopped = false;
    run.serial = serial_ + 1;  // no sight is of this change yet
    ++depth_;
    Changed();
    if (depth_ == 1) {
        NewOuterShare();
        placeSlot_ = -1;
    }
    openRuns_.store(depth_, std::memory_order_release);
    current_ = thread;
    return lastId_;
}

void TScriptLimits::EndRun(int token) {
    SettleSights();
    int index = depth_ - 1;
    while (index >= 0 && runs_[index].id != token) {
        --index;
    }
    if (index < 0 || token == 0) {
        return;  // taken away by a fiber that waits, or never recorded
    }
    const TRun run = runs_[index];
    if (index > 0) {
        // Its time was its own: the run around it counts only what it did itself. A run
        // neither the hook nor the watchdog saw was short, and counts as the outer one's.
        double start = run.start;
        if (start == kUnread) {
            start = WatchdogSight(run.serial);
        }
        if (start >= 0) {
            runs_[index - 1].nested += std::max(0.0, ThreadSeconds() - start);
        }
    }
    depth_ = index;
    unstarted_ = std::min(unstarted_, depth_);
    sighted_ = std::min(sighted_, depth_);
    Changed();
    openRuns_.store(depth_, std::memory_order_release);
    lastRunStopped_ = run.stopped;
    if (stoppedRun_ >= index) {
        stoppedRun_ = -1;
    }
    if (run.stopped) {
        // The word the stop answered is spent, but not one on the outermost share that still
        // stands: the loop of runs around the stopped one is yet to be stopped.
        const bool shareAsked = depth_ > 0 && verdictShare_.load(std::memory_order_acquire) ==
                                                  outerShare_.load(std::memory_order_relaxed);
        if (!shareAsked && interrupted_.exchange(false, std::memory_order_acq_rel)) {
            WantCallPoint(-1);
        }
        Log(Format("Lua error: %s", stopMessage_));
        RestoreHook(run.thread);
        if (current_ != nullptr && current_ != run.thread) {
            RestoreHook(current_);
        }
    }
    current_ = run.outer;
}

void TScriptLimits::SuspendRuns(int token, TRunSegment* into) {
    into->clear();
    int index = depth_ - 1;
    while (index >= 0 && runs_[index].id != token) {
        --index;
    }
    if (index < 0 || token == 0) {
        return;
    }
    into->assign(runs_ + index + 1, runs_ + depth_);
    if (stoppedRun_ > index) {
        stoppedRun_ = -1;
    }
    depth_ = index + 1;
    unstarted_ = std::min(unstarted_, depth_);
    sighted_ = std::min(sighted_, depth_);
    Changed();
    openRuns_.store(depth_, std::memory_order_release);
}

void TScriptLimits::ResumeRuns(TRunSegment* from) {
    const int first = depth_;
    for (TRun& run : *from) {
        if (depth_ >= kMaxRuns) {
            break;
        }
        // The wait gave the frame back: the clocks start again.
        run.start = kUnread;
        run.capStart = kUnread;
        run.nested = 0;
        run.serial = serial_ + 1;
        if (run.stopped) {
            stoppedRun_ = depth_;
        }
        runs_[depth_++] = run;
    }
    from->clear();
    unstarted_ = std::min(unstarted_, first);
    sighted_ = std::min(sighted_, first);
    Changed();
    openRuns_.store(depth_, std::memory_order_release);
}

int TScriptLimits::OverShare(int index, double now) {
    // The deepest run that has lasted the limit is the one whose code keeps beginning the
    // others: a command of the message loop that loops round short calls, never the loop.
    int deepest = index;
    for (int i = depth_ - 1; i > index; --i) {
        if (now - runs_[i].capStart >= timeLimit_) {
            deepest = i;
            break;
        }
    }
    if (deepest > index) {
        // The runs around it go on with a share of their own from here.
        for (int i = index; i < deepest; ++i) {
            runs_[i].capStart = now;
        }
        if (index == 0) {
            // A share of a change of its own, which the watchdog cannot take for the old one.
            Changed();
            NewOuterShare();
        }
    }
    return deepest;
}

int TScriptLimits::FindOverTime() {
    const unsigned frame = gFrame.load(std::memory_order_relaxed);
    if (frame != frame_) {
        // A frame was drawn while these runs were open: each starts again.
        frame_ = frame;
        for (int i = 0; i < depth_; ++i) {
            runs_[i].start = kUnread;
            runs_[i].capStart = kUnread;
            runs_[i].nested = 0;
            runs_[i].serial = serial_ + 1;
        }
        unstarted_ = 0;
        sighted_ = 0;
        Changed();
        NewOuterShare();
    }
    // The thread's processor time never runs ahead of the wall clock, so it needs no look
    // before the wall clock alone could have used up what is left, unless the watchdog saw it
    // go or a run's clock was never read.
    bool interrupted = false;
    if (interrupted_.load(std::memory_order_relaxed) &&
        interrupted_.exchange(false, std::memory_order_acq_rel)) {
        interrupted = true;
        WantCallPoint(-1);
    }
    if (!interrupted && unstarted_ >= depth_ && WallSeconds() < nextCpuLook_) {
        return -1;
    }
    const double now = ThreadSeconds();
    StartClocks(now);
    // The watchdog's word on the outermost share holds while that share stands, whatever ran
    // nested in it since; it comes first, as a run stopped for its own time inside a loop of
    // runs would leave the loop and its share standing.
    const std::uint64_t share = outerShare_.load(std::memory_order_relaxed);
    if (interrupted && share != 0 && verdictShare_.load(std::memory_order_acquire) == share) {
        return OverShare(0, now);
    }
    for (int i = depth_ - 1; i >= 0; --i) {
        const TRun& run = runs_[i];
        const double end = i + 1 < depth_ ? runs_[i + 1].start : now;
        if (end - run.start - run.nested >= timeLimit_) {
            return i;
        }
    }
    for (int i = 0; i < depth_; ++i) {
        if (now - runs_[i].capStart >= kNestedShare * timeLimit_) {
            return OverShare(i, now);
        }
    }
    // The watchdog saw more than the clocks read here can show (a run that ran no instruction
    // before its clock was first read): its word holds while nothing has changed since.
    if (interrupted && verdictChange_.load(std::memory_order_acquire) == serial_) {
        return depth_ - 1;
    }
    UpdateDeadline(now);
    return -1;
}

void TScriptLimits::Stop(lua_State* state, int index) {
    ++stopCount_;
    runs_[index].stopped = true;
    stoppedRun_ = index;
    // Where the stop was asked, for the last line should the run not stop.
    RecordPlace(state);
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

void TScriptLimits::CallPoint(lua_State* state) {
    // The watchdog asked some state to stop a run that runs no instruction: the thread that
    // runs it sets itself the hook that looks at its next call.
    TScriptLimits* limits = Of(state);
    if (limits != nullptr && limits->depth_ > 0 &&
        limits->interrupted_.load(std::memory_order_relaxed)) {
        // Where the word was taken, for the last line should the run still not stop.
        limits->RecordPlace(state);
        HookEveryTurn(state);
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
