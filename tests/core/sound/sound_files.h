// A scratch "user:" folder for sound files made by the test (Ogg Vorbis through libvorbisenc,
// or any bytes), with the framework's log captured so a test can read its lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/core/script/log_capture.h"
#include "tools/vorbis_writer.h"

namespace KS50 {
namespace test {

class TSoundFiles {
public:
    TSoundFiles() {
        std::filesystem::create_directories(folder_.File("user"));
        ClearFileIndex();
        TFileSystemRoots roots;
        roots.working = folder_.Path().c_str();
        roots.user = folder_.File("user").c_str();
        SetFileSystemRoots(roots);
    }
    ~TSoundFiles() {
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
    }
    TSoundFiles(const TSoundFiles&) = delete;
    TSoundFiles& operator=(const TSoundFiles&) = delete;

    // Writes "user:<name>" and returns the file's bytes.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(folder_.File("user/" + name), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return bytes;
    }

    // An Ogg Vorbis tone of `seconds` written as "user:<name>"; returns the file's bytes.
    std::string WriteTone(const std::string& name, double seconds, int channels, int rate) const {
        const std::string bytes = vorbis_writer::Encode(
            vorbis_writer::Tone(seconds, channels, rate, 440.0, 0.5), channels, rate);
        EXPECT_FALSE(bytes.empty());
        return Write(name, bytes);
    }

    std::string LogText() const { return log_.Text(); }

private:
    TTempFolder folder_;
    TLogCapture log_;
};

}  // namespace test
}  // namespace KS50
