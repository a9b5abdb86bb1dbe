/*
 * Owns a list of masked sprites and draws the chosen one, with the one before it on top while a
 * cross-fade runs. The list is filled from the binder or by sprite_add, init then loads the files
 * and puts the fades at rest, and select starts the fades, which move on in draw. current_ and
 * previous_ are plain pointers into the list; they survive its growth because it holds the sprites
 * by unique_ptr.
 */
#include "game/objects/sprite_manager_2d.h"

#include "game/model/draw_2d.h"
#include "game/model/path_helper.h"
#include "game/model/var_bind.h"

namespace {

// Both fades stand at their end, complete, ready for the next cross-fade.
void settle(fx_alpha& fade, int direction) {
    fade.dir_set(direction);
    fade.time_set(sprite_manager_2d::kCrossFadeSeconds);
    fade.jump_to_end();
}

}  // namespace

sprite_manager_2d::sprite_manager_2d() {
    sprite_fade_in.time_set(kCrossFadeSeconds);
    sprite_fade_out.dir_set(-1);
    sprite_fade_out.time_set(kCrossFadeSeconds);
}

sprite_manager_2d::~sprite_manager_2d() = default;

void sprite_manager_2d::declare_sprites(var_bind_callback& binder) {
    if (!binder.enter("sprites")) {
        return;
    }
    // The first missing index ends the loop, so entries behind a gap are not reached: with 1, 2
    // and 4 present, 4 is not read.
    for (int index = 1; declare_sprite(index, binder); ++index) {
        if (binder.get_mode()) {
            break;
        }
    }
    binder.leave();
}

bool sprite_manager_2d::declare_sprite(int index, var_bind_callback& binder) {
    if (!binder.enter_index(index)) {
        return false;
    }
    std::unique_ptr<ent_masked_sprite> fresh;
    // Entries count from 1 and the list from 0, so entry 1 is list_[0]. Reusing a sprite keeps
    // pointers to it good when the declaration runs again.
    ent_masked_sprite* sprite = sprite_get(index - 1);
    if (sprite == nullptr) {
        fresh = std::make_unique<ent_masked_sprite>();
        sprite = fresh.get();
    }
    sprite->declare_properties(binder);
    // A new sprite always goes to the end, whatever its index: with two sprites in the list, entry
    // 3 becomes list_[2], and so would entry 5.
    if (fresh) {
        list_.push_back(std::move(fresh));
    }
    binder.leave();
    return true;
}

void sprite_manager_2d::init() {
    for (const auto& sprite : list_) {
        if (sprite->filename.IsNotEmpty()) {
            // The found path replaces the declared name and has to be in place before the sprite's
            // own init.
            sprite->filename = path_helper::find(sprite->filename);
        }
        sprite->init();
    }
    settle(sprite_fade_in, 1);
    settle(sprite_fade_out, -1);
    previous_ = nullptr;
}

void sprite_manager_2d::select(int index, bool immediate) {
    ent_masked_sprite* chosen = sprite_get(index);
    if (chosen == nullptr) {
        return;
    }
    previous_ = current_;
    current_ = chosen;
    current_index_ = index;
    // Choosing the current sprite again makes previous_ equal to current_, and no fade starts.
    if (!immediate && current_ != previous_) {
        sprite_fade_in.set_target_param(current_);
        sprite_fade_in.start();
        sprite_fade_out.set_target_param(previous_);
        sprite_fade_out.start();
    }
}

// The range check lets select and declare_sprite pass any index and test for null.
ent_masked_sprite* sprite_manager_2d::sprite_get(int index) const {
    return index >= 0 && index < count() ? list_[index].get() : nullptr;
}

// The fades are stepped before the drawing, so the frame shows their new state.
void sprite_manager_2d::draw() {
    sprite_fade_in.tick();
    sprite_fade_out.tick();
    if (current_ != nullptr) {
        current_->draw();
    }
    // previous_ is null after the first selection, although the fade-out was started then too.
    if (!sprite_fade_out.completed && previous_ != nullptr) {
        previous_->draw();
    }
}

