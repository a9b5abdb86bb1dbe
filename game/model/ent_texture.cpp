/*
 * Loads a picture, sizes the entity to it and draws it with the entity's position, scale, rotation
 * and colour. Binding properties only fills fields, so init has to follow to fetch the texture and
 * apply the colour. New pictures go through texture_set, which keeps the entity's size in step
 * with the texture for crop_calib to use.
 */
#include "game/model/ent_texture.h"

#include <utility>

#include "core/render/texture.h"
#include "game/model/texture_get.h"
#include "game/model/var_bind.h"

using KS50::TString;

ent_texture::ent_texture() : ent_2d(kKindEntTexture, "ent_texture") {}

ent_texture::~ent_texture() = default;

void ent_texture::init() {
    if (filename.IsNotEmpty()) {
        load_image(filename);
    }
    // Drawing reads color_rgba, not the packed value that binding wrote, so the colour has to be
    // applied here.
    color_set(color);
}

void ent_texture::declare_layout_properties(var_bind_callback& binder) {
    ent_2d::declare_layout_properties(binder);
    declare_property(binder, "filename", &filename, kVarString, "Image file.", "");
    declare_property(binder, "scale_x", &scale_x, kVarFloat, "Scale X.", "1");
    declare_property(binder, "scale_y", &scale_y, kVarFloat, "Scale Y.", "1");
    declare_property(binder, "rot", &rotation, kVarFloat, "Rotation in radians.", "0");
    declare_property(binder, "alpha", &alpha, kVarFloat, "Alpha.", "1");
    declare_property(binder, "hflip", &mirror_h, kVarBool, "Horizontal flip.", "false");
    declare_property(binder, "vflip", &mirror_v, kVarBool, "Vertical flip.", "false");
    declare_property(binder, "blend_mode", &blend_mode, kVarInt,
                     "Blend mode. Must be a valid TEffect::EBlendMode number.\n\n0 - Normal\n1 - "
                     "Opaque\n2 - Additive\n3 - Substractive\n4 - Multiplicative",
                     "0");
    declare_property(binder, "crop", &crop, kVarBool, "Crop status.", "false");
    declare_property(binder, "crop_x1", &crop_x1, kVarInt, "Crop x1.", "0");
    declare_property(binder, "crop_y1", &crop_y1, kVarInt, "Crop y1.", "0");
    declare_property(binder, "crop_x2", &crop_x2, kVarInt, "Crop x2.", "0");
    declare_property(binder, "crop_y2", &crop_y2, kVarInt, "Crop y2.", "0");
    declare_color_property(binder, "color", &color, "Color.", "16777215");
}

void ent_texture::load_image(const TString& file_name) {
    // An empty name passes null on, which drops the present picture and makes the size 0 by 0.
    texture_set(file_name.IsEmpty() ? nullptr : texture_get(file_name, 0));
}

void ent_texture::texture_set(std::shared_ptr<KS50::TTexture> picture) {
    // The entity shares ownership, so the picture stays alive while it is held here, whoever else
    // lets go of it.
    texture = std::move(picture);
    if (texture != nullptr) {
        size_set(texture->GetWidth(), texture->GetHeight());
    } else {
        size_set(0, 0);
    }
}

void ent_texture::set_crop(int x1, int y1, int x2, int y2) {
    crop_x1 = x1;
    crop_y1 = y1;
    crop_x2 = x2;
    crop_y2 = y2;
    crop = true;
}

void ent_texture::crop_calib() {
    if (!crop) {
        return;
    }
    // The shift is the distance between the crop's centre and the picture's. For a picture 100
    // wide cropped from 20 to 40 it is (20 + 40 - 100) / 2 = -20, times the scale. It is added to
    // the present position, so a second call would move the entity again.
    pos_set(x + (crop_x1 + crop_x2 - width) / 2.0f * scale_x,
            y + (crop_y1 + crop_y2 - height) / 2.0f * scale_y);
}

void ent_texture::draw_at(float px, float py) {
    if (texture == nullptr) {
        return;
    }
    int flags = 0;
    if (mirror_h) {
        flags |= KS50::kDrawMirrorX;
    }
    if (mirror_v) {
        flags |= KS50::kDrawMirrorY;
    }
    // This flag and the source rectangle filled in below go together; both depend on crop.
    if (crop) {
        flags |= KS50::kDrawSourceRect;
    }
    KS50::TDrawParams params(KS50::TVec2(px, py), alpha, 1.0f, flags);
    if (scale_x != 1 || scale_y != 1) {
        params.transform.Scale(scale_x, scale_y);
    }
    if (rotation != 0) {
        params.transform.Rotate(rotation);
    }
    // The tint carries the colour, while the entity's alpha already went in through the
    // constructor.
    params.tint = KS50::TVec4(color_rgba.r, color_rgba.g, color_rgba.b, color_rgba.a);
    params.blendMode = blend_mode;
    if (crop) {
        params.sourceRect = KS50::TRect(crop_x1, crop_y1, crop_x2, crop_y2);
    }
    texture->Draw(params);
}
