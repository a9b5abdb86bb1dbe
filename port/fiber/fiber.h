// A function run on its own machine stack inside the calling thread, switched to and from
// explicitly: the stand-in for Windows fibers. A Lua coroutine that must wait inside native
// code (a dialog opened from a script) runs on one, and switches back to the main loop
// instead of unwinding its C frames.
//
// Rules: a fiber is resumed only by code outside it and yields only from inside it; nothing
// may unwind across a switch (no C++ exception, no longjmp out of the body); a fiber must have
// finished (its body returned) or never started when it is destroyed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace port {

class Fiber {
public:
    // The smallest stack a fiber is given. Every stack also has an inaccessible guard page
    // below it, so an overflow faults at once instead of writing over other memory. Stack
    // pages are only reserved: memory is taken as the fiber first touches them.
    static constexpr std::size_t kMinimumStackSize = 64 * 1024;

    // A fiber that will run `body` on a stack of `stackSize` bytes (raised to the minimum and
    // rounded up to whole pages); null when the stack cannot be had. Nothing runs yet.
    static std::unique_ptr<Fiber> Create(std::size_t stackSize, std::function<void()> body);
    ~Fiber();

    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the fiber until it yields or its body returns. Does nothing for a finished fiber or
    // one that is running.
    void Resume();
    // Called on a fiber: switches back to whoever resumed it; returns when it is resumed
    // again. Does nothing outside every fiber.
    static void Yield();
    // The innermost fiber running now; null on the thread's own stack.
    static Fiber* Current();

    bool IsStarted() const { return started_; }
    bool IsRunning() const { return running_; }
    bool IsFinished() const { return finished_; }
    // Started, not finished, not running: waiting in Yield.
    bool IsSuspended() const { return started_ && !running_ && !finished_; }

    // The usable stack size and the deepest the stack has been used so far, in bytes.
    std::size_t GetStackSize() const;
    std::size_t GetPeakStackUse() const;

private:
    struct TImpl;
    explicit Fiber(std::unique_ptr<TImpl> impl);

    std::unique_ptr<TImpl> impl_;
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
};

}  // namespace port
