// make_demo_sounds: writes the demo game's sounds, made from nothing but arithmetic, as Ogg
// Vorbis files (libvorbisenc):
//
//   make_demo_sounds [FOLDER]   writes FOLDER/click.ogg, FOLDER/hum_loop.ogg, the board's and
//                               buttons' sounds in FOLDER/general/ and the material sounds in
//                               FOLDER/mats/, the menu song FOLDER/music/menu.ogg (FOLDER
//                               defaults to assets/sounds)
//   make_demo_sounds --help
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vorbis_writer.h"

namespace {

const char kUsage[] =
    "Usage: make_demo_sounds [FOLDER]\n"
    "\n"
    "Writes the demo game's sounds into FOLDER (default: assets/sounds), creating it when\n"
    "missing:\n"
    "  click.ogg     a 60 ms click, mono 44,100 Hz, for short in-memory plays\n"
    "  hum_loop.ogg  a 2 s soft chord, stereo 44,100 Hz, whose end meets its start so that\n"
    "                it loops without a seam\n"
    "  general/*.ogg the game board's default sounds (def_click, def_reject, sting ...), the\n"
    "                buttons' press and hover sounds and the debug click: short chimes, mono\n"
    "  mats/*.ogg    the materials' sounds of scenes/mats.lua\n"
    "  music/menu.ogg the main menu's song, 8 s, mono\n"
    "The output is the same on every run.\n"
    "\n"
    "  --help  show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

constexpr int kRate = 44100;

// A small generator of our own, so the click sounds the same on every machine.
class TNoise {
public:
    double Next() {
        state_ = state_ * 1103515245u + 12345u;
        return double((state_ >> 16) & 0x7FFF) / 16383.5 - 1.0;
    }

private:
    uint32_t state_ = 20240611u;
};

std::vector<int16_t> Click() {
    const int frames = kRate * 60 / 1000;
    std::vector<int16_t> samples(size_t(frames), 0);
    TNoise noise;
    double low = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        // Noise through a gentle low-pass, over a 2 kHz ping, dying away in a few ms.
        low += 0.35 * (noise.Next() - low);
        const double ping = std::sin(2.0 * M_PI * 2000.0 * t);
        const double envelope = std::exp(-t * 90.0) * std::min(1.0, i / 20.0);
        samples[size_t(i)] = int16_t(std::lround(26000.0 * envelope * (0.6 * low + 0.4 * ping)));
    }
    return samples;
}

std::vector<int16_t> HumLoop() {
    // Every partial completes a whole number of cycles in 2 s, so the loop has no seam.
    const int frames = kRate * 2;
    const double partials[][3] = {
        // hertz, left level, right level
        {110.0, 0.30, 0.22},
        {165.0, 0.16, 0.22},
        {220.0, 0.10, 0.08},
        {277.5, 0.05, 0.07},
    };
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        // A slow swell at 1 Hz (two whole cycles per loop).
        const double swell = 0.8 + 0.2 * std::sin(2.0 * M_PI * 1.0 * t);
        double left = 0.0;
        double right = 0.0;
        for (const auto& p : partials) {
            const double wave = std::sin(2.0 * M_PI * p[0] * t);
            left += p[1] * wave;
            right += p[2] * wave;
        }
        samples.push_back(int16_t(std::lround(32767.0 * 0.5 * swell * left)));
        samples.push_back(int16_t(std::lround(32767.0 * 0.5 * swell * right)));
    }
    return samples;
}

// A short chime: a tone and its octave, dying away over the given time.
std::vector<int16_t> Chime(double hertz, int milliseconds) {
    const int frames = kRate * milliseconds / 1000;
    std::vector<int16_t> samples(size_t(frames), 0);
    const double decay = 5000.0 / milliseconds;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double envelope = std::exp(-t * decay) * std::min(1.0, i / 40.0);
        const double wave =
            0.7 * std::sin(2.0 * M_PI * hertz * t) + 0.3 * std::sin(2.0 * M_PI * 2.0 * hertz * t);
        samples[size_t(i)] = int16_t(std::lround(20000.0 * envelope * wave));
    }
    return samples;
}

