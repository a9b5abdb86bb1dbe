/*
 * Lays out and draws a frame cut into nine pieces. Binding takes the borders, rectangles and
 * textures from named child windows; layout plans new places from the frame's size, moves the
 * windows and reads their rectangles back; drawing then works from those stored rectangles and
 * textures without asking the windows again. The steps depend on that order, since the plan needs
 * the borders and the stretched pieces need the centre size the plan leaves behind. The window
 * class runs them once after its children exist and afterwards only draws.
 */
#include "game/windows/win_resizable.h"

#include <algorithm>

#include "core/render/texture.h"
#include "core/text/string.h"
#include "core/window/image_control.h"
#include "core/window/window.h"
#include "core/window/window_style.h"
#include "game/windows/section_2d.h"

namespace {

// The pixels of a picture that a stretch along one axis spreads out: all but the last. A
// one-pixel picture has none to spare and stretches whole (taking away its one pixel would
// stretch nothing by an endless scale).
int stretch_span(int pixels) {
    return pixels > 1 ? pixels - 1 : pixels;
}

}  // namespace

// The order must follow the piece enum, because binding uses one index for the suffix, window,
// rectangle and texture.
const char* const resizable::kSuffixes[piece_count] = {"_tl", "_t",  "_tr", "_l", "_c",
                                                       "_r",  "_bl", "_b",  "_br"};

resizable::~resizable() = default;

void resizable::size_set(int width, int height) {
    w_ = width;
    h_ = height;
}

void resizable::pos_set(int x, int y) {
    x_ = x;
    y_ = y;
}

std::array<KS50::TRect, resizable::piece_count> resizable::planned_rects() {
    // Kept as members because the drawing scales by them; until a plan has run they are 0 and the
    // stretched pieces are skipped. A width of 200 with borders 20 and 30 leaves a centre of 150.
    centre_w_ = w_ - left_ - right_;
    centre_h_ = h_ - top_ - bottom_;
    // The last column is measured back from the far side: with x 0, width 200 and a right border
    // of 30 it starts at 170.
    const int column_x[3] = {x_, x_ + left_, x_ + w_ - right_};
    const int row_y[3] = {y_, y_ + top_, y_ + h_ - bottom_};
    const int column_w[3] = {left_, centre_w_, right_};
    const int row_h[3] = {top_, centre_h_, bottom_};
    std::array<KS50::TRect, piece_count> planned;
    for (int p = 0; p < piece_count; ++p) {
        // Pieces run row by row, so piece 5, the right edge, falls in column 2 of row 1.
        const int column = p % 3;
        const int row = p / 3;
        // Corners take their recorded size and not the border's, because the borders come from the
        // edge pieces and a corner's picture may be larger than they are.
        const bool corner = column != 1 && row != 1;
        const int width = corner ? rects_[p].Width() : column_w[column];
        const int height = corner ? rects_[p].Height() : row_h[row];
        planned[p] = KS50::TRect(column_x[column], row_y[row], column_x[column] + width,
                                 row_y[row] + height);
    }
    return planned;
}

void resizable::piece_draw(piece which, const KS50::TRect* source, float scale_x,
                           float scale_y) const {
    const std::shared_ptr<KS50::TTexture>& texture = textures_[which];
    if (texture == nullptr) {
        return;
    }
    const KS50::TRect& place = rects_[which];
    KS50::TDrawParams params(KS50::TVec2(float(place.left + x_), float(place.top + y_)), alpha_,
                             1.0f, KS50::kDrawHotSpot);
    if (source != nullptr) {
        params.flags |= KS50::kDrawSourceRect;
        params.sourceRect = *source;
    }
    if (scale_x != 1.0f || scale_y != 1.0f) {
        params.transform.Scale(scale_x, scale_y);
    }
    texture->Draw(params);
}

void resizable::edges_and_corners_draw() const {
    for (piece edge : {top, bottom}) {
        KS50::TTexture* texture = textures_[edge].get();
        // The size test also protects the division below, as a picture of width 0 would give a
        // span of 0.
        if (texture == nullptr || centre_w_ <= 0 || texture->GetWidth() <= 0) {
            continue;
        }
        // A picture 16 pixels wide gives a span of 15, so a centre 150 wide is filled at scale 10.
        const int span = stretch_span(texture->GetWidth());
        const KS50::TRect source(0, 0, span, texture->GetHeight());
        piece_draw(edge, &source, float(centre_w_) / float(span), 1.0f);
    }
    for (piece edge : {left, right}) {
        KS50::TTexture* texture = textures_[edge].get();
        if (texture == nullptr || centre_h_ <= 0 || texture->GetHeight() <= 0) {
            continue;
        }
        const int span = stretch_span(texture->GetHeight());
        const KS50::TRect source(0, 0, texture->GetWidth(), span);
        piece_draw(edge, &source, 1.0f, float(centre_h_) / float(span));
    }
    for (piece corner : {top_left, top_right, bottom_left, bottom_right}) {
        piece_draw(corner, nullptr, 1.0f, 1.0f);
    }
}

