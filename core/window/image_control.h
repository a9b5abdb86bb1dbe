// TImage: the picture control. It shows one texture, scaled, mirrored, turned by a quarter
// turn and faded as asked, and sizes itself to the scaled picture. Sliders use one as their
// knob, buttons one per look.
#pragma once

#include <cstdint>
#include <memory>

#include "core/window/window.h"

namespace KS50 {

class TTexture;

class TImage : public TWindow {
public:
    static void* Create();
    static TWindowClassId ClassId() { return &TImage::Create; }

    // `spareFlag` adds kWindowSpareFlag. A new picture control counts as opaque.
    explicit TImage(bool spareFlag);
    ~TImage() override;

    const char* GetClassName() const override { return "TImage"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    void Init(TWindowStyle& style) override;
    void Draw() override;

    // The window takes the picture's scaled size (swapped while turned); an empty texture
    // keeps the size.
    void SetImage(const std::shared_ptr<TTexture>& texture, float scale);
    std::shared_ptr<TTexture> GetTexture() const { return texture_; }
    float GetScale() const { return scale_; }
    // Opaque only at full alpha with a picture that has no alpha channel.
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }
    // TDrawParams flags added to every draw (kImageMirrorX, kImageMirrorY).
    void SetDrawFlags(std::int32_t flags);
    std::int32_t GetDrawFlags() const { return drawFlags_; }
    void SetRotated(bool turned);
    bool IsRotated() const { return turned_; }

private:
    void FitToPicture();

    std::shared_ptr<TTexture> texture_;
    float scale_ = 1.0f;
    float alpha_ = 1.0f;
    std::int32_t drawFlags_ = 0;
    bool turned_ = false;
};

// Draw flags that mirror a picture within its own rectangle.
constexpr std::int32_t kImageMirrorX = 0x11;
constexpr std::int32_t kImageMirrorY = 0x12;

// The window as a picture control, or null.
TImage* CastToImage(TWindow* window);

}  // namespace KS50
