/*
 * Checks how TDrawCache gathers vertex sets into batches and when it hands them to the device. The
 * fixture puts the cache in front of a recording renderer, so vertices go from a helper or a
 * direct Add into cache_ and show up in impl_.calls once the cache draws. Calls inspected before
 * Flush show what forces a draw by itself; those inspected afterwards show contents and order. The
 * helpers pass arrays that are gone when a batch is drawn later, so the expected values also
 * depend on the cache having copied them.
 */
#include "core/render/draw_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/model3d/vertex_set.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "tests/core/render/sized_texture.h"

namespace KS50 {
namespace {

// A device side that records what reaches it.
class TRecordingImpl : public TRendererImpl {
public:
    struct TCall {
        int type;
        int kind;
        std::vector<TVertex2d> vertices;  // kind 2 only
        std::vector<std::uint16_t> indices;
        // Number of vertices in the set, not of indices: a draw of 7 vertices through 6 indices
        // records 7.
        int count;
    };
    void DrawVertices(int type, TVertexSet* set) override { Record(type, set, nullptr, 0); }
    void DrawIndexedVertices(int type, TVertexSet* set, const std::uint16_t* indices,
                             int count) override {
        Record(type, set, indices, count);
    }
    std::uint32_t GetMaxPrimitiveCount() const override { return 0xFFFF; }

    std::vector<TCall> calls;

private:
    void Record(int type, TVertexSet* set, const std::uint16_t* indices, int count) {
        TCall call{type, set->GetKind(), {}, {}, set->GetCount()};
        // The cast below holds only for kind 2, so other kinds leave vertices empty. The data is
        // copied because the set belongs to the caller and tests read the record after the draw
        // has returned.
        if (set->GetKind() == 2) {
            const auto* v = static_cast<const TVertex2d*>(set->GetVertices());
            call.vertices.assign(v, v + set->GetCount());
        }
        if (indices != nullptr) {
            call.indices.assign(indices, indices + count);
        }
        calls.push_back(call);
    }
};

// A texture whose image fills a window of a larger device texture.
class TPaddedTexture : public testing_render::TSizedTexture {
public:
    TPaddedTexture() : TSizedTexture(300, 200) {}
    TString GetName() override { return "padded"; }
    // The image ends at u = 300 / 512 = 0.5859375 and v = 200 / 256 = 0.78125, so a coordinate of
    // 1 has to come out as these values.
    bool GetSourceRect(TTexCoordWindow* window, bool* rotated) override {
        *window = TTexCoordWindow{0.0f, 0.0f, 300.0f / 512.0f, 200.0f / 256.0f};
        *rotated = false;
        return true;
    }
};

class DrawCacheTest : public ::testing::Test {
protected:
    DrawCacheTest() : cache_(nullptr, &impl_) {}

    // Corners 0 to 3 get x offsets 0, 1, 0, 1 and texture coordinates (0,0), (1,0), (1,1), (0,1).
    void AddQuad(float x) {
        TVertex2d quad[4] = {};
        for (int i = 0; i < 4; ++i) {
            quad[i].x = x + float(i & 1);
            quad[i].u = float(i == 1 || i == 2);
            quad[i].v = float(i >= 2);
        }
        TVertexSet set(quad, 4);
        cache_.Add(6, &set);
    }
    void AddList(int count, const std::uint16_t* indices = nullptr, int indexCount = 0,
                 int type = 4) {
        std::vector<TVertex2d> vertices(count);
        TVertexSet set(vertices.data(), count);
        if (indices != nullptr) {
            cache_.AddIndexed(type, &set, indices, indexCount);
        } else {
            cache_.Add(type, &set);
        }
    }

