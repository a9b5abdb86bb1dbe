// The size of the game's display, for placing things on it.
#pragma once

// The display mode's width and height; 1024 x 768 (the game's own size) when there is no
// platform yet or it reports no size.
void display_size(int& width, int& height);
