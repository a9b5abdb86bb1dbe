/*
 * Gathers small triangle draws into one vertex buffer and passes them to the back end together.
 * Add and AddIndexed first call PrepareFor, which sets the vertex kind and tells whether the set
 * fits a batch; then they either append a copy or use DrawAtOnce. A batch holds one vertex kind
 * and is either indexed or not, so a change of either flushes it first. Texture coordinates are
 * remapped as vertices are copied in, using the texture the back end has at that moment, while the
 * draw happens later in Flush; the batch must therefore be flushed before that texture changes.
 */
#include "core/render/draw_cache.h"

#include <algorithm>
#include <cstring>

#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "core/render/texture_tracker.h"

namespace KS50 {

namespace {

constexpr int kTriangleList = 4;
constexpr int kTriangleFan = 6;
constexpr int kBytesPerPrimitive = 28;

// Stride and the float index of u for each handled kind; 0 stride for any other kind.
struct TKindLayout {
    int stride;
    int uIndex;
};
// In each handled kind u and v are the last two floats of the vertex: kind 0 has 8 floats, with u
// at 6 and v at 7.
TKindLayout LayoutOf(int kind) {
    switch (kind) {
        case 0:
            return {32, 6};
        case 1:
        case 2:
            return {24, 4};
        case 3:
            return {28, 5};
        default:
            return {0, 0};
    }
}

TVertexLit gEmptyMeshVertex = {};

}  // namespace

// The renderer's data is not needed here: the cache reaches the device only through the back
// end.
TDrawCache::TDrawCache(TRendererData* /*data*/, TRendererImpl* backEnd) : backEnd_(backEnd) {
    // Gives batch_ a valid set to point at until AllocateBuffers creates the real buffer.
    batch_ = std::make_unique<TVertexSet>(&gEmptyMeshVertex, 1);
    batch_->SetKind(kNoKind);
}

TDrawCache::~TDrawCache() = default;

void TDrawCache::AllocateBuffers() {
    // Multiplied in 64 bits, because a large primitive count times the bytes for each could
    // overflow an int before the cap applies.
    const std::int64_t wanted = std::min<std::int64_t>(
        std::int64_t(backEnd_->GetMaxPrimitiveCount()) * kBytesPerPrimitive, kMaxVertexBytes);
    if (vertexCapacity_ < wanted) {
        vertexBuffer_.reset(new std::uint8_t[std::size_t(wanted)]);
        vertexCapacity_ = int(wanted);
        // The kind is read before the old set is replaced, so the new empty set over the new
        // buffer keeps it.
        const int kind = batch_->GetKind();
        batch_ = std::make_unique<TVertexSet>(kind, vertexBuffer_.get(), 0);
    }
    if (!indexBuffer_) {
        indexBuffer_.reset(new std::uint16_t[kIndexCapacity]);
        indexCapacity_ = kIndexCapacity;
        indexCount_ = 0;
    }
    // A kind chosen before the buffers existed would otherwise keep a limit of 0 and drop
    // every draw of that kind until the kind changed.
    ComputeBatchLimit();
}

void TDrawCache::ComputeBatchLimit() {
    const TKindLayout layout = LayoutOf(kind_);
    if (layout.stride == 0) {
        return;
    }
    stride_ = layout.stride;
    // With 28000 bytes and a stride of 24, 1166 whole vertices fit, unless kMaxBatchVertices is
    // lower.
    batchLimit_ = std::min(vertexCapacity_ / stride_, kMaxBatchVertices);
}

void TDrawCache::SetVertexKind(int kind) {
    if (kind == kind_) {
        return;
    }
    // Must come before the kind changes: the pending vertices are laid out, and have to be drawn,
    // as the old kind.
    Flush();
    kind_ = kind;
    batch_->SetKind(kind);
    ComputeBatchLimit();
}

void TDrawCache::Flush() {
    if (!dirty_) {
        return;
    }
    dirty_ = false;
    batch_->SetCount(batchVertexCount_);
    TouchCurrentTexture();
    // The mode must still be the one the batch was filled in, so callers change indexed_ only
    // after flushing.
    if (indexed_) {
        backEnd_->DrawIndexedVertices(kTriangleList, batch_.get(), indexBuffer_.get(), indexCount_);
        indexCount_ = 0;
    } else {
        backEnd_->DrawVertices(kTriangleList, batch_.get());
    }
    bytesUsed_ = 0;
    batchVertexCount_ = 0;
}

void TDrawCache::TouchCurrentTexture() {
    TTextureTracker::Instance()->Touch(backEnd_->GetTexture());
}

void TDrawCache::RemapToSourceRect(std::uint8_t* first, int count) {
    std::shared_ptr<TTexture> texture = backEnd_->GetTexture();
    const TKindLayout layout = LayoutOf(kind_);
    if (!texture || layout.stride == 0) {
        return;
    }
    TTexCoordWindow window;
    bool rotated = false;
    if (!texture->GetSourceRect(&window, &rotated)) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        float* floats = reinterpret_cast<float*>(first + std::size_t(i) * layout.stride);
        // With an offset of 0.25 and a scale of 0.5, u = 1 becomes 0.75. Running this twice over
        // the same vertices would shift them again.
        floats[layout.uIndex] = window.offsetU + floats[layout.uIndex] * window.scaleU;
        floats[layout.uIndex + 1] = window.offsetV + floats[layout.uIndex + 1] * window.scaleV;
    }
}

