/*
 * Supplies number, angle and colour helpers to C++ and publishes part of them as script globals.
 * register_math_functions binds typed functions through closures, while script_execute is a raw
 * Lua function that reads its own argument from the stack. play_video looks up one process-wide
 * player slot at each request, so the player may be installed before or after registration.
 */
#include "game/model/math_functions.h"

#include <lua.hpp>

#include <climits>
#include <cmath>

#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalvesPi = 4.712389f;
constexpr float kPi = 3.1415927f;
// Slightly below the exact factor, so conversions fall a little short: pi comes out as about
// 179.9976 degrees.
constexpr float kDegreesPerRadian = 57.295f;

// The start-up form runs the file as named; the board's command replaces it with one that
// searches the game folders.
int StartupScriptExecute(lua_State* state) {
    const TString file = KS50::lua_get_tstring(state, 1);
    if (KS50::TScript* script = KS50::TScript::FromState(state)) {
        script->DoFile(file);
    }
    return 0;
}

// A function-local static is built on first use, so the slot exists even if a static initialiser
// elsewhere asks for it.
std::function<void(const TString&)>& VideoPlayer() {
    static std::function<void(const TString&)> player;
    return player;
}

template <typename F>
void Register(lua_State* state, const char* name, F function) {
    KS50::PushFunctionClosure(state, function);
    KS50::SetGlobalRaw(state, name);
}

}  // namespace

// The float functions narrow their arguments, so whole numbers above 2^24 can change: 16777217
// reaches math_floor as 16777216. The unary plus turns each captureless lambda into a plain
// function pointer, like &math_mod.
void register_math_functions(KS50::TScript& script) {
    lua_State* state = script.GetState();
    Register(state, "math_mod", &math_mod);
    // Single precision in and out, as the game's scripts have always computed them.
    Register(
        state, "math_abs", +[](float x) -> float { return std::fabs(x); });
    Register(
        state, "math_floor", +[](float x) -> float { return std::floor(x); });
    Register(
        state, "math_ceil", +[](float x) -> float { return std::ceil(x); });
    Register(
        state, "math_sqrt", +[](float x) -> float { return std::sqrt(x); });
    Register(state, "math_pow", &math_pow);
    Register(
        state, "math_sin", +[](float x) -> float { return std::sin(x); });
    Register(
        state, "math_cos", +[](float x) -> float { return std::cos(x); });
    Register(
        state, "math_atan", +[](float x) -> float { return std::atan(x); });
    Register(state, "math_arctg", &arctg);
    Register(
        state, "bitwise_or", +[](int a, int b) -> int { return a | b; });
    Register(
        state, "bitwise_and", +[](int a, int b) -> int { return a & b; });
    Register(
        state, "bitwise_xor", +[](int a, int b) -> int { return a ^ b; });
    Register(
        state, "bitwise_complement", +[](int a) -> int { return ~a; });
    KS50::LuaPushFunction(state, &StartupScriptExecute);
    KS50::SetGlobalRaw(state, "script_execute");
    Register(state, "play_video", &play_video);
}

void play_video(TString movie) {
    if (VideoPlayer()) {
        VideoPlayer()(movie);
    } else {
        game_log("video", "No video player: %s", movie.CStr());
    }
}

void play_video_player_set(std::function<void(const TString&)> player) {
    VideoPlayer() = std::move(player);
}

int math_mod(int a, int b) {
    if (b == 0) {
        return 0;
    }
    // The result is made non-negative by adding the divisor's size: adding a negative divisor
    // itself would push it further down, past INT_MIN for the largest ones. Wide arithmetic
    // keeps INT_MIN % -1 and the size of INT_MIN defined; the result lies in [0, |b|).
    const long long divisor = b < 0 ? -static_cast<long long>(b) : b;
    // A C++ remainder takes the dividend's sign, hence the correction below: -7 by 3 leaves -1 and
    // becomes 2, and -7 by -3 gives 2 as well.
    const long long r = static_cast<long long>(a) % divisor;
    return static_cast<int>(r < 0 ? r + divisor : r);
}

float arctg(float x, float y) {
    // y / x has no use here, so the sign of y alone decides; the zero vector also lands on 3 pi /
    // 2.
    if (x == 0) {
        return y > 0 ? kHalfPi : kThreeHalvesPi;
    }
    const float angle = std::atan(y / x);
    // atan covers only the right half-plane, so the left one gets half a turn more: (-1, 1) gives
    // -pi / 4, then 3 pi / 4.
    return x > 0 ? angle : angle + kPi;
}

float math_pow(float x, float y) {
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

float rad_to_deg(float x) {
    return x * kDegreesPerRadian;
}

KS50::TMat3 rotation_matrix(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return KS50::TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

KS50::TRect rect_make(int left, int top, int right, int bottom) {
    return KS50::TRect(left, top, right, bottom);
}

float float_abs(float x) {
    return std::fabs(x);
}

// Unlike math_mod, the result keeps the sign of x: -7 by 3 gives -1. A zero y gives NaN.
float float_mod(float x, float y) {
    return static_cast<float>(std::fmod(static_cast<double>(x), static_cast<double>(y)));
}

float split_float(float x, float* integral) {
    double whole = 0;
    // For example, -2.75 splits into -2 and -0.75.
    const double fraction = std::modf(static_cast<double>(x), &whole);
    if (integral != nullptr) {
        *integral = static_cast<float>(whole);
    }
    return static_cast<float>(fraction);
}

// The mask drops all bits above the channel, sign bits included. For 0xFF8000 red is 255 / 256,
// green 128 / 256 = 0.5 and blue 0.
float color_red(int color) {
    return ((color >> 16) & 0xff) / 256.0f;
}

float color_green(int color) {
    return ((color >> 8) & 0xff) / 256.0f;
}

float color_blue(int color) {
    return (color & 0xff) / 256.0f;
}
