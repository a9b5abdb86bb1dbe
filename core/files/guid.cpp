/*
 * Assembles the bytes of a new GUID into four words and prints those as hexadecimal text.
 */
#include "core/files/guid.h"

#include "core/text/format.h"
#include "port/shell/guid.h"

namespace KS50 {

bool MakeGuid(std::uint32_t words[4]) {
    std::uint8_t bytes[16];
    const bool made = port::shell::NewGuid(bytes);
    for (int w = 0; w < 4; ++w) {
        const std::uint8_t* b = bytes + 4 * w;
        // The first byte goes lowest whatever the host's byte order: 78 56 34 12 gives 0x12345678,
        // which prints as 12345678.
        words[w] = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    return made;
}

TString MakeGuidString() {
    std::uint32_t words[4];
    if (!MakeGuid(words)) {
        return TString();
    }
    return Format("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

}  // namespace KS50
