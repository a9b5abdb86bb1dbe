// The travel map's picture: a grid of tile pictures assembled into one content plane and seen
// through the zoomable frame. Each frame draws only the part of each tile that the view shows.
// Scene objects can be linked to map points: each drawn frame places them on the screen where
// their point shows and scales them with the map, and keeps them from taking the pointer
// outside the frame, where they are clipped out of sight; when the map goes they get their
// points back at scale 1 and the pointer everywhere.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/ent_group.h"
#include "game/model/ent_texture.h"
#include "game/model/ent_zoom_base.h"

class ent_map : public ent_zoom_base {
public:
    struct tile {
        float centre_x = 0;
        float centre_y = 0;
        std::unique_ptr<ent_texture> texture;
    };
    struct link_record {
        float x = 0;
        float y = 0;
        // Not owned.
        ent_2d* object = nullptr;
    };

    // Rows and columns of tiles a scene entry or a saved game may ask for: each tile is a
    // picture looked up and kept while the map stands.
    static constexpr int kMaxTilesPerSide = 64;

    ent_map() = default;
    ~ent_map() override;

    // Reads "<base>_<rr><cc>.jpg" row by row; a file not found shows the last found tile's
    // picture (nothing before the first one). The content becomes the assembled picture and
    // the view shows it whole. Counts beyond the tiles' bounds are held to them.
    void load_tiles(const KS50::TString& base, int columns, int rows);
    // Links the object to the map point; `link_here` to the point at the object's position.
    void link(ent_2d* object, float wx, float wy);
    void link_here(ent_2d* object);
    // Lets go of the object without touching it: it is about to be deleted.
    void unlink(const ent_2d* object);
    // Moves and scales the linked objects to where their points show.
    void links_place();
    // The visible part of every tile, cropped, placed and scaled.
    void draw() override;

    const std::vector<tile>& tiles() const { return tiles_; }
    const std::vector<link_record>& links() const { return links_; }

private:
    // The linked object takes the pointer inside the frame only.
    void pointer_confine_to_frame(ent_2d& linked) const;

    // The tile pictures join it; it does not own them.
    ent_group tile_group_;
    std::vector<tile> tiles_;
    std::vector<link_record> links_;
};
