// TParticleCollection: the particles of one system as fixed-size float blocks in one pool.
// Blocks sit in a live list or a free list; creating and killing a particle moves a list node
// from one list to the other (a splice), so nothing is allocated while particles come and go.
#pragma once

#include <cstdint>
#include <memory>

#include "core/window/lh_list.h"

namespace KS50 {

class TParticleCollection {
public:
    using TList = TLhLinkList<float*>;
    using TNode = TList::Node;

    TParticleCollection();
    virtual ~TParticleCollection();
    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // Drops every particle and lays out `count` free blocks of `floatsPerParticle` floats over
    // `memory` (borrowed, at least count x floatsPerParticle floats) or over a pool of its own
    // when memory is null. Block count - 1 is taken first.
    void Setup(int count, uint8_t floatsPerParticle, float* memory);
    void Clear();

    int GetLiveCount() const { return liveCount_; }
    int GetCapacity() const { return capacity_; }
    int GetStride() const { return stride_; }

    // The front free block, or null when all are in use; it stays free until Revive.
    float* PeekFree() const { return free_->IsEmpty() ? nullptr : *free_->begin(); }
    // Moves the front free block to the front of the live list.
    void Revive();
    // Moves the block at `node` of the live list to the front of the free list; the caller has
    // already stepped its own walk past it.
    void Kill(TNode node);

    TList* GetLiveList() const { return live_.get(); }
    TList* GetFreeList() const { return free_.get(); }

private:
    float* pool_ = nullptr;
    int capacity_ = 0;
    int stride_ = 0;
    bool borrowed_ = false;
    std::unique_ptr<float[]> ownPool_;
    std::unique_ptr<TList> live_;
    std::unique_ptr<TList> free_;
    int liveCount_ = 0;
};

}  // namespace KS50
