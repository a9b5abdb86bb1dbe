// The mathematical, bit and colour helpers of the game, and their registration as Lua globals
// of the game's main script (done once at start-up).
#pragma once

#include <functional>

#include "core/math/matrix.h"
#include "core/render/rect.h"
#include "core/text/string.h"

namespace KS50 {
class TScript;
}

// Registers math_mod ... bitwise_complement, the start-up `script_execute` and `play_video`
// as globals of the script.
void register_math_functions(KS50::TScript& script);

// The game windows' video player, behind the global `play_video`; until one is installed a
// request is logged on the channel "video" and nothing plays.
void play_video(KS50::TString movie);
void play_video_player_set(std::function<void(const KS50::TString&)> player);

// a modulo b made non-negative; 0 for a divisor of 0 and for INT_MIN % -1, which have no
// answer in 32 bits.
int math_mod(int a, int b);
// The angle of the vector (x, y) in radians: above -pi / 2, at most 3 pi / 2.
float arctg(float x, float y);
float math_pow(float x, float y);
float rad_to_deg(float x);
KS50::TMat3 rotation_matrix(float angle);
KS50::TRect rect_make(int left, int top, int right, int bottom);

float float_abs(float x);
float float_mod(float x, float y);
// The fractional part of x; its integral part goes to `integral`. Both keep x's sign.
float split_float(float x, float* integral);

// A channel of a packed 0xRRGGBB colour as a fraction of 256 (a full channel is 0.99609375).
float color_red(int color);
float color_green(int color);
float color_blue(int color);
