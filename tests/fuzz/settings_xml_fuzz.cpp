// The settings file: XML through the one parsing helper every XML read uses, and the settings
// it stores read back.
#include <cstdint>

#include "core/settings/settings.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSettings::Clear();
    if (LoadSettingsText(TString(reinterpret_cast<const char*>(data), int(size)))) {
        TSettings::Get("gamename", "");
        TSettings::Get("encryptionkey", "");
    }
    TSettings::Clear();
    return 0;
}
