// Whole-file reads and writes through TFile, so tests see a file the way game code does:
// through the index, the packs and the folder rules.
#pragma once

#include <string>

#include "core/files/file.h"
#include "core/text/string.h"

namespace KS50 {
namespace testing_files {

inline TString T(const std::string& text) {
    return TString(text.c_str());
}

// The file's bytes, or "<closed>" when it does not open.
inline std::string ReadAll(const std::string& name) {
    TFile file;
    if (!file.Open(T(name), kFileRead))
        return "<closed>";
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    file.Read(&bytes[0], static_cast<int>(bytes.size()));
    return bytes;
}

inline bool WriteAll(const std::string& name, const std::string& bytes) {
    TFile file;
    if (!file.Open(T(name), kFileWrite))
        return false;
    return file.Write(bytes.data(), static_cast<int>(bytes.size())) ==
           static_cast<int>(bytes.size());
}

}  // namespace testing_files
}  // namespace KS50
