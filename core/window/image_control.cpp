/*
 * Keeps a picture, its scale, its turn and the window's size in step, and draws the picture from
 * those stored values. Init turns the style's attributes into a texture name, draw flags and a
 * scale, then hands the texture to SetImage. SetImage and SetRotated both go through FitToPicture,
 * so a new texture, scale or turn resizes the window. Each setter that changes something also
 * invalidates the screen.
 */
#include "core/window/image_control.h"

#include <cmath>

#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/script/script_number.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// Far larger than any screen shows a picture; the window sizes it gives stay well inside the
// int range. A NaN scale would give no size at all.
constexpr float kMaxPictureScale = 256.0f;

// Halves go up, not away from zero: 12.5 gives 13 and -2.5 gives -2.
int RoundHalfUp(float value) {
    return static_cast<int>(std::floor(value + 0.5f));
}

}  // namespace

void* TImage::Create() {
    return new TImage(true);
}

TImage::TImage(bool spareFlag) {
    if (spareFlag) {
        AddFixedFlags(kWindowSpareFlag);
    }
    // Only a starting value: Init and SetAlpha clear the flag when the picture can show what lies
    // behind it.
    SetFlags(GetFlags() | kWindowOpaque);
}

TImage::~TImage() = default;

TImage* CastToImage(TWindow* window) {
    return window != nullptr && window->IsKindOf(TImage::ClassId()) ? static_cast<TImage*>(window)
                                                                    : nullptr;
}

void TImage::Init(TWindowStyle& style) {
    TString image = style.GetString("image", TString());
    const TString mask = style.GetString("mask", TString());
    float scale =
        ScriptFloat(style.GetNumber("scale", 1), 0.0f, kMaxPictureScale, 1.0f, "picture scale");
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    std::int32_t flags = 0;
    if (style.GetBool("hflip", false)) {
        flags |= kImageMirrorX;
    }
    if (style.GetBool("vflip", false)) {
        flags |= kImageMirrorY;
    }
    drawFlags_ = flags;
    turned_ = style.GetBool("rotate", false);

    if (alpha) {
        image += "?alpha,";
        SetFlags(GetFlags() & ~kWindowOpaque);
    }
    if (mipmap) {
        // Options follow one question mark, each ending in a comma: "bg" with both becomes
        // "bg?alpha,mipmap,", and with mipmaps alone "bg?mipmap,".
        image += alpha ? "mipmap," : "?mipmap,";
    }
    std::shared_ptr<TTexture> texture;
    if (image.IsNotEmpty() && mask.IsNotEmpty()) {
        texture = TTexture::GetWithMask(image, mask);
    } else if (image.IsNotEmpty()) {
        texture = TTexture::Get(image);
        if (texture != nullptr && texture->HasAlpha()) {
            SetFlags(GetFlags() & ~kWindowOpaque);
        }
    }
    // A background made for a smaller screen grows to the screen's height; one taller than
    // the screen shrinks to its width instead.
    if (texture != nullptr && scale == 1.0f && style.GetBool("autoscale", false)) {
        int screenWidth = 0;
        int screenHeight = 0;
        TPlatformServices::GetDisplaySize(screenWidth, screenHeight);
        const int width = texture->GetWidth();
        const int height = texture->GetHeight();
        // A picture without width or height gets a ratio of 1, which avoids a division by zero.
        const float sx = width != 0 ? static_cast<float>(screenWidth) / width : 1.0f;
        const float sy = height != 0 ? static_cast<float>(screenHeight) / height : 1.0f;
        // An 800 by 600 picture on a 1280 by 900 screen has sy = 1.5 and becomes 1200 by 900. When
        // sy is 1 or less, the width ratio decides.
        scale = sy > 1.0f ? sy : sx;
    }
    // The turn is already stored, so the size comes out swapped where needed. The base class then
    // reads the style with the picture's size in place.
    SetImage(texture, scale);
    TWindow::Init(style);
}

void TImage::SetImage(const std::shared_ptr<TTexture>& texture, float scale) {
    texture_ = texture;
    // Limited here as well, because TButton::Init passes its style's scale straight in.
    scale_ = ScriptFloat(scale, 0.0f, kMaxPictureScale, 1.0f, "picture scale");
    FitToPicture();
    InvalidateScreen();
}

void TImage::FitToPicture() {
    if (texture_ == nullptr) {
        return;
    }
    int width = RoundHalfUp(static_cast<float>(texture_->GetWidth()) * scale_);
    int height = RoundHalfUp(static_cast<float>(texture_->GetHeight()) * scale_);
    // A 100 by 40 picture at scale 1.5 measures 150 by 60, and turned 60 by 150.
    if (turned_) {
        std::swap(width, height);
    }
    SetSize(width, height);
}

void TImage::SetAlpha(float alpha) {
    alpha_ = alpha;
    // Any alpha other than exactly 1, or having no picture, makes the window not opaque.
    const bool opaque = alpha == 1.0f && texture_ != nullptr && !texture_->HasAlpha();
    SetFlags(opaque ? GetFlags() | kWindowOpaque : GetFlags() & ~kWindowOpaque);
    InvalidateScreen();
}

void TImage::SetDrawFlags(std::int32_t flags) {
    drawFlags_ = flags;
    InvalidateScreen();
}

void TImage::SetRotated(bool turned) {
    // Returning early also keeps a window size that was set by hand, which FitToPicture would
    // overwrite.
    if (turned == turned_) {
        return;
    }
    turned_ = turned;
    FitToPicture();
    InvalidateScreen();
}

void TImage::Draw() {
    if (texture_ == nullptr) {
        return;
    }
    TRenderer* renderer = TRenderer::Get();
    // A 2D pass is opened only when none is running. The result is remembered so that a pass begun
    // by the caller is not ended here.
    const bool began = renderer != nullptr && !renderer->IsIn2d() && renderer->Begin2d();
    TDrawParams params(TVec2(0.0f, 0.0f), alpha_, scale_, drawFlags_ | kDrawHotSpot);
    if (turned_) {
        // A quarter turn clockwise swings the picture's top edge down the window's right
        // side: moved right by its turned width, it fills the window exactly.
        params.transform.m[2][0] = static_cast<float>(texture_->GetHeight()) * scale_;
        params.transform.m[2][1] = 0.0f;
        // For a 100 by 40 picture at scale 1 the shift is 40: the picture's top left corner lands
        // at (40, 0), its top right at (40, 100) and its bottom left at (0, 0).
        params.transform.Rotate(kQuarterTurn);
    }
    texture_->Draw(params);
    if (began) {
        renderer->End2d();
    }
}

}  // namespace KS50
