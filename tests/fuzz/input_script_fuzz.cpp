// Input scripts of headless play tests: any text is read line by line; every line is a step or
// an error naming its line, and the steps come out in frame order with names fit for files.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "port/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const port::ParsedScript parsed = port::ParseInputScript(text, "fuzz.txt");
    std::uint32_t last = 0;
    for (const port::ScriptStep& step : parsed.steps) {
        if (step.frame < last || step.frame == 0) {
            std::abort();
        }
        last = step.frame;
        if (step.action == port::ScriptAction::kCapture &&
            (step.name.empty() || step.name.find_first_of("/.\\:") != std::string::npos)) {
            std::abort();
        }
    }
    for (const std::string& error : parsed.errors) {
        if (error.rfind("fuzz.txt:", 0) != 0) {
            std::abort();
        }
    }
    return 0;
}
