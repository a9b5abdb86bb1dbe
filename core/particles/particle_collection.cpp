/*
 * Hands out blocks of one float pool by moving nodes between a free and a live list. Setup puts
 * the blocks on the free list, Revive and Kill splice nodes and keep the live count in step, and
 * Clear forgets the pool and empties both lists.
 */
#include "core/particles/particle_collection.h"

namespace KS50 {

TParticleCollection::TParticleCollection()
    : live_(std::make_unique<TList>()), free_(std::make_unique<TList>()) {}

TParticleCollection::~TParticleCollection() {
    Clear();
}

void TParticleCollection::Setup(int count, uint8_t floatsPerParticle, float* memory) {
    Clear();
    if (count < 0) {
        count = 0;
    }
    stride_ = floatsPerParticle * 4;
    if (memory != nullptr) {
        pool_ = memory;
        borrowed_ = true;
    } else {
        ownPool_ = std::make_unique<float[]>(size_t(count) * floatsPerParticle);
        pool_ = ownPool_.get();
    }
    capacity_ = count;
    for (int i = 0; i < count; ++i) {
        // Pushing to the front reverses the order: three blocks of 4 floats are listed at offsets
        // 8, 4, 0.
        free_->PushFront(pool_ + size_t(i) * floatsPerParticle);
    }
}

void TParticleCollection::Clear() {
    ownPool_.reset();
    pool_ = nullptr;
    capacity_ = 0;
    stride_ = 0;
    liveCount_ = 0;
    borrowed_ = false;
    live_->Clear();
    free_->Clear();
}

void TParticleCollection::Revive() {
    if (!free_->IsEmpty()) {
        live_->SpliceFront(*free_, free_->begin());
        ++liveCount_;
    }
}

void TParticleCollection::Kill(TNode node) {
    free_->SpliceFront(*live_, node);
    --liveCount_;
}

}  // namespace KS50
