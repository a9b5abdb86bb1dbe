/*
 * Wraps Blowfish for callers that hold a key text and want bytes or base64 text. The constructor
 * shapes the key text, decodes it from base64 and sets the key once; later calls reuse that key.
 * Encryption pads and enciphers first and then makes the text form, and decryption takes the same
 * steps backwards. Encrypt and Decrypt hand their result out through Deliver, while the string
 * methods return it directly; both ways record the last length in the shared TBlowfish object.
 */
#include "core/crypto/cipher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/crypto/base64.h"
#include "core/crypto/blowfish.h"
#include "core/settings/settings.h"

namespace KS50 {

const char kCipherKeyFiller[] = "q7ZbX2mVw4Tk";

namespace {

constexpr size_t kShapedKeyLength = 12;
constexpr size_t kFixedTailLength = 3;
// With the setting `encryption` at this value the key text is used whole: a game whose key is
// longer than 12 digits keeps all of it.
const char kEncryptionSetting[] = "encryption";
const char kUnshapedKeys[] = "morethan12";

// Stored data depends on every step here, the fixed tail included.
std::string ShapeKeyText(const TString& keyText) {
    if (TSettings::Get(kEncryptionSetting, TString()) == kUnshapedKeys) {
        return std::string(keyText.CStr(), size_t(keyText.ByteLength()));
    }
    const std::string filler = kCipherKeyFiller;
    // A key text with a non-ASCII character is dropped as a whole, and the filler takes its place.
    std::string key =
        keyText.IsAscii() ? std::string(keyText.CStr(), size_t(keyText.ByteLength())) : filler;
    // A short key is filled up from the start of the filler and a long one is cut. A 5-character
    // key takes 7 filler characters, the last 3 of which are then replaced by the tail, so only
    // the first 9 characters of a key text count.
    if (key.size() != kShapedKeyLength) {
        key = (key + filler).substr(0, kShapedKeyLength);
    }
    const size_t tail = kShapedKeyLength - kFixedTailLength;
    if (key.compare(tail, kFixedTailLength, filler, tail, kFixedTailLength) != 0) {
        key.replace(tail, kFixedTailLength, filler, tail, kFixedTailLength);
    }
    return key;
}

std::vector<uint8_t> DecodeBase64(const char* text, int length) {
    std::vector<uint8_t> bytes(size_t(Base64DecodedSize(length)));
    // The buffer starts at the upper bound and shrinks to the bytes really decoded, since padding
    // makes them fewer.
    bytes.resize(size_t(Base64Decode(bytes.data(), text, length)));
    return bytes;
}

}  // namespace

TCipher::TCipher(const TString& keyText) : blowfish_(std::make_unique<TBlowfish>()) {
    const std::string key = ShapeKeyText(keyText);
    std::vector<uint8_t> bytes = DecodeBase64(key.data(), int(key.size()));
    blowfish_->SetKey(bytes.data(), int(bytes.size()));
}

TCipher::~TCipher() = default;

int TCipher::LastLength() const {
    return blowfish_->LastLength();
}

std::vector<uint8_t> TCipher::EncryptBinary(const void* input, int inputLength) const {
    return blowfish_->EncryptBuffer(static_cast<const uint8_t*>(input), inputLength);
}

std::vector<uint8_t> TCipher::DecryptBinary(const void* input, int inputLength) const {
    return blowfish_->DecryptBuffer(static_cast<const uint8_t*>(input), inputLength);
}

int TCipher::Deliver(const std::vector<uint8_t>& result, void* output, int outputCapacity) {
    const int length = int(result.size());
    // A size query or a buffer that is too small leaves the recorded length as it was. An empty
    // result returns 0 either way, because 0 is also the length needed.
    if (output == nullptr || outputCapacity < length) {
        return length;
    }
    if (length > 0) {
        std::memcpy(output, result.data(), result.size());
    }
    blowfish_->SetLastLength(length);
    return 0;
}

int TCipher::Encrypt(const void* input, int inputLength, void* output, int outputCapacity,
                     bool asText) {
    std::vector<uint8_t> result = EncryptBinary(input, inputLength);
    if (asText) {
        // The extra zero element is the terminator: 5 input bytes become 8 enciphered ones, 12
        // digits and a length of 13.
        std::vector<uint8_t> text(size_t(Base64EncodedSize(int(result.size()))) + 1, 0);
        Base64Encode(reinterpret_cast<char*>(text.data()), result.data(), int(result.size()));
        result.swap(text);
    }
    return Deliver(result, output, outputCapacity);
}

int TCipher::Decrypt(const void* input, int inputLength, void* output, int outputCapacity,
                     bool asText) {
    std::vector<uint8_t> result;
    if (asText) {
        std::vector<uint8_t> bytes =
            DecodeBase64(static_cast<const char*>(input), std::max(inputLength, 0));
        result = DecryptBinary(bytes.data(), int(bytes.size()));
    } else {
        result = DecryptBinary(input, inputLength);
    }
    return Deliver(result, output, outputCapacity);
}

TString TCipher::EncryptString(const TString& text) {
    // The zero byte goes in with the text, so DecryptString finds where the text ends.
    std::vector<uint8_t> enciphered = EncryptBinary(text.CStr(), text.ByteLength() + 1);
    std::string base64(size_t(Base64EncodedSize(int(enciphered.size()))), '\0');
    Base64Encode(base64.data(), enciphered.data(), int(enciphered.size()));
    // What Encrypt in text form would have delivered: the base64 text and its zero byte.
    blowfish_->SetLastLength(int(base64.size()) + 1);
    return TString(base64.data(), int(base64.size()));
}

TString TCipher::DecryptString(const TString& text) {
    std::vector<uint8_t> bytes = DecodeBase64(text.CStr(), text.ByteLength());
    std::vector<uint8_t> plain = DecryptBinary(bytes.data(), int(bytes.size()));
    // Counts all the plain bytes, the zero byte included: a stored "hello" records 6 though the
    // text returned has 5.
    blowfish_->SetLastLength(int(plain.size()));
    // Without a zero byte the search stops at the end, and the whole plain data becomes the text.
    const auto end = std::find(plain.begin(), plain.end(), uint8_t(0));
    if (end == plain.begin()) {
        return TString();
    }
    return TString(reinterpret_cast<const char*>(plain.data()), int(end - plain.begin()));
}

}  // namespace KS50
