// The nine-slice frame and the window it frames (window type "win_resizable").
//
// A frame is cut into nine pieces: four corners drawn at their own size, four edges stretched
// along the sides and a centre either tiled or stretched over the inside. `resizable` holds
// the geometry and draws the pieces; `resizable_image_lua` takes them from nine image windows
// of a window script, named from a common prefix ("<prefix>_tl", "_t", "_tr", "_l", "_c",
// "_r", "_bl", "_b", "_br"). `win_resizable` binds its own pieces that way, places them once
// and hides them, then draws the frame itself under its other children.
//
// A piece the script leaves out has no picture and a border of 0. A piece one pixel wide (or
// high) is stretched from that one pixel; a piece of no size draws nothing.
#pragma once

#include <array>
#include <memory>

#include "core/render/rect.h"
#include "game/windows/win_base_fx.h"

namespace KS50 {
class TTexture;
class TWindow;
class TString;
}  // namespace KS50

class resizable {
public:
    // The pieces in the order every table of this frame keeps, row by row.
    enum piece {
        top_left,
        top,
        top_right,
        left,
        centre,
        right,
        bottom_left,
        bottom,
        bottom_right,
        piece_count
    };
    // The piece windows' name suffixes, in piece order.
    static const char* const kSuffixes[piece_count];

    resizable() = default;
    resizable(const resizable&) = delete;
    resizable& operator=(const resizable&) = delete;
    virtual ~resizable();

    virtual void size_set(int width, int height);
    virtual void pos_set(int x, int y);
    virtual void show_set(bool on) { shown_ = on; }
    virtual void layout() = 0;

    void alpha_set(float alpha) { alpha_ = alpha; }
    float alpha_get() const { return alpha_; }

    // The centre repeated from (x + inset_x, y + inset_y) over the frame less the insets on
    // every side, then the edges and corners over it. Between the renderer's 2D begin and end.
    void draw_tiled(int inset_x, int inset_y) const;
    // The centre stretched over the centre piece's place, then the edges and corners.
    void draw_scaled() const;

    const std::shared_ptr<KS50::TTexture>& texture_get(piece which) const {
        return textures_[which];
    }
    const KS50::TRect& rect_get(piece which) const { return rects_[which]; }
    int centre_width() const { return centre_w_; }
    int centre_height() const { return centre_h_; }

protected:
    // Where a layout of the present size and borders puts each piece: corners keep their
    // recorded sizes, the edges and the centre fill what the borders leave.
    std::array<KS50::TRect, piece_count> planned_rects();

    std::shared_ptr<KS50::TTexture> textures_[piece_count];
    KS50::TRect rects_[piece_count];
    int top_ = 0;
    int left_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    int centre_w_ = 0;
    int centre_h_ = 0;
    int x_ = 0;
    int y_ = 0;
    int w_ = 0;
    int h_ = 0;
    float alpha_ = 1.0f;
    bool shown_ = false;

private:
    void edges_and_corners_draw() const;
    // One piece at its recorded place, optionally a source rectangle of it, scaled.
    void piece_draw(piece which, const KS50::TRect* source, float scale_x, float scale_y) const;
};

// The frame over nine piece windows: the layout moves and sizes the windows and reads the
// pieces' places back from them.
class resizable_image_lua : public resizable {
public:
    // Finds the piece windows under `owner` (any depth), reads the borders from the edges'
    // rectangles and shares the pictures of the pieces that are images.
    void parts_bind(KS50::TWindow* owner, const KS50::TString& prefix);

    // Also shows or hides the piece windows.
    void show_set(bool on) override;
    // Places the windows when shown and sized; records their rectangles in every case.
    void layout() override;

    KS50::TWindow* part_get(piece which) const { return parts_[which]; }

private:
    KS50::TWindow* parts_[piece_count] = {};
};

class win_resizable : public win_class<win_resizable, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_resizable";
    static constexpr const char* kClassName = "win_resizable";
    // The tiled centre starts this far inside the frame on every side, whatever the borders.
    static constexpr int kTileInset = 15;

    win_resizable();
    ~win_resizable() override;

    // Binds the pieces named from "prefix", sizes the frame from "w" and "h", places the
    // pieces once and hides them; reads "scaled".
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // The frame, then the effect window's own drawing; the children follow on top.
    void Draw() override;

    void alpha_set(float alpha) { frame_->alpha_set(alpha); }
    resizable_image_lua& frame() { return *frame_; }
    bool scaled() const { return scaled_; }

private:
    std::unique_ptr<resizable_image_lua> frame_;
    bool scaled_ = false;
};

// The alpha of a resizable window's frame; false, with nothing changed, for any other window.
// The alpha walks call it for windows that have no alpha of their own.
bool resizable_alpha_set(KS50::TWindow* window, float alpha);
