#include "game/model/entity.h"

void ent_2d::pos_set(float px, float py) {
    x = px;
    y = py;
}

void ent_2d::pos_corner_set(float cx, float cy) {
    pos_set(cx + width * scale_x / 2, cy + height * scale_y / 2);
}

void ent_2d::draw_at(float px, float py) {
    drawn_at[0] = px;
    drawn_at[1] = py;
}

void ent_2d::scale_xy_set(float sx, float sy) {
    scale_x = sx;
    scale_y = sy;
}

void ent_2d::pos_get(float& px, float& py) const {
    px = x;
    py = y;
}

void ent_2d::size_get(int& w, int& h) const {
    w = width;
    h = height;
}

void ent_2d::set_crop(int x1, int y1, int x2, int y2) {
    crop[0] = x1;
    crop[1] = y1;
    crop[2] = x2;
    crop[3] = y2;
}

void ent_2d::crop_calib() {
    // The visible part's centre moved by half of what was cut on each side.
    pos_set(x + (crop[0] - (width - crop[2])) * scale_x / 2.0f,
            y + (crop[1] - (height - crop[3])) * scale_y / 2.0f);
}