// The main menu's song: a slow arpeggio of soft chimes over the hum's chord, 8 s, mono.
std::vector<int16_t> MenuTune() {
    const double notes[] = {220.0, 277.2, 329.6, 440.0, 329.6, 277.2, 246.9, 293.7};
    const int step = kRate;  // one note a second
    std::vector<int16_t> samples(size_t(step) * std::size(notes), 0);
    for (size_t n = 0; n < std::size(notes); ++n) {
        for (int i = 0; i < step; ++i) {
            const double t = double(i) / kRate;
            const double envelope = std::exp(-t * 3.0) * std::min(1.0, i / 200.0);
            const double wave = 0.6 * std::sin(2.0 * M_PI * notes[n] * t) +
                                0.25 * std::sin(2.0 * M_PI * 2.0 * notes[n] * t) +
                                0.15 * std::sin(2.0 * M_PI * 110.0 * (t + double(n)));
            samples[n * size_t(step) + size_t(i)] = int16_t(std::lround(14000.0 * envelope * wave));
        }
    }
    return samples;
}

struct ChimeFile {
    const char* name;
    double hertz;
    int milliseconds;
};

// The board's default sound slots, the buttons' sounds and the debug click, each its own pitch
// so that a listener can tell them apart.
const ChimeFile kGeneralSounds[] = {
    {"def_requester", 523.3, 250},
    {"def_getting", 587.3, 200},
    {"def_getting_arrive", 659.3, 250},
    {"def_story", 392.0, 400},
    {"def_click", 880.0, 80},
    {"def_reject", 196.0, 300},
    {"def_use", 698.5, 150},
    {"def_item_pick", 784.0, 200},
    {"def_note", 1046.5, 200},
    {"def_gem", 1318.5, 300},
    {"convers_bubble", 740.0, 120},
    {"convers_hover", 1174.7, 60},
    {"sting", 311.1, 600},
    {"mini_good", 987.8, 250},
    {"mini_bad", 233.1, 250},
    {"lillith", 440.0, 800},
    {"button_click", 1000.0, 70},
    {"button_hover", 1500.0, 40},
    {"debug_click", 2000.0, 40},
};

const ChimeFile kMaterialSounds[] = {
    {"wood", 180.0, 150},
};

bool WriteFile(const std::string& path, const std::string& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "make_demo_sounds: the encoder refused %s\n", path.c_str());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_demo_sounds: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "make_demo_sounds: writing %s failed\n", path.c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : "assets/sounds";
    mkdir(folder.c_str(), 0755);  // an existing folder is fine; a failure shows at the write
    const bool click = WriteFile(folder + "/click.ogg", vorbis_writer::Encode(Click(), 1, kRate));
    const bool hum =
        WriteFile(folder + "/hum_loop.ogg", vorbis_writer::Encode(HumLoop(), 2, kRate, 0.3f));
    bool chimes = true;
    const struct {
        const char* folder;
        const ChimeFile* first;
        const ChimeFile* last;
    } groups[] = {
        {"/general", std::begin(kGeneralSounds), std::end(kGeneralSounds)},
        {"/mats", std::begin(kMaterialSounds), std::end(kMaterialSounds)},
    };
    for (const auto& group : groups) {
        const std::string sub = folder + group.folder;
        mkdir(sub.c_str(), 0755);
        for (const ChimeFile* sound = group.first; sound != group.last; ++sound) {
            chimes = WriteFile(sub + "/" + sound->name + ".ogg",
                               vorbis_writer::Encode(Chime(sound->hertz, sound->milliseconds), 1,
                                                     kRate)) &&
                     chimes;
        }
    }
    const std::string music = folder + "/music";
    mkdir(music.c_str(), 0755);
    const bool menu = WriteFile(music + "/menu.ogg", vorbis_writer::Encode(MenuTune(), 1, kRate));
    return click && hum && chimes && menu ? 0 : 1;
}
