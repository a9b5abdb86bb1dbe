// TVideoWindow: a window that plays an Ogg Theora movie, one frame per animation period,
// either at the movie's own size centred in the window or stretched over all of it. Frames are
// converted into a texture in system memory; the device copy follows at the next draw. When
// the stream ends the texture goes, the animation stops and OnMovieEnd runs once, for derived
// windows to close themselves or start the next movie.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/string.h"
#include "core/window/window.h"

namespace KS50 {

class TMovieDecoder;
class TTexture;

class TVideoWindow : public TWindow {
public:
    static void* Create();
    static TWindowClassId ClassId() { return &TVideoWindow::Create; }

    TVideoWindow();
    ~TVideoWindow() override;

    const char* GetClassName() const override { return "TVideoWindow"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    // Reads "moviename" and "size" (kLayoutFar stretches) and starts the movie when named.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    // Decodes and shows the next frame; false once the movie ended or cannot play.
    bool OnTaskAnimate() override;
    // The stream ended (called once per movie).
    virtual void OnMovieEnd() {}

    // Nothing while a movie plays. Otherwise opens the movie and animates at its frame rate;
    // a movie that cannot be opened leaves the window empty.
    void StartMovie(const TString& name, bool stretch);

    // Kept, the last frame of a movie that ended stays on show until the next movie's first
    // frame replaces it, so that one movie follows another without an empty frame between.
    void KeepLastFrame(bool keep) { keepLastFrame_ = keep; }
    bool HasLastFrame() const { return lastFrame_ != nullptr; }

    const TString& GetMovieName() const { return movieName_; }
    bool IsMovieEnded() const { return movieEnded_; }
    bool IsFrameReady() const { return frameReady_; }
    const std::shared_ptr<TTexture>& GetFrameTexture() const { return frameTexture_; }

private:
    // The decoded frame into the texture; false when it did not fit or the lock failed.
    bool ShowFrame();
    void EndMovie();

    TString movieName_;
    bool stretch_ = false;
    bool frameReady_ = false;
    bool movieEnded_ = true;
    std::shared_ptr<TTexture> frameTexture_;
    // The device texture the shown frame was written into: a device reset puts a cleared one
    // in its place, and the frame is written again rather than shown black until the next.
    std::uint32_t frameDeviceTexture_ = 0;
    std::unique_ptr<TMovieDecoder> decoder_;
    bool keepLastFrame_ = false;
    std::shared_ptr<TTexture> lastFrame_;
    bool lastStretch_ = false;
};

}  // namespace KS50
