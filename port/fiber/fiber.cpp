#include "port/fiber/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/fiber.hpp>
#include <boost/context/stack_context.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "port/sanitizers.h"

// The thread sanitizer keeps a shadow call stack per thread; each fiber needs one of its own,
// and the sanitizer must hear of every switch just before it happens.
#if KS50_TSAN
#include <sanitizer/tsan_interface.h>
#endif

#if defined(BOOST_USE_UCONTEXT)
// The sanitizer build switches with Boost's ucontext backend (it tells the address sanitizer
// about each switch), but the packaged library is built for the assembly backend and lacks
// the one function the ucontext headers leave out of line: the thread's current activation
// record, which starts as the record of the thread's own stack.
namespace boost::context::detail {
fiber_activation_record*& fiber_activation_record::current() noexcept {
    thread_local fiber_activation_record threadRecord;
    thread_local fiber_activation_record* current = &threadRecord;
    return current;
}
}  // namespace boost::context::detail
#endif

namespace port {

namespace {

thread_local Fiber* gCurrent = nullptr;

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Stacks come straight from mmap: their pages are zero until touched, so the deepest use can
// be read back by looking for the lowest word that is no longer zero. The block is only
// reserved (no swap is set aside for it): a large stack costs nothing until it is used.
class GuardedStack {
public:
    GuardedStack(std::size_t size, char** low) : size_(size), low_(low) {}

    boost::context::stack_context allocate() {
        const std::size_t total = size_ + PageSize();
        void* block = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
        if (block == MAP_FAILED) {
            throw std::bad_alloc();
        }
        // The stack grows down toward the guard page at the lowest address.
        if (mprotect(block, PageSize(), PROT_NONE) != 0) {
            munmap(block, total);
            throw std::bad_alloc();
        }
        *low_ = static_cast<char*>(block) + PageSize();
        boost::context::stack_context stack;
        stack.size = size_;
        stack.sp = static_cast<char*>(block) + total;
        return stack;
    }