    // Declared before cache_, which is given its address: members are destroyed in reverse, so the
    // cache never outlives its device.
    TRecordingImpl impl_;
    TDrawCache cache_;
};

TEST_F(DrawCacheTest, QuadsOfOneTextureBecomeOneListDraw) {
    cache_.AllocateBuffers();
    for (int i = 0; i < 10; ++i) {
        AddQuad(float(i * 10));
    }
    EXPECT_TRUE(impl_.calls.empty());
    cache_.Flush();
    ASSERT_EQ(impl_.calls.size(), 1u);
    EXPECT_EQ(impl_.calls[0].type, 4);
    // Each four-corner fan is stored as two triangles of three vertices: 10 * 6 = 60.
    EXPECT_EQ(impl_.calls[0].count, 60);
    // Fan 0, 1, 2, 3 becomes triangles 0, 1, 2 and 0, 2, 3.
    const float expected[6] = {0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(impl_.calls[0].vertices[i].x, expected[i]) << i;
    }
    // With the batch already drawn, a second flush must not reach the device.
    cache_.Flush();
    EXPECT_EQ(impl_.calls.size(), 1u);
}

TEST_F(DrawCacheTest, OtherPrimitivesGoAtOnceAfterTheBatch) {
    cache_.AllocateBuffers();
    AddQuad(0);
    // There is no Flush here: adding type 5 must itself push out the waiting quad and then draw.
    AddList(4, nullptr, 0, 5);
    ASSERT_EQ(impl_.calls.size(), 2u);
    EXPECT_EQ(impl_.calls[0].type, 4);
    EXPECT_EQ(impl_.calls[0].count, 6);
    EXPECT_EQ(impl_.calls[1].type, 5);
    EXPECT_EQ(impl_.calls[1].count, 4);
}

TEST_F(DrawCacheTest, IndexedListsBatchWithOffsetIndices) {
    cache_.AllocateBuffers();
    AddList(3);
    const std::uint16_t indices[3] = {0, 1, 2};
    AddList(3, indices, 3);
    ASSERT_EQ(impl_.calls.size(), 1u);  // the plain batch went first
    AddList(4, indices, 3);
    cache_.Flush();
    ASSERT_EQ(impl_.calls.size(), 2u);
    EXPECT_EQ(impl_.calls[1].count, 7);
    // Indices start at 0 in each set, so the second set's are raised by the 3 vertices already
    // batched. The fourth vertex of that set counts towards 3 + 4 = 7 although no index names it.
    EXPECT_EQ(impl_.calls[1].indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(DrawCacheTest, TextureCoordinatesMapIntoThePaddedWindow) {
    cache_.AllocateBuffers();
    impl_.SetTexture(std::make_shared<TPaddedTexture>());
    AddQuad(0);
    cache_.Flush();
    ASSERT_EQ(impl_.calls.size(), 1u);
    const TVertex2d& corner = impl_.calls[0].vertices[2];  // the fan's bottom-right
    EXPECT_FLOAT_EQ(corner.u, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(corner.v, 200.0f / 256.0f);
}

TEST_F(DrawCacheTest, OversizedSetsAreDrawnOnTheirOwnAfterTheBatch) {
    // A set larger than a whole batch was once dropped without a trace.
    cache_.AllocateBuffers();
    impl_.SetTexture(std::make_shared<TPaddedTexture>());
    AddQuad(0);
    std::vector<TVertex2d> vertices(70000);
    // Only the last vertex has nonzero coordinates, so checking it shows that the mapping reached
    // the end of the set.
    vertices.back().u = 1.0f;
    vertices.back().v = 1.0f;
    TVertexSet set(vertices.data(), int(vertices.size()));
    cache_.Add(4, &set);
    cache_.Flush();
    ASSERT_EQ(impl_.calls.size(), 2u);
    EXPECT_EQ(impl_.calls[0].count, 6);
    EXPECT_EQ(impl_.calls[1].type, 4);
    ASSERT_EQ(impl_.calls[1].count, 70000);
    // Its texture coordinates are mapped like batched ones; the caller's copy is untouched.
    EXPECT_FLOAT_EQ(impl_.calls[1].vertices.back().u, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(impl_.calls[1].vertices.back().v, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(vertices.back().u, 1.0f);
}

TEST_F(DrawCacheTest, DrawsMadeBeforeTheBuffersAreSizedAreKept) {
    // The kind is chosen before any buffer exists; those draws must not be dropped.
    AddQuad(0);
    cache_.AllocateBuffers();
    AddQuad(1);
    cache_.Flush();
    ASSERT_EQ(impl_.calls.size(), 1u);
    EXPECT_EQ(impl_.calls[0].count, 12);
}

TEST_F(DrawCacheTest, AKindChangeFlushes) {
    cache_.AllocateBuffers();
    AddQuad(0);
    std::vector<TVertexTransformed> transformed(3);
    TVertexSet set(transformed.data(), 3);
    cache_.Add(4, &set);
    // The quad went out when the kind changed; the new triangle still waits for the Flush below.
    ASSERT_EQ(impl_.calls.size(), 1u);
    cache_.Flush();
    ASSERT_EQ(impl_.calls.size(), 2u);
    EXPECT_EQ(impl_.calls[1].kind, 3);
}

}  // namespace
}  // namespace KS50
