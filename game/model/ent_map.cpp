/*
 * Lays a grid of picture files out as one world, draws the parts of it inside the view and keeps
 * linked objects attached to world points. The tiles own their textures, while the tile group and
 * the links hold plain pointers. Tiles and links go through the same world_to_screen and factor,
 * which keeps objects fixed to the picture as the view moves or zooms. A linked object must be
 * unlinked before it is deleted, because placing the links and destroying the map both write to
 * it.
 */
#include "game/model/ent_map.h"

#include <algorithm>
#include <cmath>

#include "core/render/texture.h"
#include "core/script/script_number.h"
#include "core/text/format.h"
#include "game/model/path_helper.h"
#include "game/model/texture_get.h"

using KS50::TString;

ent_map::~ent_map() {
    for (const link_record& record : links_) {
        // Linked objects go back to their world coordinates at scale 1, without the map's pointer
        // frame.
        record.object->pos_set(record.x, record.y);
        record.object->scale_set(1);
        record.object->pointer_frame = ent_2d::clip_frame();
    }
}

void ent_map::pointer_confine_to_frame(ent_2d& linked) const {
    linked.pointer_frame = {true, frame_left, frame_top, frame_left + static_cast<float>(width),
                            frame_top + static_cast<float>(height)};
}

void ent_map::load_tiles(const TString& base, int columns, int rows) {
    columns = KS50::ScriptInt(columns, 0, kMaxTilesPerSide, 0, "map columns");
    rows = KS50::ScriptInt(rows, 0, kMaxTilesPerSide, 0, "map rows");
    // The group's plain pointers go before the textures they refer to.
    tile_group_.children.clear();
    tiles_.clear();
    // The found file of the last tile, so a missing one repeats it without a second search.
    TString found;
    float top = 0;
    float row_width = 0;
    for (int r = 0; r < rows; ++r) {
        float left = 0;
        int row_height = 0;
        for (int c = 0; c < columns; ++c) {
            const TString found_here =
                path_helper::find(KS50::Format("%s_%02d%02d.jpg", base, r, c));
            if (found_here.IsNotEmpty()) {
                found = found_here;
            }
            tile made;
            made.texture = std::make_unique<ent_texture>();
            // Before the first found tile there is no picture: the tile stays empty.
            if (found.IsNotEmpty()) {
                made.texture->texture_set(KS50::TTexture::Get(texture_asset_name(found, 0)));
            }
            int w = 0;
            // The row's height is overwritten by each tile, and the content width by each row, so
            // the layout relies on equal heights within a row and equally wide rows.
            made.texture->size_get(w, row_height);
            made.centre_x = left + w / 2.0f;
            made.centre_y = top + row_height / 2.0f;
            left += static_cast<float>(w);
            tile_group_.add(made.texture.get());
            // Moving the tile hands over its unique pointer but leaves the texture at the same
            // address, so the group's pointer stays valid.
            tiles_.push_back(std::move(made));
        }
        row_width = left;
        top += static_cast<float>(row_height);
    }
    content_size_set(row_width, top);
    zoom_set(1);
}

void ent_map::link(ent_2d* object, float wx, float wy) {
    if (object == nullptr) {
        return;
    }
    // Only the world point is recorded; the object moves at the next links_place. Duplicates are
    // not checked, and unlink removes every record of the object.
    links_.push_back({wx, wy, object});
    pointer_confine_to_frame(*object);
}

void ent_map::link_here(ent_2d* object) {
    if (object == nullptr) {
        return;
    }
    float px = 0, py = 0;
    object->pos_get(px, py);
    link(object, px, py);
}

void ent_map::unlink(const ent_2d* object) {
    // The pointer is only compared, and the object keeps its present place, scale and pointer
    // frame.
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [object](const link_record& r) { return r.object == object; }),
                 links_.end());
}

void ent_map::links_place() {
    for (const link_record& record : links_) {
        float sx = 0, sy = 0;
        world_to_screen(record.x, record.y, sx, sy);
        record.object->pos_set(sx, sy);
        record.object->scale_set(factor);
        pointer_confine_to_frame(*record.object);
    }
}

void ent_map::draw() {
    for (tile& t : tiles_) {
        ent_texture& picture = *t.texture;
        int w = 0, h = 0;
        picture.size_get(w, h);
        const float left = t.centre_x - w / 2.0f;
        const float top = t.centre_y - h / 2.0f;
        // The part of the tile the view shows, in texture pixels; the far edge rounds up so
        // that no sliver of the frame stays unpainted.
        const float x1 = std::clamp(view_x - left, 0.0f, static_cast<float>(w));
        const float y1 = std::clamp(view_y - top, 0.0f, static_cast<float>(h));
        const float x2 = std::clamp(view_x + view_width - left, 0.0f, static_cast<float>(w));
        const float y2 = std::clamp(view_y + view_height - top, 0.0f, static_cast<float>(h));
        // Written as negations so that NaN is skipped too, along with tiles outside the view and
        // empty ones of size 0.
        if (!(x2 > x1) || !(y2 > y1)) {
            continue;
        }
        picture.set_crop(static_cast<int>(x1), static_cast<int>(y1),
                         static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2)));
        float sx = 0, sy = 0;
        world_to_screen(t.centre_x, t.centre_y, sx, sy);
        picture.pos_set(sx, sy);
        picture.scale_set(factor);
        picture.crop_calib();
        picture.draw();
    }
}
