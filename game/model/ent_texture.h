// The 2D entity that shows one picture: a texture loaded by file name, drawn with the entity's
// position, scale, rotation, tint and alpha, optionally mirrored, cropped to a source rectangle
// and blended in one of the renderer's blend modes. Entity kind 7, layout kind "texture".
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/entity.h"

namespace KS50 {
class TTexture;
}

class ent_texture : public ent_2d {
public:
    ent_texture();
    ~ent_texture() override;

    // Loads `filename` when there is one, then applies the packed colour again.
    void init() override;
    // The layout properties of the 2D entity, then the picture's own.
    void declare_layout_properties(var_bind_callback& binder) override;
    // Nothing without a texture.
    void draw_at(float px, float py) override;
    void set_crop(int x1, int y1, int x2, int y2) override;
    // Moves the entity so that the cropped part stays where it was in the whole picture.
    void crop_calib() override;

    // The texture of the file, found in the game folders; the file name field stays as it is.
    // An empty name loads nothing; a name that finds no file ends the run.
    void load_image(const KS50::TString& file_name);
    // Keeps the texture and takes its size (0 x 0 for none).
    void texture_set(std::shared_ptr<KS50::TTexture> picture);
    void blend_mode_set(int mode) { blend_mode = mode; }

    int crop_x1 = 0;
    int crop_y1 = 0;
    int crop_x2 = 0;
    int crop_y2 = 0;
    bool crop = false;
    // The renderer's numbering: 0 normal, 1 opaque, 2 additive, 3 subtractive, 4 multiplying.
    int blend_mode = 0;
    KS50::TString filename;
    std::shared_ptr<KS50::TTexture> texture;
};
