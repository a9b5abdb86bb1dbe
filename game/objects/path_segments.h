// The straight pieces that the trail and the lightning lay their stretched step pictures
// along.
#pragma once

// One straight piece of a path: where it starts, its vector, its length and how thick the
// step picture is drawn across it.
struct path_segment {
    float x = 0;
    float y = 0;
    float dx = 0;
    float dy = 0;
    float length = 0;
    float scale = 1;
};

// The turn of a step picture laid along (dx, dy): atan(dy / dx), so a picture never turns
// upside down; a piece without length lies flat.
float segment_angle(float dx, float dy);
