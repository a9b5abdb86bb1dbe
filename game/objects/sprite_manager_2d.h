// The sprite list of the 2-D board: the pictures of a sprite object as masked sprites, one of
// them current. Selecting another sprite cross-fades in 0.2 s: the new one fades in while the
// old one, drawn over it, fades out.
#pragma once

#include <memory>
#include <vector>

#include "game/model/ent_masked_sprite.h"
#include "game/model/fx_kinds.h"
#include "game/objects/object.h"

class sprite_manager_2d : public sprite_manager {
public:
    using point = ent_masked_sprite::point;

    // How long a cross-fade between two sprites lasts.
    static constexpr float kCrossFadeSeconds = 0.2f;

    sprite_manager_2d();
    ~sprite_manager_2d() override;
    sprite_manager_2d(const sprite_manager_2d&) = delete;
    sprite_manager_2d& operator=(const sprite_manager_2d&) = delete;

    // The entries of "sprites", 1, 2, ... until one is missing; with the binder's force flag
    // only the first.
    void declare_sprites(var_bind_callback& binder) override;
    // Entry i reuses the i-th sprite when there is one, else appends a new one.
    bool declare_sprite(int index, var_bind_callback& binder) override;
    // Finds each sprite's file through the folder prefixes and loads it; no fade is running
    // afterwards.
    void init() override;
    // An index without a sprite changes nothing.
    void select(int index, bool immediate) override;
    int count() const override { return static_cast<int>(list_.size()); }
    ent_masked_sprite* sprite_get(int index) const override;
    // Steps the two fades, draws the current sprite and, while the old one fades out, the old
    // one over it.
    void draw() override;
    void draw_at(float px, float py) override;
    void debug_draw(bool rectangles, bool masks, bool highlighted) override;
    void draw_all() override;
    const std::vector<point>* current_mask_get() const override;
    void blend_mode_set(int mode) override;
    int& current_index() override { return current_index_; }
    ent_masked_sprite* current_get() const override { return current_; }

    // Appends the four corners of the current sprite's rectangle, mapped to the screen.
    void current_rect_points(std::vector<point>& out) const;
    // Replaces the list with the current sprite's mask points, mapped to the screen.
    void current_mask_points(std::vector<point>& out) const;
    // The same two outlines of any sprite of the list.
    static void rect_points(const ent_masked_sprite& sprite, std::vector<point>& out);
    static void mask_points(const ent_masked_sprite& sprite, std::vector<point>& out);
    // Appends a sprite made in code; the list owns it.
    void sprite_add(std::unique_ptr<ent_masked_sprite> sprite);
    ent_masked_sprite* previous_get() const { return previous_; }

    // The scene record of the owning object.
    const void* scene = nullptr;
    fx_alpha sprite_fade_out;
    fx_alpha sprite_fade_in;

private:
    ent_masked_sprite* current_ = nullptr;
    int current_index_ = 0;
    std::vector<std::unique_ptr<ent_masked_sprite>> list_;
    ent_masked_sprite* previous_ = nullptr;
};
