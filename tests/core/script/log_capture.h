// Sends the framework's log to a scratch folder for the life of the object, so a test can
// read the lines it caused.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/debug/log.h"
#include "tests/core/prefs/temp_folder.h"

namespace KS50 {
namespace test {

class TLogCapture {
public:
    TLogCapture() { SetLogFolder(folder_.Path().c_str()); }
    ~TLogCapture() { SetLogFolder(nullptr); }

    std::string Text() const {
        std::ifstream in(folder_.File("logfile.txt"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TTempFolder folder_;
};

}  // namespace test
}  // namespace KS50
