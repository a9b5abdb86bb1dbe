#include "core/thread/tls.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace KS50 {

namespace {

// Slots live in a fixed per-thread table rather than in a thread_local container: a table of
// plain values has nothing to destroy at thread or process exit, so a slot stays readable from
// destructors that run late (a string made while statics are torn down still asks for its
// thread's number).
constexpr int kSlotCount = 256;

struct TSlotCell {
    void* value;
    std::uint64_t generation;
};

thread_local TSlotCell tCells[kSlotCount];

// Generation of each slot, 0 while the slot is free. A freed and re-allocated slot gets a new
// generation, so values a thread stored under the old owner read as null again.
std::atomic<std::uint64_t> gSlotGeneration[kSlotCount];
std::uint64_t gLastGeneration = 0;
std::mutex gSlotLock;

int AllocateSlot(std::uint64_t* generation) {
    std::lock_guard<std::mutex> hold(gSlotLock);
    for (int i = 0; i < kSlotCount; ++i) {
        if (gSlotGeneration[i].load(std::memory_order_relaxed) == 0) {
            *generation = ++gLastGeneration;
            gSlotGeneration[i].store(*generation, std::memory_order_release);
            return i;
        }
    }
    *generation = 0;
    return -1;
}

void FreeSlot(int index) {
    std::lock_guard<std::mutex> hold(gSlotLock);
    gSlotGeneration[index].store(0, std::memory_order_release);
}

}  // namespace

struct TLhTLSData {
    int index = -1;
    std::uint64_t generation = 0;
};

TLhTLS::TLhTLS() : data_(std::make_unique<TLhTLSData>()) {
    data_->index = AllocateSlot(&data_->generation);
}

TLhTLS::~TLhTLS() {
    if (data_->index >= 0) {
        FreeSlot(data_->index);
    }
}

void TLhTLS::SetValue(void* value) {
    if (data_->index < 0) {
        return;
    }
    TSlotCell& cell = tCells[data_->index];
    cell.value = value;
    cell.generation = data_->generation;
}

void* TLhTLS::GetValue() const {
    if (data_->index < 0) {
        return nullptr;
    }
    const TSlotCell& cell = tCells[data_->index];
    return cell.generation == data_->generation ? cell.value : nullptr;
}

}  // namespace KS50
