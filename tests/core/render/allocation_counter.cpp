#include "tests/core/render/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int tCounting = 0;
thread_local std::uint64_t tCount = 0;

void* Allocate(std::size_t size) {
    if (tCounting > 0)
        ++tCount;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// Every unaligned form, so that no block taken by another allocator's form is given back
// through these (the address sanitizer would call that a mismatch). Out of line, so that the
// compiler does not pair an inlined new with a delete it cannot see.
[[gnu::noinline]] void* operator new(std::size_t size) {
    return Allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return Allocate(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (tCounting > 0)
        ++tCount;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace KS50::test {

TAllocationCounter::TAllocationCounter() : start_(tCount) {
    ++tCounting;
}

TAllocationCounter::~TAllocationCounter() {
    --tCounting;
}

std::uint64_t TAllocationCounter::Count() const {
    return tCount - start_;
}

}  // namespace KS50::test
