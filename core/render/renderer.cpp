/*
 * Turns bracketed draw calls into batched work for the device side. A draw runs through the
 * current effect and its successors; each pass selects a texture, records its states and then
 * either feeds the draw cache or draws at once. Batched vertices rely on the effect, texture,
 * matrices, viewport and scene lights in force when they were added, so the setters flush the
 * cache before a change to one of these takes hold. The outer brackets hold the mutex from a
 * successful begin to the matching end, and the validity flags let Begin2d skip matrices that are
 * already in place.
 */
#include "core/render/renderer.h"

#include <algorithm>

#include "core/assets/loader.h"
#include "core/debug/log.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/draw_cache.h"
#include "core/render/frame_stats.h"
#include "core/render/render_texture_glue.h"
#include "core/render/renderer_impl.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

TRenderer* g_renderer = nullptr;
TRendererData* g_data = nullptr;
TRenderer::ImplFactory g_implFactory = nullptr;

void Misuse(const char* message) {
    Log(EscapePercent(TString(message)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TRendererData

TRendererData::TRendererData() {
    g_data = this;
}

TRendererData::~TRendererData() {
    delete drawCache;
    // Cleared so that a FlushDrawCache reached during the rest of the teardown finds no cache and
    // does nothing.
    drawCache = nullptr;
    DestroyDebugOverlay(*this);
    // Only the current holder clears the pointer, so a newer instance that has taken it over stays
    // reachable. The effects below are released once Get no longer returns this object.
    if (g_data == this) {
        g_data = nullptr;
    }
    currentEffect.reset();
    default2dEffect.reset();
}

TRendererData* TRendererData::Get() {
    return g_data;
}

void TRendererData::FlushDrawCache() {
    // The cache is null until the TRenderer constructor makes it, and again during teardown.
    if (drawCache) {
        drawCache->Flush();
    }
}

// Compares twice: first the texture to bind, then the one really sampled. Two proxies over one
// underlying texture therefore differ in the first test but cause no flush in the second.
std::shared_ptr<TTexture> TRendererData::SelectTexture(const std::shared_ptr<TTexture>& texture) {
    std::shared_ptr<TTexture> result = texture ? TextureForDraw(texture) : nullptr;
    if (result == lastSelectedTexture) {
        return result;
    }
    std::shared_ptr<TTexture> real = result ? ResolveRealTexture(result) : nullptr;
    if (real != currentRealTexture) {
        // The batch was built for the old texture, so it has to go out before the current one is
        // replaced.
        FlushDrawCache();
        currentRealTexture = real;
    }
    // For an animated texture this stores the frame that ResolveRealTexture put into result, not
    // the animated texture itself. The next call with the animated texture thus fails the early
    // comparison and resolves its frame afresh.
    lastSelectedTexture = result;
    return result;
}

namespace {

// The batching step of a pass: the draw cache takes what it can merge; without one the pass
// goes to the device at once.
void AddToDrawCache(TRendererData* data, TRendererImpl* impl, int type, TVertexSet* vertices,
                    const uint16_t* indices, int indexCount) {
    if (data->drawCache) {
        if (indices) {
            data->drawCache->AddIndexed(type, vertices, indices, indexCount);
        } else {
            data->drawCache->Add(type, vertices);
        }
    } else if (indices) {
        impl->DrawIndexedVertices(type, vertices, indices, indexCount);
    } else {
        impl->DrawVertices(type, vertices);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifetime

TRenderer::TRenderer() {
    static uint64_t renderersMade = 0;
    // Numbering starts at 1, so the member's initial 0 never matches a finished renderer.
    generation_ = ++renderersMade;
    data_ = std::make_unique<TRendererData>();
    impl_ = g_implFactory ? g_implFactory() : std::make_unique<TRendererImpl>();
    // The cache is given bare pointers to both halves, so both must exist by now. TRendererData
    // owns it and deletes it.
    data_->drawCache = new TDrawCache(data_.get(), impl_.get());
    data_->default2dEffect = T2dEffect::Create();
    // A thread waiting for a load gives up the renderer's lock so the loader can use the device.
    TLoaderRendererLink link;
    link.rendererLock = &data_->mutex;
    TLoader::SetRendererLink(link);
}

TRenderer::~TRenderer() {
    // A load under way may hold this renderer's lock, or a texture locked under it: the lock
    // goes only once that load is over, and the next load starts when the renderer is gone and
    // texture work serialises on the stand-in lock. The holds this thread still has go with the
    // renderer; kept, they would make the load wait for ever.
    data_->mutex.ReleaseAll();
    TLoaderHold noLoadUnderWay;
    // The link carries a bare pointer to data_->mutex, so it must be withdrawn before data_ is
    // reset below.
    TLoader::SetRendererLink(TLoaderRendererLink());
    TrackerEmpty();
    impl_.reset();
    data_.reset();
}

TRenderer* TRenderer::Instance() {
    if (!g_renderer) {
        // The pointer is set only after the constructor returns. Code running during construction
        // gets null from TRenderer::Get, while TRendererData::Get already answers.
        g_renderer = new TRenderer();
    }
    return g_renderer;
}

TRenderer* TRenderer::Get() {
    return g_renderer;
}

void TRenderer::DestroyInstance() {
    TRenderer* renderer = g_renderer;
    // Cleared before the delete, so code that runs during destruction and asks Get sees no
    // renderer. With none made, the delete of null does nothing.
    g_renderer = nullptr;
    delete renderer;
}

// The factory is read only in the constructor: installing one later leaves an existing renderer's
// device side as it is and counts from the next Instance that makes one.
void TRenderer::SetImplFactory(ImplFactory factory) {
    g_implFactory = factory;
}

// ---------------------------------------------------------------------------------------------
// Outer brackets

bool TRenderer::LockAndBeginDraw() {
    TrackerFrameStart();
    data_->mutex.Lock(-1);
    data_->drawing = BeginDraw();
    // A frame that did not begin keeps no lock, so the caller must call EndDraw only after a true
    // result.
    if (!data_->drawing) {
        data_->mutex.Unlock();
    }
    return data_->drawing;
}

// Starts the device scene only. It takes no lock and leaves the drawing flag alone, so after this
// call by itself Begin2d and Begin3d still refuse.
bool TRenderer::BeginDraw() {
    return impl_->BeginDraw();
}

void TRenderer::EndDraw() {
    // Batched draws belong to this frame and must reach the device before its scene is closed. The
    // drawing flag and the mutex are given up last, so the statistics step still runs inside the
    // frame.
    data_->FlushDrawCache();
    EndFrameStats(*this);
    impl_->EndDraw();
    data_->drawing = false;
    data_->mutex.Unlock();
}

bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
    data_->FlushDrawCache();
    // Targets do not nest, and none can be opened inside a screen frame. The refusal comes before
    // the lock, so there is nothing to release.
    if (data_->drawing || data_->renderTarget) {
        return false;
    }
    data_->mutex.Lock(-1);
    // Set ahead of the device call so that IsDrawing already answers true while the target is
    // being opened; the call's result then replaces it.
    data_->renderTarget = true;
    data_->renderTarget = impl_->BeginRenderTarget(texture);
    data_->drawing = data_->renderTarget;
    if (!data_->drawing) {
        data_->mutex.Unlock();
    }
    ClearDepth(1.0f);
    return data_->renderTarget;
}

void TRenderer::EndRenderTarget() {
    // What is still batched was meant for this texture, so it goes out before the device leaves
    // the target.
    data_->FlushDrawCache();
    impl_->EndRenderTarget();
    data_->renderTarget = false;
    data_->drawing = false;
    data_->mutex.Unlock();
}

// ---------------------------------------------------------------------------------------------
// Inner sections

bool TRenderer::Begin2d() {
    if (data_->in2d) {
        Misuse("Begin2d called when already in Begin2d state");
        return false;
    }
    if (data_->in3d) {
        Misuse("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        Misuse("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    const std::shared_ptr<T2dEffect>& effect = data_->default2dEffect;
    // Must come before in2d is set, because SetEffect ignores calls inside a 2D section.
    SetEffect(effect);
    effect->SetBlendColorFlag(true);
    effect->SetBlendAlphaFlag(true);
    effect->SetWrapU(0);
    effect->SetWrapV(0);
    effect->SetBlendMode(0);
    effect->SetTextureFilter(1);
    effect->SetDepthTest(false);
    effect->SetDepthWrite(false);
    effect->SetCullMode(1);

    const TMat4 identity;
    // A valid flag means the matrix Begin2d wants is already set. The setters clear the flag
    // themselves, so it has to be raised after the call, not before.
    if (!data_->viewValid) {
        SetViewMatrix(identity);
        data_->viewValid = true;
    }
    if (!data_->worldValid) {
        SetWorldMatrix(identity);
        data_->worldValid = true;
    }
    // Only Begin3d clears this flag, so consecutive 2D sections set the device up once. If the
    // set-up fails the flag stays false, the section does not open and the next Begin2d tries
    // again.
    if (!data_->deviceStates2d) {
        data_->deviceStates2d = impl_->Begin2d();
    }
    data_->in2d = data_->deviceStates2d;
    if (!data_->projectionValid) {
        SetOrthoProjection(0.0f, 1.0f);
        data_->projectionValid = true;
    }
    return data_->in2d;
}

bool TRenderer::Begin3d() {
    if (data_->in2d) {
        Misuse("Begin3d called when already in Begin2d state");
        return false;
    }
    if (data_->in3d) {
        Misuse("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        Misuse("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Makes the next Begin2d repeat its device set-up. The matrix setters below also clear the
    // three valid flags and flush, so leftover 2D batches go out before the device switches to 3D.
    data_->deviceStates2d = false;
    const TMat4 identity;
    SetViewMatrix(identity);
    SetWorldMatrix(identity);
    SetProjectionMatrix(identity);
    data_->in3d = impl_->Begin3d();
    return data_->in3d;
}

void TRenderer::End2d() {
    if (!data_->in2d) {
        Misuse("End2d called when not in Begin2d state");
        return;
    }
    // Logged but not refused: the section is still closed, as otherwise in2d would stay set and
    // block every later Begin2d and Begin3d.
    if (!IsDrawing()) {
        Misuse("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    }
    impl_->End2d();
    const TMat4 identity;
    // A cleared flag here means the caller changed the matrix during the section. Identity is put
    // back, but the setter leaves the flag false, so the next Begin2d sets it once more. With both
    // matrices untouched this method does not flush, and a batch can run on into the next section.
    if (!data_->viewValid) {
        SetViewMatrix(identity);
    }
    if (!data_->worldValid) {
        SetWorldMatrix(identity);
    }
    data_->in2d = false;
}

void TRenderer::End3d() {
    if (!data_->in3d) {
        Misuse("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing()) {
        Misuse("Calling End3d after EndDraw or EndRenderTarget!");
    }
    impl_->End3d();
    const TMat4 identity;
    SetWorldMatrix(identity);
    SetViewMatrix(identity);
    data_->in3d = false;
}

bool TRenderer::IsIn2d() const {
    return data_->in2d;
}

bool TRenderer::IsIn3d() const {
    return data_->in3d;
}

bool TRenderer::IsDrawing() const {
    return data_->drawing || data_->renderTarget;
}

bool TRenderer::IsNotInRenderTarget() const {
    return !data_->renderTarget;
}

void T2dScope::End() {
    if (began_) {
        // Cleared first, so a second End does nothing. Get is used rather than Instance so that
        // closing a scope cannot create a renderer.
        began_ = false;
        if (TRenderer* renderer = TRenderer::Get()) {
            renderer->End2d();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Effects and options

void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect) {
    // The effect is fixed for the whole 2D section; a call made inside one is dropped without a
    // log entry.
    if (data_->in2d) {
        return;
    }
    if (effect != data_->currentEffect) {
        data_->FlushDrawCache();
    }
    data_->currentEffect = effect;
}

std::shared_ptr<TEffect> TRenderer::GetEffect() const {
    return data_->currentEffect;
}

std::shared_ptr<T2dEffect> TRenderer::GetDefault2dEffect() const {
    return data_->default2dEffect;
}

void TRenderer::ToggleDebugOverlay() {
    data_->overlay = !data_->overlay;
}

void TRenderer::SetOption(const TString& key, const TString& value) {
    // Handled here alone and not passed on. Width and height are both kept for clipping in
    // FillRect and forwarded to the device side.
    if (key == "initcache") {
        if (data_->drawCache) {
            data_->drawCache->AllocateBuffers();
        }
        return;
    }
    if (key == "width") {
        data_->screenWidth = value.ToInt();
    } else if (key == "height") {
        data_->screenHeight = value.ToInt();
    }
    impl_->SetOption(key, value);
}

TString TRenderer::GetOption(const TString& key) const {
    return impl_->GetOption(key);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

void DrawThroughChain(TRendererData* data, TRendererImpl* impl, int type, TVertexSet* vertices,
                      const uint16_t* indices, int indexCount) {
    // A copy of the shared pointer keeps the pass alive even if currentEffect is replaced while it
    // draws.
    std::shared_ptr<TEffect> effect = data->currentEffect;
    if (!effect) {
        return;
    }
    // Changed effect states must not reach vertices batched under the old ones. Later passes need
    // no such test, since the loop flushes before each of them.
    if (effect->IsDirty()) {
        data->FlushDrawCache();
    }
    for (;;) {
        // SelectTexture runs before SetTexture stores its result, so a flush inside it still sends
        // the old batch with the previous texture recorded.
        impl->SetTexture(data->SelectTexture(effect->GetTexture()));
        if (effect->Apply(impl, data)) {
            AddToDrawCache(data, impl, type, vertices, indices, indexCount);
        } else {
            effect->DrawImmediate(data, type, vertices, indices, indexCount);
        }
        // Hold the next pass before anything can release the chain.
        std::shared_ptr<TEffect> next = effect->GetNext();
        if (!next) {
            break;
        }
        // Passes are layered, so this one must reach the device before the next records its own
        // states. The last pass is left in the cache, where following draws can join it.
        data->FlushDrawCache();
        effect = std::move(next);
    }
}

}  // namespace

void TRenderer::DrawVertices(int primitiveType, TVertexSet* vertices) {
    if (!data_->in2d && !data_->in3d) {
        Misuse("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawThroughChain(data_.get(), impl_.get(), primitiveType, vertices, nullptr, 0);
}

void TRenderer::DrawIndexedVertices(int primitiveType, TVertexSet* vertices,
                                    const uint16_t* indices, int indexCount) {
    if (!data_->in2d && !data_->in3d) {
        Misuse("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawThroughChain(data_.get(), impl_.get(), primitiveType, vertices, indices, indexCount);
}

namespace {

// Clips a rectangle against a target of the given size; false when nothing is left to fill.
bool ClipToTarget(TRect& r, int width, int height) {
    if (r.left > width || r.top > height || r.right < 0 || r.bottom < 0) {
        return false;
    }
    // Edges are pulled inside the target, and FillRect's unsigned casts depend on the negative
    // ones becoming 0. For example (-10, -5, 30, 20) against 64 by 16 becomes (0, 0, 30, 16).
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return true;
}

}  // namespace

void TRenderer::FillRect(const TRect& rect, const TColor& color,
                         const std::shared_ptr<TTexture>& target) {
    // The fill goes straight to the device side, past the draw cache, so earlier batched draws
    // must go out first to stay underneath it.
    data_->FlushDrawCache();
    TRect r = rect;
    if (target && IsRenderTargetTexture(*target)) {
        const TRect whole(0, 0, TextureWidth(*target), TextureHeight(*target));
        PushViewport(whole);
        PushClipRect(whole);
        // BeginRenderTarget refuses while a frame or another target is open, so this path works
        // only outside the outer brackets. The nested call passes no target and therefore cannot
        // come back here.
        if (BeginRenderTarget(target)) {
            FillRect(rect, color, nullptr);
            EndRenderTarget();
        } else {
            Misuse(
                "Attempt to draw to a render target texture with FillRect, and "
                "BeginRenderTarget() failed");
        }
        PopClipRect();
        PopViewport();
        return;
    }
    if (target) {
        if (!ClipToTarget(r, TextureWidth(*target), TextureHeight(*target))) {
            return;
        }
    } else {
        // Without a target the rectangle is relative to the viewport. With a viewport of (100, 50,
        // 300, 250), a fill of (0, 0, 400, 20) moves to (100, 50, 500, 70) and is cut to (100, 50,
        // 300, 70).
        const TRect viewport = GetViewport();
        TRect moved(r.left + viewport.left, r.top + viewport.top, r.right + viewport.left,
                    r.bottom + viewport.top);
        r.Intersect(moved, viewport);
        if (!ClipToTarget(r, data_->screenWidth, data_->screenHeight)) {
            return;
        }
    }
    impl_->FillRect(uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom), color,
                    target);
    // Makes the next Begin2d set the orthographic projection again.
    data_->projectionValid = false;
}

// ---------------------------------------------------------------------------------------------
// Stacks and rectangles

void TRenderer::SetViewport(const TRect& rect) {
    auto& stack = data_->viewportStack;
    bool changed = false;
    if (stack.empty()) {
        stack.push_back(rect);
        changed = true;
    } else if (stack.back() != rect) {
        // Replaces the top entry instead of adding one, so the stack's depth changes only through
        // push and pop, apart from the first entry.
        stack.back() = rect;
        changed = true;
    }
    if (changed) {
        data_->projectionValid = false;
        data_->FlushDrawCache();
    }
    impl_->SetViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushViewport(const TRect& rect) {
    auto& stack = data_->viewportStack;
    // Duplicates the top for SetViewport to overwrite: [A] becomes [A, A] and then [A, B]. An
    // empty stack is seeded with the device's rectangle, so the matching pop has something to
    // return to.
    stack.push_back(stack.empty() ? impl_->GetViewportRect() : stack.back());
    SetViewport(rect);
}

void TRenderer::PopViewport() {
    auto& stack = data_->viewportStack;
    if (stack.size() < 2) {
        return;
    }
    // Sets the lower entry while the top is still there, so SetViewport can tell whether anything
    // changes: [A, B] becomes [A, A], and the pop leaves [A]. The bottom entry is never removed.
    SetViewport(stack[stack.size() - 2]);
    stack.pop_back();
}

TRect TRenderer::GetViewport() const {
    return impl_->GetViewportRect();
}

void TRenderer::PushClipRect(const TRect& rect) {
    data_->FlushDrawCache();
    data_->clipStack.push_back(rect);
    impl_->SetScissorRect(rect);
}

void TRenderer::PopClipRect() {
    auto& stack = data_->clipStack;
    // The first rectangle pushed stays for good, since there would be none below it to restore.
    if (stack.size() < 2) {
        return;
    }
    data_->FlushDrawCache();
    stack.pop_back();
    impl_->SetScissorRect(stack.back());
}

TRect TRenderer::GetClipRect() const {
    return data_->clipStack.empty() ? TRect() : data_->clipStack.back();
}

// ---------------------------------------------------------------------------------------------
// Transforms

void TRenderer::SetWorldMatrix(const TMat4& matrix) {
    data_->FlushDrawCache();
    // Any caller's matrix makes the flag false, even an identity; only Begin2d raises it again.
    data_->worldValid = false;
    impl_->SetTransform(TTransform::World, matrix);
}

void TRenderer::SetViewMatrix(const TMat4& matrix) {
    data_->FlushDrawCache();
    data_->viewValid = false;
    impl_->SetTransform(TTransform::View, matrix);
}

void TRenderer::SetProjectionMatrix(const TMat4& matrix) {
    data_->FlushDrawCache();
    data_->projectionValid = false;
    impl_->SetTransform(TTransform::Projection, matrix);
}

void TRenderer::GetWorldMatrix(TMat4& out) const {
    impl_->GetTransform(TTransform::World, out);
}

void TRenderer::GetViewMatrix(TMat4& out) const {
    impl_->GetTransform(TTransform::View, out);
}

void TRenderer::GetProjectionMatrix(TMat4& out) const {
    impl_->GetTransform(TTransform::Projection, out);
}

TMat4 TRenderer::WorldMatrix() const {
    TMat4 m;
    GetWorldMatrix(m);
    return m;
}

TMat4 TRenderer::ViewMatrix() const {
    TMat4 m;
    GetViewMatrix(m);
    return m;
}

TMat4 TRenderer::ProjectionMatrix() const {
    TMat4 m;
    GetProjectionMatrix(m);
    return m;
}

void TRenderer::SetOrthoProjection(float zNear, float zFar) {
    data_->FlushDrawCache();
    data_->projectionValid = false;
    impl_->SetOrthoProjection(zNear, zFar);
}

void TRenderer::ClearDepth(float z) {
    data_->FlushDrawCache();
    impl_->ClearDepth(z);
}

void TRenderer::ClearViewport(const TColor& color) {
    data_->FlushDrawCache();
    const TColor opaque(color.r, color.g, color.b, 1.0f);
    // When the device side cannot clear, the fill is drawn instead. FillRect adds the viewport's
    // origin itself, so the rectangle starts at 0, 0.
    if (!impl_->ClearViewport(opaque)) {
        const TRect viewport = GetViewport();
        FillRect(TRect(0, 0, viewport.Width(), viewport.Height()), opaque, nullptr);
    }
}

TColor TRenderer::GetAmbientColor() const {
    return data_->sceneStates.ambient;
}

void TRenderer::SetSceneLight(int index, const TLight& light) {
    if (index < 0) {
        return;
    }
    std::vector<TLight>& lights = data_->sceneStates.lights;
    // Setting an equal light is free: it neither flushes nor breaks the current batch.
    if (size_t(index) < lights.size() && lights[size_t(index)] == light) {
        return;
    }
    data_->FlushDrawCache();
    if (lights.size() <= size_t(index)) {
        // Gaps are filled with disabled lights. With one light present, setting index 3 grows the
        // list to four, with 1 and 2 switched off.
        TLight off;
        off.enabled = false;
        lights.resize(size_t(index) + 1, off);
    }
    lights[size_t(index)] = light;
}

void TRenderer::SetSceneAmbientColor(const TColor& color) {
    if (data_->sceneStates.ambient != color) {
        data_->FlushDrawCache();
        data_->sceneStates.ambient = color;
    }
}

}  // namespace KS50
