// The loading bar: the persistence manager's progress display while a load runs. It darkens
// the screen, shows the bar's holder and the bar cropped to the progress, and a caption above.
// It draws from inside the manager's step (the board's update), so it opens its own 2-D section
// when none is open.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"

class loader : public pers_progress {
public:
    static constexpr const char* kHolderImage = "misc/bar/progress_holder.jpg";
    static constexpr const char* kBarImage = "misc/bar/progress_bar.jpg";
    static constexpr const char* kDarkenerImage = "misc/bar/darkener.png";
    static constexpr const char* kCaptionFont = "fonts/gill_sans_std.mvec";
    // Where the bar's centre sits when full, and the caption's height.
    static constexpr float kBarX = 512;
    static constexpr float kBarY = 500;
    static constexpr float kCaptionY = 420;

    // Draws the bar at the fraction (0 to 1) when visible and the renderer is drawing.
    void set_progress(float fraction) override;
    // The caption becomes the string-table text of the label.
    void set_text(const KS50::TString& label) override;
    void set_visible(bool on) override { visible = on; }

    // The pictures (those whose file is found) and the caption's font.
    void load();
    // Crops and places the bar for the fraction without drawing.
    void layout(float fraction);

    ent_texture holder;
    ent_texture bar;
    ent_texture darkener;
    ent_text caption;
    float progress = 0;
    KS50::TString text;
    bool visible = false;
    // Bars drawn so far.
    int draws = 0;
};
