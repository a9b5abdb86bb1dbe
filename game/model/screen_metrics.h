// Sizes derived from the display, set once at start-up (after the display mode is set to the
// game's 1024 x 768) and read by whatever places things relative to the screen.
#pragma once

extern float screen_half_width;
extern float screen_half_height;
extern float screen_quarter_width;
extern float screen_quarter_height;

// Stores width / 2, height / 2, width / 4 and height / 4.
void screen_metrics_set(int width, int height);

// The centre of the display (half its width and height), what screen-centred pictures are
// drawn around.
struct screen_point {
    float x = 0;
    float y = 0;
};
inline screen_point screen_center() {
    return {screen_half_width, screen_half_height};
}
