// make_demo_sounds: writes the demo game's sounds, made from nothing but arithmetic, as Ogg
// Vorbis files (libvorbisenc):
//
//   make_demo_sounds [FOLDER]   writes FOLDER/click.ogg, FOLDER/hum_loop.ogg, the board's and
//                               buttons' sounds in FOLDER/general/ and the material sounds in
//                               FOLDER/mats/, the music (the menu song among it) in
//                               FOLDER/music/, the ambient sounds in FOLDER/ambient/ and
//                               the observatory's trail hum in FOLDER/observatory/
//                               (FOLDER defaults to assets/sounds)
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
    "  ui/*.ogg      the dialogs' sounds (the options' slider feedback)\n"
    "  stories/library/*.ogg  the library's spoken story pages\n"
    "  music/*.ogg   2 s songs and a cue; music/musicish/*.ogg the levels' patch loops\n"
    "  music/menu.ogg the main menu's song, 8 s, mono\n"
    "  ambient/*/    each place's loop.ogg and a folder of three one-shots\n"
    "  observatory/trail.ogg  the observatory trail's 2 s hum, a seamless loop\n"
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
    // The hint and skip buttons: a skip armed, a charge come full.
    {"button_skip_set", 659.3, 120},
    {"cooldown_complete", 1568.0, 180},
};

const ChimeFile kMaterialSounds[] = {
    {"wood", 180.0, 150},
};

// The dialogs' sounds: the options' effects slider plays this at the new level when let go.
const ChimeFile kInterfaceSounds[] = {
    {"sound_slider_feedback", 660.0, 180},
};

// The library's spoken story pages (sounds/stories/<scene>/<object>.ogg): a low, long tone
// stands in for a voice.
const ChimeFile kLibraryVoices[] = {
    {"letter", 220.0, 1500},
};

// The diary button (sounds/diary/): the pointer over it, its click, its attention effect and
// the beep of a waiting message.
const ChimeFile kDiarySounds[] = {
    {"diary_hover", 1318.5, 50},
    {"diary_click", 784.0, 90},
    {"diary_effect", 523.3, 700},
    {"diary_beep", 1760.0, 120},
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

// --- Music and ambience ---------------------------------------------------------------------
// The music programs' songs and cue (sounds/music/), a patch loop per level
// (sounds/music/musicish/) and two ambient places, each a loop and a folder of three one-shots
// (sounds/ambient/<place>/).

// A short tune: one note after another, each with a soft attack and release.
std::vector<int16_t> Tune(const std::vector<double>& notes, int note_ms, double level) {
    const int per_note = kRate * note_ms / 1000;
    std::vector<int16_t> samples;
    samples.reserve(notes.size() * size_t(per_note));
    for (double hertz : notes) {
        for (int i = 0; i < per_note; ++i) {
            const double t = double(i) / kRate;
            const double edge = std::min({1.0, i / 400.0, (per_note - i) / 400.0});
            const double wave = 0.8 * std::sin(2.0 * M_PI * hertz * t) +
                                0.2 * std::sin(2.0 * M_PI * 3.0 * hertz * t);
            samples.push_back(int16_t(std::lround(32767.0 * level * edge * wave)));
        }
    }
    return samples;
}

// A loop of whole-cycle partials (so its end meets its start) under a slow swell.
std::vector<int16_t> Bed(const std::vector<double>& partials, double swell_hz, double level) {
    const int frames = kRate * 2;
    std::vector<int16_t> samples(size_t(frames), 0);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        double wave = 0.0;
        for (double hertz : partials) {
            wave += std::sin(2.0 * M_PI * hertz * t) / double(partials.size());
        }
        const double swell = 0.75 + 0.25 * std::sin(2.0 * M_PI * swell_hz * t);
        samples[size_t(i)] = int16_t(std::lround(32767.0 * level * swell * wave));
    }
    return samples;
}

// A tune (notes of `step` milliseconds) or a bed (partials under a swell of `step` hertz).
struct MusicFile {
    const char* name;
    bool bed;
    std::vector<double> hertz;
    double step;
    double level;
};

