// UTF-16 copies of texts for the places that speak UTF-16 (clipboards, surrogate pairs typed as
// two units), and the way back.
#pragma once

#include <memory>

#include "core/text/string.h"

namespace KS50 {

// An owned, zero-terminated UTF-16 copy of a text. Ill-formed UTF-8 does not stop the
// conversion: each maximal ill-formed piece becomes one U+FFFD, the way system converters do.
// Conversion stops at the text's first zero byte.
class TWideString {
public:
    explicit TWideString(const TString& text);
    explicit TWideString(const char* text);
    TWideString(const TWideString&) = delete;
    TWideString& operator=(const TWideString&) = delete;
    TWideString(TWideString&&) noexcept = default;
    TWideString& operator=(TWideString&&) noexcept = default;

    // The units, zero-terminated; never null.
    const char16_t* Get() const { return units_.get(); }
    operator const char16_t*() const { return units_.get(); }  // NOLINT: handed to UTF-16 calls
    // Units before the terminator.
    int Length() const { return length_; }

private:
    std::unique_ptr<char16_t[]> units_;
    int length_ = 0;
};

// The UTF-8 text of zero-terminated UTF-16 units; a lone surrogate becomes U+FFFD. Null gives
// the empty text.
TString WideToString(const char16_t* wide);
// The same for the first `count` units, where the length is known and no terminator follows.
TString WideToString(const char16_t* wide, int count);

}  // namespace KS50
