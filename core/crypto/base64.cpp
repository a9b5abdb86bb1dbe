/*
 * Converts bytes to base64 text and back in buffers the caller owns. Both directions gather a
 * group into one 24-bit number, first byte or digit highest, then cut it up the other way: three
 * bytes become four digits, four digits become three bytes. A caller gets the buffer length from
 * the matching size function first, and the converter returns what it wrote.
 */
#include "core/crypto/base64.h"

namespace KS50 {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

uint32_t DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') {
        return uint32_t(c - 'A');
    }
    if (c >= 'a' && c <= 'z') {
        return uint32_t(c - 'a' + 26);
    }
    if (c >= '0' && c <= '9') {
        return uint32_t(c - '0' + 52);
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    // The pad character lands here too, so padding adds zero bits to a group.
    return 0;
}

}  // namespace

int Base64EncodedSize(int n) {
    return n <= 0 ? 0 : 4 * ((n + 2) / 3);
}

int Base64Encode(char* out, const uint8_t* data, int n) {
    if (n <= 0) {
        return 0;
    }
    int written = 0;
    for (int i = 0; i < n; i += 3) {
        const int left = n - i;
        uint32_t group = uint32_t(data[i]) << 16;
        if (left > 1) {
            group |= uint32_t(data[i + 1]) << 8;
        }
        if (left > 2) {
            group |= data[i + 2];
        }
        // A lone last byte 0xFF gives the group 0xFF0000, digits 63 and 48, and the text "/w==".
        out[written++] = kAlphabet[(group >> 18) & 63];
        out[written++] = kAlphabet[(group >> 12) & 63];
        out[written++] = left > 1 ? kAlphabet[(group >> 6) & 63] : kPad;
        out[written++] = left > 2 ? kAlphabet[group & 63] : kPad;
    }
    return written;
}

int Base64DecodedSize(int n) {
    return n <= 0 ? 0 : 3 * ((n + 3) / 4);
}

int Base64Decode(uint8_t* out, const char* text, int n) {
    if (n <= 0) {
        return 0;
    }
    int written = 0;
    for (int i = 0; i < n; i += 4) {
        char c[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = i + k < n ? text[i + k] : kPad;
        }
        const uint32_t group = (DigitValue(c[0]) << 18) | (DigitValue(c[1]) << 12) |
                               (DigitValue(c[2]) << 6) | DigitValue(c[3]);
        // Padding decides how many bytes a group yields: "/w==" gives one, and a cut-off "QUI"
        // reads as "QUI=" and gives two.
        int count = 3;
        if (c[3] == kPad) {
            count = c[2] == kPad ? 1 : 2;
        }
        out[written++] = uint8_t(group >> 16);
        if (count > 1) {
            out[written++] = uint8_t(group >> 8);
        }
        if (count > 2) {
            out[written++] = uint8_t(group);
        }
    }
    return written;
}

}  // namespace KS50
