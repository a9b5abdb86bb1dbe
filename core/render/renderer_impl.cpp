/*
 * Supplies the device side for a renderer that has no device: recorded states are kept, while
 * drawing calls do nothing and queries give fixed answers. The most recently constructed instance
 * is the one Instance returns.
 */
#include "core/render/renderer_impl.h"

#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

namespace {
TRendererImpl* g_instance = nullptr;
}  // namespace

TRendererImpl::TRendererImpl() {
    g_instance = this;
}

TRendererImpl::~TRendererImpl() {
    // An older instance destroyed after a newer one was made must leave the newer one's pointer in
    // place.
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

TRendererImpl* TRendererImpl::Instance() {
    return g_instance;
}

void TRendererImpl::SetWrapModes(int u, int v, int stage) {
    // The stage indexes a fixed array, so a number outside it is dropped.
    if (stage < 0 || stage >= kRenderStages) {
        return;
    }
    requested_.wrap[stage][0] = u;
    requested_.wrap[stage][1] = v;
}

void TRendererImpl::SetLight(int index, const TLight& light) {
    if (index < 0) {
        return;
    }
    if (requested_.lights.size() <= size_t(index)) {
        // Gaps get default-constructed lights, unlike TRenderer::SetSceneLight, which fills them
        // with disabled ones.
        requested_.lights.resize(size_t(index) + 1);
    }
    requested_.lights[size_t(index)] = light;
}

bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>&) {
    // On this answer TRenderer::BeginRenderTarget gives the mutex back and reports failure.
    return false;
}

void TRendererImpl::EndRenderTarget() {}

void TRendererImpl::HandleDeviceEvent(int) {}

void TRendererImpl::SetOption(const TString& key, const TString& value) {
    if (key == "failure") {
        Log(Format("DirectX Failure: %s", value));
    }
}

TString TRendererImpl::GetOption(const TString& key) const {
    if (key == "gfxnull") {
        return "1";
    }
    return TString();
}

void TRendererImpl::DrawVertices(int, TVertexSet*) {}

void TRendererImpl::DrawIndexedVertices(int, TVertexSet*, const uint16_t*, int) {}

void TRendererImpl::FillRect(uint32_t, uint32_t, uint32_t, uint32_t, const TColor&,
                             const std::shared_ptr<TTexture>&) {}

void TRendererImpl::SetScreenSize(int, int) {}

bool TRendererImpl::SetViewport(int, int, int, int) {
    return false;
}

void TRendererImpl::SetScissorRect(const TRect&) {}

void TRendererImpl::SetTransform(TTransform, const TMat4&) {}

bool TRendererImpl::GetTransform(TTransform, TMat4& out) const {
    // The matrix is filled even though the result is false, because TRenderer's getters ignore the
    // result and hand the matrix on.
    out.SetIdentity();
    return false;
}

void TRendererImpl::SetOrthoProjection(float, float) {}

void TRendererImpl::ClearDepth(float) {}

bool TRendererImpl::ClearViewport(const TColor&) {
    // False sends TRenderer::ClearViewport to its FillRect fallback, which ends in the empty
    // FillRect above.
    return false;
}

void TRendererImpl::SetHardwareCursor(const std::shared_ptr<TTexture>&, int, int) {}

}  // namespace KS50
