// What the OpenGL device's source files share: the objects kept per texture and small
// conversions.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "port/gfx/gl/gl_api.h"
#include "port/gfx/texture.h"
#include "port/gfx/types.h"

namespace port::gfx::gl {

// OpenGL names of every texture's objects. Textures die on any thread, so their names are
// queued here and deleted on the render thread; a reset deletes everything at once and starts
// a new generation, after which names of the old one are simply forgotten.
struct GlTracker {
    std::mutex mutex;
    uint64_t generation = 1;
    std::vector<GLuint> deadTextures, deadFramebuffers, deadRenderbuffers;
    std::unordered_set<GLuint> textures, framebuffers, renderbuffers;
    std::atomic<uint64_t> residentBytes{0};
};

// One texture's OpenGL objects. Made and used on the render thread; may die on any thread.
class GlTextureObjects final : public BackendTexture {
public:
    GlTextureObjects(std::shared_ptr<GlTracker> tracker, uint64_t bytes)
        : tracker_(std::move(tracker)), generation(tracker_->generation), bytes(bytes) {}

    ~GlTextureObjects() override {
        std::lock_guard<std::mutex> guard(tracker_->mutex);
        if (generation != tracker_->generation)
            return;  // a reset deleted them already
        if (texture)
            tracker_->deadTextures.push_back(texture);
        if (framebuffer)
            tracker_->deadFramebuffers.push_back(framebuffer);
        if (depth)
            tracker_->deadRenderbuffers.push_back(depth);
        tracker_->residentBytes -= bytes;
    }

private:
    const std::shared_ptr<GlTracker> tracker_;

public:
    const uint64_t generation;
    const uint64_t bytes;
    GLenum target = GL_TEXTURE_2D;
    GLuint texture = 0, framebuffer = 0, depth = 0;
    uint64_t uploadedVersion = 0;
    // The sampling parameters last written into the texture object.
    GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1, wrapR = -1;
    // Whether each block of kOpaqueBlock x kOpaqueBlock texels of the uploaded pixels has alpha
    // 255 in every texel, row by row (blocksAcross a row): a blended draw that reads only
    // opaque texels can be drawn unblended. A block is looked at when a draw first asks after
    // it was uploaded; empty where nobody keeps track (render targets, cube textures, textures
    // without alpha).
    static constexpr uint32_t kOpaqueBlock = 8;
    enum BlockAlpha : uint8_t { kTranslucent, kOpaque, kNotLookedAt };
    std::vector<uint8_t> opaqueBlocks;
    uint32_t blocksAcross = 0;
};

inline void UnpackArgb(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

inline Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

inline bool IsEmpty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

}  // namespace port::gfx::gl
