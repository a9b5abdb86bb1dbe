// Counts the heap blocks the calling thread takes through operator new while a counter lives:
// for tests that a steady frame takes none. The test program's operator new is replaced for
// this (allocation_counter.cpp); other threads and C allocations are not counted.
#pragma once

#include <cstdint>

namespace KS50::test {

class TAllocationCounter {
public:
    TAllocationCounter();
    ~TAllocationCounter();
    TAllocationCounter(const TAllocationCounter&) = delete;
    TAllocationCounter& operator=(const TAllocationCounter&) = delete;

    std::uint64_t Count() const;

private:
    std::uint64_t start_;
};

}  // namespace KS50::test
