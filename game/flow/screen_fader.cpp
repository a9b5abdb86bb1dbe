/*
 * Fades a curtain picture by elapsed frame time and draws it. show and hide only set flags and
 * restart the clock; update, called once a frame, moves the alpha, ends the fade and draws. With
 * fading_enabled off, its initial value, there is no ramp in either direction. load_textures must
 * run before there is anything to draw.
 */
#include "game/flow/screen_fader.h"

#include "core/files/file_index.h"
#include "game/model/ent_texture.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"

namespace {

struct curtain_picture {
    const char* file;
    float scale_x;
    float scale_y;
};
// The order gives the indices of select_texture; the empty entity that load_textures appends
// follows them, at 2.
constexpr curtain_picture kPictures[] = {
    {"misc/story/story_hole.png", 2.5f, 2.5f},
    {"misc/story/story_plain.png", 2.0f, 2.0f},
};
constexpr int kDefaultTexture = 1;

bool InUnitRange(float value) {
    return value >= 0 && value <= 1;
}

}  // namespace

screen_fader::~screen_fader() {
    release_textures();
}

void screen_fader::set_time(float seconds) {
    fade_time = seconds >= 0 ? seconds : kDefaultFadeTime;
}

void screen_fader::set_max_alpha(float alpha) {
    pending_max_alpha = InUnitRange(alpha) ? alpha : kDefaultMaxAlpha;
}

void screen_fader::show(float px, float py) {
    x = px;
    y = py;
    visible = true;
    // A value of -1 means that no change is waiting, so a show without a new set_max_alpha keeps
    // the last maximum.
    if (InUnitRange(pending_max_alpha)) {
        max_alpha = pending_max_alpha;
        pending_max_alpha = -1;
    }
    if (fading_enabled) {
        fading_in = true;
        fading_out = false;
        elapsed = 0;
    }
}

void screen_fader::hide() {
    // The curtain stays visible until update has finished the fade, which start_state waits for.
    if (fading_enabled) {
        fading_out = true;
        fading_in = false;
        elapsed = 0;
    } else {
        visible = false;
    }
}

void screen_fader::select_texture(int index) {
    if (index >= 0 && static_cast<size_t>(index) < textures.size()) {
        current = textures[static_cast<size_t>(index)].get();
    }
}

void screen_fader::load_textures() {
    release_textures();
    for (const curtain_picture& picture : kPictures) {
        auto texture = std::make_unique<ent_texture>();
        // A missing picture would end the run; the curtain then only darkens nothing.
        if (KS50::FileExists(picture.file)) {
            texture->load_image(picture.file);
        }
        texture->scale_xy_set(picture.scale_x, picture.scale_y);
        textures.push_back(std::move(texture));
    }
    textures.push_back(std::make_unique<ent_2d>());
    select_texture(kDefaultTexture);
}

void screen_fader::release_textures() {
    // current points into textures, so it is dropped before its object is destroyed.
    current = nullptr;
    textures.clear();
}

void screen_fader::update(float, float) {
    elapsed += game_frame_time();
    if (!visible) {
        drawn_alpha = 0;
        return;
    }
    float alpha = max_alpha;
    if (fading_in && fading_enabled) {
        // A fade_time of 0 passes this test at once, which keeps the division below from dividing
        // by 0.
        if (elapsed >= fade_time) {
            fading_in = fading_out = false;
            elapsed = 0;
        } else {
            alpha = elapsed / fade_time * max_alpha;
        }
    } else if (fading_out && fading_enabled) {
        if (elapsed >= fade_time) {
            fading_in = fading_out = visible = false;
            elapsed = 0;
            alpha = 0;
        } else {
            // With fade_time 0.5 and max_alpha 0.9, an elapsed time of 0.25 gives 0.9 - 0.45 =
            // 0.45.
            alpha = max_alpha - elapsed / fade_time * max_alpha;
        }
    }
    drawn_alpha = alpha;
    if (current != nullptr) {
        current->alpha_set(alpha);
        current->pos_set(x, y);
        current->color_set(tint);
        current->draw();
    }
}
