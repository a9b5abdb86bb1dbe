#include "game/model/ent_zoom_base.h"

#include <algorithm>

void ent_zoom_base::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    frame_update();
}

void ent_zoom_base::size_set(int w, int h) {
    ent_2d::size_set(w, h);
    frame_update();
}

void ent_zoom_base::frame_update() {
    frame_left = x - width / 2.0f;
    frame_top = y - height / 2.0f;
}

void ent_zoom_base::content_size_set(float w, float h) {
    content_min_x = 0;
    content_min_y = 0;
    content_max_x = w;
    content_max_y = h;
    view_x = (w - width) / 2;
    view_y = (h - height) / 2;
    zoom = 0;
    factor = 1;
    // The view is the frame at factor 1; a size left from before would throw the next zoom's
    // centre off by half the difference.
    view_width = static_cast<float>(width);
    view_height = static_cast<float>(height);
    min_factor_update();
}

void ent_zoom_base::min_factor_update() {
    const float content_w = content_max_x - content_min_x;
    const float content_h = content_max_y - content_min_y;
    // With no content or no frame there is no zoom range: the view stays at one unit a pixel.
    if (width <= 0 || height <= 0 || !(content_w > 0) || !(content_h > 0)) {
        min_factor = 1;
        return;
    }
    min_factor = 1 / std::min(content_w / width, content_h / height);
}

void ent_zoom_base::zoom_set(float z) {
    const float cx = view_x + view_width / 2;
    const float cy = view_y + view_height / 2;
    // Past the range the factor would reach 0 and the view grow without bound.
    zoom = std::clamp(z, 0.0f, 1.0f);
    factor = 1 - zoom * (1 - min_factor);
    view_width = width / factor;
    view_height = height / factor;
    center_on(cx, cy);
}

void ent_zoom_base::center_on(float cx, float cy) {
    view_x = cx - view_width / 2;
    view_y = cy - view_height / 2;
    clamp_view();
}

void ent_zoom_base::origin_set(float ox, float oy) {
    view_x = ox;
    view_y = oy;
    clamp_view();
}

void ent_zoom_base::clamp_view() {
    if (content_min_x > view_x) {
        view_x = content_min_x;
    }
    if (content_max_x < view_x + view_width) {
        view_x = content_max_x - view_width;
    }
    if (content_min_y > view_y) {
        view_y = content_min_y;
    }
    if (content_max_y < view_y + view_height) {
        view_y = content_max_y - view_height;
    }
}

void ent_zoom_base::world_to_view(float px, float py, float& vx, float& vy) const {
    vx = (px - view_x) * factor;
    vy = (py - view_y) * factor;
}

void ent_zoom_base::world_to_screen(float px, float py, float& sx, float& sy) const {
    world_to_view(px, py, sx, sy);
    sx += frame_left;
    sy += frame_top;
}

void ent_zoom_base::view_to_world(float vx, float vy, float& px, float& py) const {
    // The factor never reaches 0: the zoom stays in [0, 1] and the minimum factor is positive.
    px = vx / factor + view_x;
    py = vy / factor + view_y;
}

void ent_zoom_base::screen_to_world(float sx, float sy, float& px, float& py) const {
    view_to_world(sx - frame_left, sy - frame_top, px, py);
}
