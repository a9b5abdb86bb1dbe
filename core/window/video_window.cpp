#include "core/window/video_window.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/thread/anim_task.h"
#include "core/window/movie_decoder.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/yuv_picture.h"

namespace KS50 {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

// 1000 / rate, truncated; a rate too slow for the timer waits as long as it can.
int FramePeriod(float rate) {
    const double period = kMillisecondsPerSecond / rate;
    return period >= double(INT_MAX) ? INT_MAX : int(period);
}

}  // namespace

void* TVideoWindow::Create() {
    return static_cast<TWindow*>(new TVideoWindow);
}

TVideoWindow::TVideoWindow() : decoder_(std::make_unique<TMovieDecoder>()) {}

TVideoWindow::~TVideoWindow() {
    decoder_->Close();
    frameTexture_.reset();
}

void TVideoWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    const TString name = style.GetString("moviename", TString());
    const bool stretch = style.GetNumber("size", kLayoutCentre) == kLayoutFar;
    if (!name.IsEmpty()) {
        StartMovie(name, stretch);
    }
}

void TVideoWindow::StartMovie(const TString& name, bool stretch) {
    if (frameTexture_) {
        return;
    }
    movieName_ = name;
    const float rate = decoder_->Open(name);
    if (!(rate > 0.0f)) {
        return;
    }
    StartAnimation(FramePeriod(rate), TAnimTask::kModeFromNow);
    // With an alpha channel the device keeps the texture in the very layout the conversion
    // writes, so a frame goes straight into it; without one every lock would go through a
    // copy in another pixel format. Every pixel is opaque, so nothing shows differently.
    frameTexture_ = TTexture::CreateEmpty(decoder_->GetFrameWidth(), decoder_->GetFrameHeight(),
                                          true, kEmptyDynamic);
    if (frameTexture_) {
        stretch_ = stretch;
        movieEnded_ = false;
    }
}

bool TVideoWindow::OnTaskAnimate() {
    if (!frameTexture_) {
        return false;
    }
    const yuv_buffer& frame = decoder_->DecodeFrame();
    if (frame.y_stride == 0) {
        EndMovie();
        // The hook may have started the next movie on this window's animation.
        return frameTexture_ != nullptr;
    }
    if (frame.y == nullptr) {
        return true;
    }
    if (ShowFrame()) {
        frameReady_ = true;
        lastFrame_.reset();
        if (TWindowManager* windows = TWindowManager::Get()) {
            windows->Invalidate();
        }
    }
    return true;
}

bool TVideoWindow::ShowFrame() {
    TYuvPicture picture;
    if (!decoder_->GetPicture(&picture)) {
        return false;
    }
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    // Every pixel of the frame is written: the old ones need not be kept.
    if (!frameTexture_->Lock(&pixels, &pitch, kLockDiscard)) {
        return false;
    }
    const bool converted = ConvertYuvPicture(picture, pixels, pitch);
    frameTexture_->Unlock();
    frameDeviceTexture_ = frameTexture_->GetDeviceTextureCount();
    return converted;
}

void TVideoWindow::EndMovie() {
    if (keepLastFrame_ && frameReady_) {
        lastFrame_ = frameTexture_;
        lastStretch_ = stretch_;
    }
    frameTexture_.reset();
    movieEnded_ = true;
    frameReady_ = false;
    OnMovieEnd();
}

void TVideoWindow::Draw() {
    TRenderer* renderer = TRenderer::Get();
    const bool last = !frameReady_ && lastFrame_ != nullptr;
    const std::shared_ptr<TTexture>& shown = last ? lastFrame_ : frameTexture_;
    if (!shown || renderer == nullptr) {
        return;
    }
    if (frameReady_ && frameTexture_->GetDeviceTextureCount() != frameDeviceTexture_) {
        ShowFrame();
    }
    float left = 0.0f;
    float top = 0.0f;
    float width = float(GetWidth());
    float height = float(GetHeight());
    if (!(last ? lastStretch_ : stretch_)) {
        const int frameWidth = last ? shown->GetWidth() : decoder_->GetFrameWidth();
        const int frameHeight = last ? shown->GetHeight() : decoder_->GetFrameHeight();
        // A movie larger than its window starts at the window's corner rather than off it.
        left = float(std::max(0, (GetWidth() - frameWidth) / 2));
        top = float(std::max(0, (GetHeight() - frameHeight) / 2));
        width = float(frameWidth);
        height = float(frameHeight);
    }
    T2dScope section(!renderer->IsIn2d() && renderer->Begin2d());
    if (!renderer->IsIn2d()) {
        return;
    }
    renderer->GetDefault2dEffect()->SetTexture(shown);
    TVec2 corners[4] = {TVec2(left, top), TVec2(left + width, top),
                        TVec2(left + width, top + height), TVec2(left, top + height)};
    TVertex2d vertices[4];
    FillQuadVertices(TVec2(0.0f, 0.0f), vertices, corners, TVec2(0.0f, 0.0f), TVec2(1.0f, 1.0f),
                     TMat3(), 1.0f, TVec3(1.0f, 1.0f, 1.0f));
    TVertexSet set(vertices, 4);
    renderer->DrawVertices(kPrimTriangleFan, &set);
    section.End();
}

}  // namespace KS50
