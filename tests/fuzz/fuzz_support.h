// What the fuzz targets share: a private folder for the files a reader must find on disk, and
// a framework that logs nowhere (a fuzzer runs a reader millions of times).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/debug/log.h"

namespace ks50_fuzz {

// A folder made once per run under the temporary folder and removed at exit.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ks50_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removal;
        removal = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removal, ignored);
        });
        return pattern;
    }();
    return folder;
}

// Replaces a file in the scratch folder with the bytes given; its real path.
inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
    return path;
}

// The first byte of an input chooses among variants; the rest is the data proper.
struct Input {
    uint8_t choice = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
inline Input Split(const uint8_t* data, size_t size) {
    Input input;
    if (size > 0) {
        input.choice = data[0];
        input.data = data + 1;
        input.size = size - 1;
    }
    return input;
}

}  // namespace ks50_fuzz
