// make_demo_videos: writes the demo game's movies (Ogg Theora, 320 x 180, made with libtheora's
// encoder from nothing but arithmetic):
//
//   make_demo_videos [FOLDER]   writes the movies under FOLDER (default: assets)
//   make_demo_videos --help
//
// videos/menu_back_1.ogv and menu_back_2.ogv play in turn behind the main menu;
// videos/video_front.ogv is the one-second introduction the menu's buttons wait for;
// videos/cutscene.ogv is the cut-scene `play_video("cutscene")` shows with its timeline
// videos/cutscene.lua. The output is the same on every run.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/core/window/theora_clips.h"

namespace {

const char kUsage[] =
    "Usage: make_demo_videos [FOLDER]\n"
    "\n"
    "Writes the demo game's movies under FOLDER (default: assets): the main menu's two\n"
    "background clips, its one-second introduction and the demo cut-scene, each 320 x 180.\n"
    "\n"
    "  --help  show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

using KS50::test::TClipOptions;
using KS50::test::TYuv;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFps = 15;

// Full-range RGB to the video range of the Theora encoder (BT.601).
TYuv FromRgb(double r, double g, double b) {
    const double y = 16 + (65.481 * r + 128.553 * g + 24.966 * b);
    const double cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b);
    const double cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b);
    auto byte = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return {byte(y), byte(cb), byte(cr)};
}

struct Movie {
    const char* file;
    int seconds;
    // The colour at (x, y) at time t (seconds), as red, green and blue from 0 to 1.
    TYuv (*colour)(double t, int x, int y);
};

// Slow diagonal bands of dusk blue.
TYuv BackOne(double t, int x, int y) {
    const double wave = 0.5 + 0.5 * std::sin((x + y) * 0.03 - t * 1.5);
    return FromRgb(0.10 + 0.10 * wave, 0.12 + 0.12 * wave, 0.30 + 0.25 * wave);
}

// Slow vertical waves of dusk violet.
TYuv BackTwo(double t, int x, int y) {
    const double wave = 0.5 + 0.5 * std::sin(x * 0.04 + std::sin(y * 0.05 + t) - t * 2.0);
    return FromRgb(0.25 + 0.20 * wave, 0.10 + 0.08 * wave, 0.30 + 0.20 * wave);
}

// From black to a warm light opening from the middle.
TYuv Front(double t, int x, int y) {
    const double dx = (x - kWidth / 2.0) / kWidth;
    const double dy = (y - kHeight / 2.0) / kHeight;
    const double light = std::max(0.0, t - std::sqrt(dx * dx + dy * dy));
    return FromRgb(light, 0.85 * light, 0.6 * light);
}

// A sunrise: the horizon brightens from the bottom up.
TYuv Cutscene(double t, int /*x*/, int y) {
    const double glow = std::max(0.0, std::min(1.0, t / 2.0 - (y / double(kHeight)) * 0.5 + 0.3));
    return FromRgb(0.9 * glow, 0.5 * glow, 0.2 + 0.3 * glow);
}

const Movie kMovies[] = {
    {"videos/menu_back_1.ogv", 3, &BackOne},
    {"videos/menu_back_2.ogv", 3, &BackTwo},
    {"videos/video_front.ogv", 1, &Front},
    {"videos/cutscene.ogv", 2, &Cutscene},
};

bool Write(const std::filesystem::path& folder, const Movie& movie) {
    TClipOptions clip;
    clip.width = kWidth;
    clip.height = kHeight;
    clip.frames = movie.seconds * kFps;
    clip.fpsNumerator = kFps;
    clip.keyframeInterval = kFps;
    clip.colour = [&movie](int frame, int x, int y) {
        return movie.colour(frame / double(kFps), x, y);
    };
    const std::string bytes = KS50::test::MakeTheoraClip(clip);
    const std::filesystem::path path = folder / movie.file;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (bytes.empty() || !out) {
        std::fprintf(stderr, "make_demo_videos: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && std::strcmp(argv[1], "--help") != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : "assets";
    bool ok = true;
    for (const Movie& movie : kMovies) {
        ok = Write(folder, movie) && ok;
    }
    return ok ? 0 : 1;
}
