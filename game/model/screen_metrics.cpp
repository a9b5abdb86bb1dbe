/*
 * Derives half and quarter display sizes; dividing by 2.0 and 4.0 keeps fractions, so a width of
 * 1025 has a half of 512.5.
 */
#include "game/model/screen_metrics.h"

float screen_half_width = 0;
float screen_half_height = 0;
float screen_quarter_width = 0;
float screen_quarter_height = 0;

void screen_metrics_set(int width, int height) {
    screen_half_width = static_cast<float>(width / 2.0);
    screen_half_height = static_cast<float>(height / 2.0);
    screen_quarter_width = static_cast<float>(width / 4.0);
    screen_quarter_height = static_cast<float>(height / 4.0);
}