// Does not step the fades and leaves out the previous sprite.
void sprite_manager_2d::draw_at(float px, float py) {
    if (current_ != nullptr) {
        current_->draw_at(px, py);
    }
}

void sprite_manager_2d::debug_draw(bool rectangles, bool masks, bool highlighted) {
    constexpr int kHighlighted = 6;
    constexpr int kCurrent = 9;
    constexpr int kOther = 7;
    draw_2d pen;
    pen.prepare();
    std::vector<point> outline;
    std::vector<KS50::TVec2> line;
    auto stroke = [&](int colour) {
        line.clear();
        for (const point& p : outline) {
            line.push_back({p.x, p.y});
        }
        pen.polyline_pal(line, 0, 0, colour);
    };
    for (const auto& sprite : list_) {
        const bool is_current = sprite.get() == current_;
        const int colour = is_current ? (highlighted ? kHighlighted : kCurrent) : kOther;
        if (rectangles) {
            // rect_points appends, so the corners of the sprite before must go first; mask_points
            // empties the list itself.
            outline.clear();
            rect_points(*sprite, outline);
            stroke(colour);
        }
        // Fewer than three points enclose no area.
        if (masks && sprite->poly.size() >= 3) {
            mask_points(*sprite, outline);
            stroke(colour);
        }
    }
}

void sprite_manager_2d::draw_all() {
    for (const auto& sprite : list_) {
        sprite->draw();
    }
}

// Testing current_ matters because current_index_ starts at 0: without it the first sprite's mask
// would be returned before anything was selected.
const std::vector<sprite_manager_2d::point>* sprite_manager_2d::current_mask_get() const {
    ent_masked_sprite* at_index = sprite_get(current_index_);
    return current_ != nullptr && at_index != nullptr ? &at_index->poly : nullptr;
}

void sprite_manager_2d::blend_mode_set(int mode) {
    if (current_ != nullptr) {
        current_->blend_mode_set(mode);
    }
}

void sprite_manager_2d::rect_points(const ent_masked_sprite& sprite, std::vector<point>& out) {
    // Integer halves, as the rectangle is drawn everywhere else.
    const float left = sprite.x - static_cast<float>(sprite.width / 2);
    const float top = sprite.y - static_cast<float>(sprite.height / 2);
    // Adding the full width to the left edge keeps the size exact for odd widths: x 10 and width 5
    // give left 8 and right 13.
    const float right = left + static_cast<float>(sprite.width);
    const float bottom = top + static_cast<float>(sprite.height);
    // The corners go round the rectangle, so joining neighbours follows its sides and not a
    // diagonal.
    for (point corner :
         {point{left, top}, point{right, top}, point{right, bottom}, point{left, bottom}}) {
        sprite.transform_point(corner.x, corner.y, false);
        out.push_back(corner);
    }
}

void sprite_manager_2d::mask_points(const ent_masked_sprite& sprite, std::vector<point>& out) {
    out.clear();
    // Mask points are relative to the sprite's position, which is added before the transform. Each
    // is copied, so the sprite's own mask stays as it was.
    for (point p : sprite.poly) {
        p.x += sprite.x;
        p.y += sprite.y;
        sprite.transform_point(p.x, p.y, false);
        out.push_back(p);
    }
}

void sprite_manager_2d::current_rect_points(std::vector<point>& out) const {
    if (current_ != nullptr) {
        rect_points(*current_, out);
    }
}

// Without a current sprite the list keeps what it held, since the clearing happens in mask_points.
void sprite_manager_2d::current_mask_points(std::vector<point>& out) const {
    if (current_ != nullptr) {
        mask_points(*current_, out);
    }
}

// A null sprite is refused because the loops over the list use its entries untested. Nothing is
// loaded here: init covers only the sprites already in the list when it runs.
void sprite_manager_2d::sprite_add(std::unique_ptr<ent_masked_sprite> sprite) {
    if (sprite != nullptr) {
        list_.push_back(std::move(sprite));
    }
}