void resizable::draw_tiled(int inset_x, int inset_y) const {
    if (const std::shared_ptr<KS50::TTexture>& texture = textures_[centre]) {
        const int tile_w = texture->GetWidth();
        const int tile_h = texture->GetHeight();
        // The inset is taken off both sides: a frame 200 wide with an inset of 15 leaves 170 to
        // tile.
        const int area_w = w_ - 2 * inset_x;
        const int area_h = h_ - 2 * inset_y;
        if (tile_w > 0 && tile_h > 0 && area_w > 0 && area_h > 0) {
            // Rounds up so that a partly filled tile is counted: 100 pixels with tiles of 32 need
            // 4 columns, and the last one shows 100 - 96 = 4 pixels.
            const int columns = (area_w + tile_w - 1) / tile_w;
            const int rows = (area_h + tile_h - 1) / tile_h;
            KS50::TDrawParams params(KS50::TVec2(), alpha_, 1.0f, KS50::kDrawHotSpot);
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j) {
                    params.transform.m[2][0] = float(x_ + inset_x + j * tile_w);
                    params.transform.m[2][1] = float(y_ + inset_y + i * tile_h);
                    // The parameters are reused from tile to tile, so the flags start afresh;
                    // otherwise the crop of one row's last tile would carry over to the first tile
                    // of the next.
                    params.flags = KS50::kDrawHotSpot;
                    if (i == rows - 1 || j == columns - 1) {
                        // The last row and column show only what fits inside the area.
                        params.flags |= KS50::kDrawSourceRect;
                        params.sourceRect = KS50::TRect(0, 0, std::min(area_w - j * tile_w, tile_w),
                                                        std::min(area_h - i * tile_h, tile_h));
                    }
                    texture->Draw(params);
                }
            }
        }
    }
    // Outside the test above, so a frame without a centre picture still gets its border.
    edges_and_corners_draw();
}

void resizable::draw_scaled() const {
    KS50::TTexture* texture = textures_[centre].get();
    if (texture != nullptr && centre_w_ > 0 && centre_h_ > 0 && texture->GetWidth() > 0 &&
        texture->GetHeight() > 0) {
        const int span_w = stretch_span(texture->GetWidth());
        const int span_h = stretch_span(texture->GetHeight());
        const KS50::TRect source(0, 0, span_w, span_h);
        piece_draw(centre, &source, float(centre_w_) / float(span_w),
                   float(centre_h_) / float(span_h));
    }
    edges_and_corners_draw();
}

void resizable_image_lua::parts_bind(KS50::TWindow* owner, const KS50::TString& prefix) {
    for (int p = 0; p < piece_count; ++p) {
        // A missing piece, or a null owner, overwrites its slot with a null window, an empty
        // rectangle and no texture, so binding again keeps nothing from an earlier set.
        KS50::TWindow* part =
            owner != nullptr ? owner->FindChild(prefix + KS50::TString(kSuffixes[p]), -1) : nullptr;
        parts_[p] = part;
        if (part != nullptr) {
            part->SetPartOf(owner, KS50::TPart::kHeld);
        }
        rects_[p] = part != nullptr ? part->GetRect() : KS50::TRect();
        KS50::TImage* image = part != nullptr ? KS50::CastToImage(part) : nullptr;
        textures_[p] = image != nullptr ? image->GetTexture() : nullptr;
    }
    // Each border is the thickness of its edge piece: width for left and right, height for top and
    // bottom. The corners have no say in it.
    left_ = rects_[left].Width();
    top_ = rects_[top].Height();
    right_ = rects_[right].Width();
    bottom_ = rects_[bottom].Height();
}

void resizable_image_lua::show_set(bool on) {
    resizable::show_set(on);
    for (KS50::TWindow* part : parts_) {
        if (part != nullptr) {
            // Changes the visible bit alone and keeps the window's other flags.
            part->SetFlags(on ? part->GetFlags() | KS50::kWindowVisible
                              : part->GetFlags() & ~KS50::kWindowVisible);
        }
    }
}

void resizable_image_lua::layout() {
    if (shown_ && w_ > 0 && h_ > 0) {
        const std::array<KS50::TRect, piece_count> planned = planned_rects();
        for (int p = 0; p < piece_count; ++p) {
            if (KS50::TWindow* part = parts_[p]) {
                part->SetPosition(planned[p].left, planned[p].top);
                // Corners are only moved; the edges and the centre also take the planned size.
                if (p != top_left && p != top_right && p != bottom_left && p != bottom_right) {
                    part->SetSize(planned[p].Width(), planned[p].Height());
                }
            }
        }
    }
    // Reads back what the windows hold, which is what the drawing uses; a frame that is hidden or
    // has no size thus records the places its windows already had.
    for (int p = 0; p < piece_count; ++p) {
        if (parts_[p] != nullptr) {
            rects_[p] = parts_[p]->GetRect();
        }
    }
}

win_resizable::win_resizable() : frame_(std::make_unique<resizable_image_lua>()) {}

win_resizable::~win_resizable() = default;

void win_resizable::PostChildrenInit(KS50::TWindowStyle& style) {
    win_base::PostChildrenInit(style);
    // Binding comes before the layout, which needs the borders and the piece windows.
    frame_->parts_bind(this, style.GetString("prefix", KS50::TString()));
    const int height = style.GetInt("h", 0);
    const int width = style.GetInt("w", 0);
    frame_->size_set(width, height);
    // Placed once while shown, then hidden for good: from here on the window system never
    // draws the pieces, only this window's frame does.
    frame_->show_set(true);
    // Without a positive "w" and "h" this moves nothing and the centre size stays 0, so only the
    // corners are drawn, where the script put them.
    frame_->layout();
    frame_->show_set(false);
    scaled_ = style.GetBool("scaled", false);
}

void win_resizable::Draw() {
    in_2d_section([this] {
        if (scaled_) {
            frame_->draw_scaled();
        } else {
            frame_->draw_tiled(kTileInset, kTileInset);
        }
    });
    win_base_fx::Draw();
}

bool resizable_alpha_set(KS50::TWindow* window, float alpha) {
    // The class check is what makes the downcast below valid.
    if (window == nullptr || !window->IsKindOf(win_resizable::ClassId())) {
        return false;
    }
    static_cast<win_resizable*>(window)->alpha_set(alpha);
    return true;
}
