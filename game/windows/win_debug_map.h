// The developer's overview map of the game's scenes (window type "win_debug_map"). Its script
// gives the picture and any buttons; once the children exist the window reads the scene
// rectangles of "windows/debug_map/scenes_dot.map". Unlike the other game windows it takes no
// left press: the press goes on to the windows behind it, and the game's pointer record is
// left alone.
#pragma once

#include <vector>

#include "game/model/debug_map_file.h"
#include "game/windows/win_base_fx.h"

class win_debug_map : public win_class<win_debug_map, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_debug_map";
    static constexpr const char* kClassName = "win_debug_map";
    static constexpr const char* kMapFile = "windows/debug_map/scenes_dot.map";

    // Reads the map file.
    void after_post_children_init() override;
    // Not taken, so the window system offers the press to the window beneath.
    bool OnMouseDown(const KS50::TPoint& point) override;

    // The scenes of the map file as last read.
    const std::vector<debug_map_rect>& scene_rects() const { return scene_rects_; }

private:
    std::vector<debug_map_rect> scene_rects_;
};
