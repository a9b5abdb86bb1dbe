// Particle storage: blocks move between the free and live lists, newest first, reused first.
#include <gtest/gtest.h>

#include <vector>

#include "core/particles/particle_collection.h"

namespace KS50::test {
namespace {

class CollectionRun {
public:
    explicit CollectionRun(int count) { collection.Setup(count, kFloats, pool); }
    // Takes a block the way the system's creation step does; its block index.
    int Take() {
        float* block = collection.PeekFree();
        if (block == nullptr) {
            return -1;
        }
        collection.Revive();
        return Index(block);
    }
    int Index(const float* block) const { return int(block - pool) / kFloats; }
    std::vector<int> Live() const {
        std::vector<int> out;
        for (float* block : *collection.GetLiveList()) {
            out.push_back(Index(block));
        }
        return out;
    }

    static constexpr int kFloats = 3;
    float pool[3 * 8] = {};
    TParticleCollection collection;
};

TEST(ParticleCollection, TakesLastBlockFirstAndKeepsNewestInFront) {
    CollectionRun run(3);
    EXPECT_EQ(run.collection.GetStride(), 12);
    EXPECT_EQ(run.Take(), 2);
    EXPECT_EQ(run.Take(), 1);
    EXPECT_EQ(run.Take(), 0);
    EXPECT_EQ(run.Take(), -1);
    EXPECT_EQ(run.Live(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(run.collection.GetLiveCount(), 3);
}

TEST(ParticleCollection, KilledBlockIsTakenNext) {
    CollectionRun run(3);
    run.Take();
    run.Take();
    auto& live = *run.collection.GetLiveList();
    run.collection.Kill(live.begin());  // block 1, taken last
    EXPECT_EQ(run.collection.GetLiveCount(), 1);
    EXPECT_EQ(run.Take(), 1);
}

TEST(ParticleCollection, SetupDropsLiveParticles) {
    CollectionRun run(3);
    run.Take();
    run.Take();
    run.collection.Setup(3, CollectionRun::kFloats, run.pool);
    EXPECT_EQ(run.collection.GetLiveCount(), 0);
    EXPECT_TRUE(run.collection.GetLiveList()->IsEmpty());
    EXPECT_EQ(run.collection.GetFreeList()->GetCount(), 3);
}

TEST(ParticleCollection, ClearLeavesABorrowedPoolAlone) {
    CollectionRun run(2);
    run.pool[0] = 42;
    run.collection.Clear();  // a borrowed pool freed here would fail under the sanitizers
    EXPECT_EQ(run.pool[0], 42);
    EXPECT_EQ(run.collection.GetCapacity(), 0);
    run.collection.Setup(4, 2, nullptr);  // a pool of its own, freed by the collection
    EXPECT_EQ(run.collection.GetFreeList()->GetCount(), 4);
}

}  // namespace
}  // namespace KS50::test
