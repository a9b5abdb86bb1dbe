// make_demo_sounds: writes the demo game's sounds, made from nothing but arithmetic, as Ogg
// Vorbis files (libvorbisenc):
//
//   make_demo_sounds [FOLDER]   writes FOLDER/click.ogg and FOLDER/hum_loop.ogg
//                               (FOLDER defaults to assets/sounds)
//   make_demo_sounds --help
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
    return click && hum ? 0 : 1;
}
