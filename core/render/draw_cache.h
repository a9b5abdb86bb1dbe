// TDrawCache: batches consecutive triangle-list draws (and quads drawn as four-vertex fans)
// that the current effect allows to batch into one vertex buffer, optionally indexed, and
// hands each batch to the renderer's device side in one call when something changes. While
// copying vertices in it maps their texture coordinates into the window the current texture
// occupies in its device texture, and it tells the texture tracker about every texture it
// sends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace KS50 {

class TRendererData;
class TRendererImpl;
class TVertexSet;

class TDrawCache {
public:
    // Vertex bytes are the device's primitive limit x 28, at most this much.
    static constexpr int kMaxVertexBytes = 2 * 1024 * 1024;
    static constexpr int kIndexCapacity = 65535;
    static constexpr int kMaxBatchVertices = 65535;
    static constexpr int kNoKind = 4;

    TDrawCache(TRendererData* data, TRendererImpl* backEnd);
    virtual ~TDrawCache();
    TDrawCache(const TDrawCache&) = delete;
    TDrawCache& operator=(const TDrawCache&) = delete;

    // Sizes the buffers from the device's primitive limit; never shrinks them.
    void AllocateBuffers();
    void Add(int primitiveType, TVertexSet* vertices);
    void AddIndexed(int primitiveType, TVertexSet* vertices, const std::uint16_t* indices,
                    int indexCount);
    // Draws what is batched.
    void Flush();

    int GetBatchVertexCount() const { return batchVertexCount_; }
    int GetBatchLimit() const { return batchLimit_; }
    bool IsDirty() const { return dirty_; }

private:
    void SetVertexKind(int kind);
    void ComputeBatchLimit();
    // Copies vertices to the buffer at `offset` bytes and maps their texture coordinates.
    void CopyIn(const TVertexSet& vertices, std::uint8_t* target);
    void RemapToSourceRect(std::uint8_t* first, int count);
    void TouchCurrentTexture();
    // Makes the buffers and switches to the set's vertex kind; false when the set is larger
    // than a whole batch, which is then drawn on its own.
    bool PrepareFor(const TVertexSet& vertices);
    // Copies the set behind what is batched; the caller has made room.
    void AppendToBatch(const TVertexSet& vertices);
    // Appends a four-vertex 2D fan as the two triangles of a list, copied straight into the
    // batch.
    void AppendFanAsTriangles(const TVertexSet& fan);
    // Readies the batch for `count` more unindexed vertices.
    void MakeRoomForList(int count);
    void DrawAtOnce(int primitiveType, TVertexSet* vertices, const std::uint16_t* indices,
                    int indexCount);

    TRendererImpl* backEnd_;
    // Left unfilled: every byte is written before it is drawn, and filling megabytes that a
    // frame mostly never reaches made every new page cost at the first device reset.
    std::unique_ptr<std::uint8_t[]> vertexBuffer_;
    int vertexCapacity_ = 0;
    int stride_ = 0;
    int batchLimit_ = 0;
    int bytesUsed_ = 0;
    bool dirty_ = false;
    int batchVertexCount_ = 0;
    std::unique_ptr<std::uint16_t[]> indexBuffer_;
    int indexCapacity_ = 0;
    int indexCount_ = 0;
    bool indexed_ = false;
    int kind_ = kNoKind;
    std::unique_ptr<TVertexSet> batch_;
};

}  // namespace KS50
