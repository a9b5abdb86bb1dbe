#include "game/flow/loader.h"

#include <algorithm>

#include "core/files/file_index.h"
#include "core/render/renderer.h"
#include "game/model/game_string.h"
#include "game/model/screen_metrics.h"

namespace {

constexpr int kCaptionSize = 22;
constexpr int kCaptionColor = 0xffffff;
constexpr int kCaptionWidth = 400;
constexpr int kCaptionHeight = 200;
constexpr int kCaptionAlign = kAlignCenter | kAlignVCenter;

// A picture that is missing would end the run: the bar then shows without it.
void LoadIfPresent(ent_texture& picture, const char* file) {
    if (KS50::FileExists(file)) {
        picture.load_image(file);
    }
}

}  // namespace

void loader::load() {
    LoadIfPresent(holder, kHolderImage);
    LoadIfPresent(bar, kBarImage);
    LoadIfPresent(darkener, kDarkenerImage);
    holder.pos_set(kBarX, kBarY);
    bar.pos_set(kBarX, kBarY);
    text_spec look;
    look.text = text;
    look.width = kCaptionWidth;
    look.height = kCaptionHeight;
    look.align = kCaptionAlign;
    look.font = KS50::FileExists(kCaptionFont) ? KS50::TString(kCaptionFont) : KS50::TString();
    look.font_size = kCaptionSize;
    look.color = kCaptionColor;
    caption.graphic_build(look);
}

void loader::set_text(const KS50::TString& label) {
    text = game_string(label);
    caption.text_set(text);
}

void loader::layout(float fraction) {
    progress = std::clamp(fraction, 0.0f, 1.0f);
    // The picture's size: cropping leaves it as loaded.
    const float w = static_cast<float>(bar.width);
    const int shown = static_cast<int>(w * progress);
    bar.set_crop(0, 0, shown, bar.height);
    // The bar grows from the left edge of the full bar.
    bar.pos_set(kBarX - w * (1 - progress) * 0.5f, kBarY);
}

void loader::set_progress(float fraction) {
    layout(fraction);
    KS50::TRenderer* renderer = KS50::TRenderer::Get();
    if (!visible || renderer == nullptr || !renderer->IsDrawing()) {
        return;
    }
    // The board's update runs outside the window's 2-D section; a caller already inside one
    // keeps it.
    const bool own_section = !renderer->IsIn2d();
    if (own_section && !renderer->Begin2d()) {
        return;
    }
    darkener.pos_set(screen_half_width, screen_half_height);
    darkener.draw();
    holder.draw();
    if (bar.crop_x2 > 0) {
        bar.draw();
    }
    caption.draw_at(screen_half_width, kCaptionY);
    ++draws;
    if (own_section) {
        renderer->End2d();
    }
}