// The target needs room for all the vertices. Only the copy is remapped, so the caller's set stays
// unchanged and can be drawn again.
void TDrawCache::CopyIn(const TVertexSet& vertices, std::uint8_t* target) {
    const int bytes = vertices.GetCount() * int(vertices.GetStride());
    std::memcpy(target, vertices.GetVertices(), std::size_t(bytes));
    RemapToSourceRect(target, vertices.GetCount());
}

bool TDrawCache::PrepareFor(const TVertexSet& vertices) {
    if (!vertexBuffer_) {
        AllocateBuffers();
    }
    SetVertexKind(vertices.GetKind());
    // Compares with an empty batch; whether the set fits behind the vertices already waiting is
    // checked later.
    return vertices.GetCount() <= batchLimit_;
}

void TDrawCache::AppendToBatch(const TVertexSet& vertices) {
    const int count = vertices.GetCount();
    CopyIn(vertices, vertexBuffer_.get() + bytesUsed_);
    bytesUsed_ += count * stride_;
    batchVertexCount_ += count;
    dirty_ = true;
}

void TDrawCache::DrawAtOnce(int primitiveType, TVertexSet* vertices, const std::uint16_t* indices,
                            int indexCount) {
    // Keeps the drawing order and also frees the start of the vertex buffer, which is used as
    // scratch space below. Since bytesUsed_ stays 0, the next batch simply overwrites it.
    Flush();
    // A set larger than the batch buffer still has to be drawn: it gets a buffer of its own
    // for this one call rather than being dropped.
    std::vector<std::uint8_t> oversized;
    std::uint8_t* target = vertexBuffer_.get();
    if (vertices->GetCount() > batchLimit_) {
        oversized.resize(std::size_t(vertices->GetCount()) * vertices->GetStride());
        target = oversized.data();
    }
    CopyIn(*vertices, target);
    TVertexSet copy(*vertices, target);
    TouchCurrentTexture();
    if (indices != nullptr) {
        backEnd_->DrawIndexedVertices(primitiveType, &copy, indices, indexCount);
    } else {
        backEnd_->DrawVertices(primitiveType, &copy);
    }
}

void TDrawCache::Add(int primitiveType, TVertexSet* vertices) {
    if (!PrepareFor(*vertices)) {
        DrawAtOnce(primitiveType, vertices, nullptr, 0);
        return;
    }
    const int count = vertices->GetCount();
    if (primitiveType == kTriangleList) {
        MakeRoomForList(count);
        AppendToBatch(*vertices);
        return;
    }
    // PrepareFor only checked the 4 corners, but as separate triangles they take 6 vertices, hence
    // the extra test of the limit.
    if (primitiveType == kTriangleFan && count == 4 && vertices->GetKind() == 2 &&
        batchLimit_ >= 6) {
        MakeRoomForList(6);
        AppendFanAsTriangles(*vertices);
        return;
    }
    // Other strips and fans cannot just be appended, as their triangles depend on the vertices
    // before them.
    DrawAtOnce(primitiveType, vertices, nullptr, 0);
}

void TDrawCache::MakeRoomForList(int count) {
    if (indexed_) {
        // Flush reads indexed_ to choose the draw call, so the flag changes only afterwards.
        Flush();
        indexed_ = false;
    }
    // With a limit of 1000 and 998 vertices waiting, 6 more cause a flush. They fit afterwards,
    // because the callers have checked count against the limit.
    if (batchVertexCount_ + count > batchLimit_) {
        Flush();
    }
}

void TDrawCache::AppendFanAsTriangles(const TVertexSet& fan) {
    const auto* corners = static_cast<const TVertex2d*>(fan.GetVertices());
    auto* target = reinterpret_cast<TVertex2d*>(vertexBuffer_.get() + bytesUsed_);
    // The triangles 0, 1, 2 and 0, 2, 3 share the diagonal, so corners 0 and 2 are written twice.
    // Remapping the six copies afterwards shifts each exactly once.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        target[i] = corners[order[i]];
    }
    RemapToSourceRect(reinterpret_cast<std::uint8_t*>(target), 6);
    bytesUsed_ += 6 * stride_;
    batchVertexCount_ += 6;
    dirty_ = true;
}

void TDrawCache::AddIndexed(int primitiveType, TVertexSet* vertices, const std::uint16_t* indices,
                            int indexCount) {
    if (!PrepareFor(*vertices)) {
        DrawAtOnce(primitiveType, vertices, indices, indexCount);
        return;
    }
    const int count = vertices->GetCount();
    // Too many indices for the buffer are no obstacle to DrawAtOnce, which passes the caller's
    // array straight on.
    if (primitiveType != kTriangleList || indexCount > indexCapacity_) {
        DrawAtOnce(primitiveType, vertices, indices, indexCount);
        return;
    }
    if (!indexed_) {
        Flush();
        indexed_ = true;
    }
    if (batchVertexCount_ + count > batchLimit_ || indexCount_ + indexCount > indexCapacity_) {
        Flush();
    }
    std::uint16_t* target = indexBuffer_.get() + indexCount_;
    std::memcpy(target, indices, std::size_t(indexCount) * sizeof(std::uint16_t));
    // The indices count from the start of their own set: with 100 vertices waiting, 0, 1, 2 become
    // 100, 101, 102. This must precede AppendToBatch, which raises the count.
    if (batchVertexCount_ > 0) {
        for (int i = 0; i < indexCount; ++i) {
            target[i] = std::uint16_t(target[i] + batchVertexCount_);
        }
    }
    indexCount_ += indexCount;
    AppendToBatch(*vertices);
}

}  // namespace KS50