const MusicFile kMusicSounds[] = {
    {"music/calm.ogg", false, {262, 330, 392, 330, 294, 349, 440, 349}, 250, 0.25},
    {"music/deep.ogg", false, {131, 156, 196, 156, 147, 175, 220, 175}, 250, 0.25},
    {"music/cue.ogg", false, {523, 659, 784, 1047}, 150, 0.3},
    {"music/musicish/house.ogg", true, {110, 165, 220}, 0.5, 0.2},
    {"music/musicish/cellar.ogg", true, {55, 82.5, 110}, 1.0, 0.25},
    {"music/musicish/parlour.ogg", true, {98, 147, 196}, 0.75, 0.2},
    {"music/musicish/library.ogg", true, {73.4, 110, 146.8}, 1.0, 0.2},
    // The puzzles level's patch loop (the items demo).
    {"music/musicish/puzzles.ogg", true, {82.4, 123.5, 164.8}, 0.75, 0.2},
    // The level of the hint and skip buttons' demo.
    {"music/musicish/glyphex.ogg", true, {87.3, 130.8, 174.6}, 0.75, 0.2},
    // The annex level.
    {"music/musicish/annex.ogg", true, {87.3, 130.8, 174.6}, 0.8, 0.2},
    // The atelier's patch loop.
    {"music/musicish/atelier.ogg", true, {87.3, 130.8, 174.6}, 0.75, 0.2},
    // The map room's level.
    {"music/musicish/maproom.ogg", true, {82.4, 123.6, 164.8}, 0.6, 0.2},
    // The saved-game demo's two levels.
    {"music/musicish/save_a.ogg", true, {87.3, 131, 174.6}, 0.5, 0.2},
    {"music/musicish/save_b.ogg", true, {65.4, 98, 130.8}, 1.0, 0.2},
    {"ambient/garden/loop.ogg", true, {300, 450, 600, 750}, 2.0, 0.08},
    {"ambient/garden/birds/chirp.ogg", false, {2637, 3136}, 60, 0.2},
    {"ambient/garden/birds/trill.ogg", false, {2349, 2637, 2349, 2637}, 40, 0.2},
    {"ambient/garden/birds/warble.ogg", false, {1976, 2349, 2093}, 90, 0.2},
    {"ambient/cellar/loop.ogg", true, {40, 60, 80}, 0.5, 0.15},
    {"ambient/cellar/drips/drip.ogg", false, {1568}, 50, 0.25},
    {"ambient/cellar/drips/plink.ogg", false, {2093, 1568}, 40, 0.2},
    {"ambient/cellar/drips/trickle.ogg", false, {1319, 1397, 1319, 1175}, 50, 0.15},
    // The observatory (the puzzle demo): its level's patch loop and the trail's hum, which the
    // trail plays looped.
    {"music/musicish/observatory.ogg", true, {65.4, 98, 130.8}, 0.5, 0.2},
    {"observatory/trail.ogg", true, {220, 330, 440}, 2.0, 0.12},
    // The end screen's two songs: the last scene's theme, then the closing song.
    {"music/ani4.ogg", false, {294, 370, 440, 587, 440, 370, 294, 220}, 300, 0.25},
    {"music/end_of_game.ogg", false, {392, 330, 262, 330, 392, 523, 392, 262}, 400, 0.25},
};

const char* const kMusicFolders[] = {"/music",
                                     "/music/musicish",
                                     "/ambient",
                                     "/ambient/garden",
                                     "/ambient/garden/birds",
                                     "/ambient/cellar",
                                     "/ambient/cellar/drips",
                                     "/observatory"};

bool WriteMusic(const std::string& folder) {
    for (const char* sub : kMusicFolders) {
        mkdir((folder + sub).c_str(), 0755);
    }
    bool ok = true;
    for (const MusicFile& sound : kMusicSounds) {
        const std::vector<int16_t> samples = sound.bed
                                                 ? Bed(sound.hertz, sound.step, sound.level)
                                                 : Tune(sound.hertz, int(sound.step), sound.level);
        ok = WriteFile(folder + "/" + sound.name, vorbis_writer::Encode(samples, 1, kRate)) && ok;
    }
    return ok;
}
// --- End of music and ambience ----------------------------------------------------------------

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
        {"/stories", nullptr, nullptr},
        {"/stories/library", std::begin(kLibraryVoices), std::end(kLibraryVoices)},
        {"/ui", std::begin(kInterfaceSounds), std::end(kInterfaceSounds)},
        {"/diary", std::begin(kDiarySounds), std::end(kDiarySounds)},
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
    const bool music = WriteMusic(folder);
    const bool menu =
        WriteFile(folder + "/music/menu.ogg", vorbis_writer::Encode(MenuTune(), 1, kRate));
    return click && hum && chimes && music && menu ? 0 : 1;
}
