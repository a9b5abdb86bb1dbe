// Points the file system at a test's own temporary folder.
#pragma once

#include <string>

#include "core/files/file_index.h"
#include "core/text/string.h"

namespace KS50 {
namespace testing_files {

// The working folder and "user:" both become `folder`, so that every name a test writes or
// reads, with or without a prefix, lands inside it.
inline void RootFilesIn(const std::string& folder) {
    TFileSystemRoots roots;
    roots.working = TString(folder.c_str());
    roots.user = TString(folder.c_str());
    SetFileSystemRoots(roots);
}

}  // namespace testing_files
}  // namespace KS50
