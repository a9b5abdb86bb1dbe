// UTF-8 checks and decoding for typed text and texts from other processes.
#pragma once

#include <string>

namespace port {

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const std::string& text);

// The code points of a UTF-8 text; each malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace port
