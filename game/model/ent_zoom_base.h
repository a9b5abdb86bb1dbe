// A view onto a content plane larger than the entity: it zooms between one content unit per
// pixel and the whole content in its tighter dimension, pans, and never shows past the
// content's edges. The entity's position is the frame's centre; content points map to the
// screen through the view origin and the zoom factor.
#pragma once

#include "game/model/entity.h"

class ent_zoom_base : public ent_2d {
public:
    ent_zoom_base() = default;
    ent_zoom_base(int kind_id, const char* kind_text) : ent_2d(kind_id, kind_text) {}

    // Moving or sizing the entity moves the frame with it.
    void pos_set(float px, float py) override;
    void size_set(int w, int h) override;
    // Places the frame's corner from the entity's position and size.
    void frame_update();
    // Centres the view on a content of that size, fully zoomed in.
    void content_size_set(float w, float h);
    void min_factor_update();
    // 0 shows one content unit per pixel, 1 the whole content in its tighter dimension; the
    // view keeps its centre unless the edges push it.
    void zoom_set(float z);
    void center_on(float cx, float cy);
    void origin_set(float ox, float oy);
    // Keeps the view inside the content; a view larger than the content sits at its far edge.
    void clamp_view();

    // Where a content point shows inside the frame, and on the screen.
    void world_to_view(float px, float py, float& vx, float& vy) const;
    void world_to_screen(float px, float py, float& sx, float& sy) const;
    // The content point shown at a point inside the frame, and at a screen point.
    void view_to_world(float vx, float vy, float& px, float& py) const;
    void screen_to_world(float sx, float sy, float& px, float& py) const;

    float zoom = 0;
    float min_factor = 1;
    float content_min_x = 0;
    float content_min_y = 0;
    float content_max_x = 0;
    float content_max_y = 0;
    float factor = 1;
    float frame_left = 0;
    float frame_top = 0;
    float view_x = 0;
    float view_y = 0;
    float view_width = 0;
    float view_height = 0;
};