    void deallocate(boost::context::stack_context& stack) noexcept {
        void* block = static_cast<char*>(stack.sp) - stack.size - PageSize();
        munmap(block, stack.size + PageSize());
    }

private:
    std::size_t size_;
    char** low_;
};

// The offset of the lowest page of a stack that is resident, or its size if none is. Pages
// never touched are not resident: a scan that starts here reads (and faults in) only the pages
// in use, where reading every page of a large, mostly unused stack cost tens of milliseconds
// for each finished script coroutine. A page the kernel swapped out reads as unused too; the
// figure is a diagnostic. Kept apart from the scan: its own locals must live in a frame the
// address sanitizer set up.
std::size_t LowestResidentPage(const char* stackLow, std::size_t stackSize) {
    const std::size_t page = PageSize();
    std::vector<unsigned char> resident(stackSize / page);
    if (mincore(const_cast<char*>(stackLow), stackSize, resident.data()) != 0) {
        return 0;
    }
    for (std::size_t i = 0; i < resident.size(); ++i) {
        if ((resident[i] & 1) != 0) {
            return i * page;
        }
    }
    return stackSize;
}

// Reads the stack, which the address sanitizer may still mark as the redzones of frames that
// have returned. Untouched pages read as zero; the lowest non-zero word marks the deepest use.
__attribute__((no_sanitize_address)) std::size_t PeakStackUse(const char* stackLow,
                                                              std::size_t stackSize) {
    const auto* low = reinterpret_cast<const std::uintptr_t*>(stackLow);
    const std::size_t words = stackSize / sizeof(std::uintptr_t);
    const std::size_t start = LowestResidentPage(stackLow, stackSize) / sizeof(std::uintptr_t);
    for (std::size_t i = start; i < words; ++i) {
        if (low[i] != 0) {
            return stackSize - i * sizeof(std::uintptr_t);
        }
    }
    return 0;
}

}  // namespace

struct Fiber::TImpl {
    std::function<void()> body;
    std::size_t stackSize = 0;
    char* stackLow = nullptr;       // the lowest usable byte, just above the guard page
    std::size_t finalPeak = 0;      // the deepest use, read as the body returned
    boost::context::fiber self;     // the fiber, while it is not running
    boost::context::fiber resumer;  // whoever resumed it, while it runs
    // The thread sanitizer's view of the fiber and of its resumer (unused without it).
    void* tsanSelf = nullptr;
    void* tsanResumer = nullptr;
};

namespace {

// Tells the thread sanitizer, if it runs, that the switch into a fiber comes next.
void EnterFiber([[maybe_unused]] void** self, [[maybe_unused]] void** resumer) {
#if KS50_TSAN
    if (*self == nullptr) {
        *self = __tsan_create_fiber(0);
    }
    *resumer = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(*self, 0);
#endif
}

// Tells the thread sanitizer, if it runs, that a fiber switches back to its resumer.
void LeaveFiber([[maybe_unused]] void* resumer) {
#if KS50_TSAN
    __tsan_switch_to_fiber(resumer, 0);
#endif
}

}  // namespace

std::unique_ptr<Fiber> Fiber::Create(std::size_t stackSize, std::function<void()> body) {
    const std::size_t page = PageSize();
    if (stackSize < kMinimumStackSize) {
        stackSize = kMinimumStackSize;
    }
    stackSize = (stackSize + page - 1) / page * page;
    auto impl = std::make_unique<TImpl>();
    impl->body = std::move(body);
    impl->stackSize = stackSize;
    std::unique_ptr<Fiber> fiber(new Fiber(std::move(impl)));
    Fiber* raw = fiber.get();
    try {
        GuardedStack allocator(stackSize, &raw->impl_->stackLow);
        raw->impl_->self = boost::context::fiber(
            std::allocator_arg, allocator, [raw](boost::context::fiber&& resumer) {
                raw->impl_->resumer = std::move(resumer);
                raw->impl_->body();
                // Boost frees a finished fiber's stack before switching back (in the release
                // build's backend): its depth is read while it is still there.
                raw->impl_->finalPeak = PeakStackUse(raw->impl_->stackLow, raw->impl_->stackSize);
                raw->finished_ = true;
                LeaveFiber(raw->impl_->tsanResumer);
                return std::move(raw->impl_->resumer);
            });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return fiber;
}

Fiber::Fiber(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

Fiber::~Fiber() {
    if (IsStarted() && !IsFinished()) {
        // Destroying the context would unwind the fiber's frames with an exception, through C
        // code that cannot be unwound. Whoever owns a fiber finishes it first.
        std::fputs("port::Fiber destroyed while its body was still running\n", stderr);
        std::abort();
    }
#if KS50_TSAN
    if (impl_->tsanSelf != nullptr) {
        __tsan_destroy_fiber(impl_->tsanSelf);
    }
#endif
}

void Fiber::Resume() {
    if (finished_ || running_) {
        return;
    }
    started_ = true;
    Fiber* previous = gCurrent;
    gCurrent = this;
    running_ = true;
    EnterFiber(&impl_->tsanSelf, &impl_->tsanResumer);
    impl_->self = std::move(impl_->self).resume();
    running_ = false;
    gCurrent = previous;
}

void Fiber::Yield() {
    Fiber* fiber = gCurrent;
    if (fiber == nullptr) {
        return;
    }
    LeaveFiber(fiber->impl_->tsanResumer);
    fiber->impl_->resumer = std::move(fiber->impl_->resumer).resume();
}

Fiber* Fiber::Current() {
    return gCurrent;
}

std::size_t Fiber::GetStackSize() const {
    return impl_->stackSize;
}

std::size_t Fiber::GetPeakStackUse() const {
    return finished_ ? impl_->finalPeak : PeakStackUse(impl_->stackLow, impl_->stackSize);
}

}  // namespace port
