#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

class TBlowfish;

// The filler that shapes key texts to 12 base64 digits. Every value ever stored depends on
// it: it must never change.
extern const char kCipherKeyFiller[];

// The framework's cipher: Blowfish under a key made from a base64 key text, with the
// framework's padding and an optional base64 text form. Used by one thread at a time: even
// a read-only use records the last output length.
class TCipher {
public:
    // Unless the setting `encryption` is exactly "morethan12", the key text is first shaped
    // to 12 base64 digits (a 9-byte key).
    explicit TCipher(const TString& keyText);
    ~TCipher();
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;

    // Both compute the whole result first. When `output` is not null and `outputCapacity`
    // holds the result, they copy it, record its length and return 0; otherwise they copy
    // nothing and return the length needed, so a caller can ask first with a null output.
    // The text form of Encrypt ends in a zero byte, which counts in the length.
    int Encrypt(const void* input, int inputLength, void* output, int outputCapacity, bool asText);
    int Decrypt(const void* input, int inputLength, void* output, int outputCapacity, bool asText);
    int LastLength() const;

    // The binary form without the size protocol, for callers that keep the bytes themselves.
    std::vector<uint8_t> EncryptBinary(const void* input, int inputLength) const;
    std::vector<uint8_t> DecryptBinary(const void* input, int inputLength) const;

    // The text with a terminating zero byte, enciphered, as base64 text.
    TString EncryptString(const TString& text);
    // Deciphers base64 text; the plain bytes up to the first zero byte.
    TString DecryptString(const TString& text);

private:
    int Deliver(const std::vector<uint8_t>& result, void* output, int outputCapacity);

    std::unique_ptr<TBlowfish> blowfish_;
};

}  // namespace KS50
