#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace KS50 {

// A Unicode code point. Code points and character positions, never bytes, are what the
// string's interface speaks in.
using TCodePoint = char32_t;

// Search options: one word of bits, combined with MakeSearchFlags or written as a plain value.
constexpr int kStringIgnoreCase = 1;  // ASCII letters compare without case
constexpr int kStringReplaceAll = 2;  // Replace goes on after the first replacement
constexpr int kStringReverse = 4;     // search from the start towards the beginning
constexpr int kStringReturnEnd = 8;   // return the index after the match
constexpr int kStringAnchored = 16;   // test only the start position

// Reserved start position: "from the natural end" (the beginning, or the last character when
// searching in reverse).
constexpr int kStringDefaultStart = -100000000;

constexpr int MakeSearchFlags(int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    return a | b | c | d | e;
}

// The shared block behind a TString. The text follows the header in the same allocation.
// Counts and the cached position are filled in lazily, possibly by several threads reading one
// shared block, so they are only touched through the atomic helpers in string.cpp.
struct TStringData {
    char* buffer;               // the text, zero-terminated, right after this header
    std::int32_t refCount;      // owners; changed atomically
    std::int32_t charCount;     // characters, -1 while not counted
    std::int32_t byteLength;    // bytes before the terminator, -1 while not measured
    std::uint32_t capacity;     // bytes allocated for buffer, terminator included
    std::uint64_t cachedPair;   // last index-to-offset conversion: index << 32 | offset
    std::int32_t threadNumber;  // thread that made the block
    std::int32_t shape;         // what the character count found out about the bytes
};

// The framework's narrow text: UTF-8 in a shared, reference-counted, copy-on-write block.
// A null string (no block) and an empty text are the same value.
class TString {
public:
    TString() noexcept : data_(nullptr) {}
    TString(const char* text);  // NOLINT: texts convert implicitly, as everywhere in the system
    TString(const char* bytes, int length);
    explicit TString(TCodePoint codepoint);
    TString(const TString& other) noexcept;
    TString(TString&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    ~TString();

    TString& operator=(const TString& other) noexcept;
    TString& operator=(TString&& other) noexcept;
    TString& operator=(const char* text);
    TString& Assign(const char* bytes, int length);

    // Sets the string to Format(format, args...); defined in core/text/format.h.
    template <typename... Args>
    TString& AssignFormat(const TString& format, const Args&... args);
    template <typename... Args>
    TString& AssignFormat(const char* format, const Args&... args);

    // The zero-terminated bytes; never null.
    const char* CStr() const { return data_ ? data_->buffer : ""; }
    int ByteLength() const;
    int Length() const;
    bool IsEmpty() const { return data_ == nullptr || data_->buffer[0] == 0; }
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool IsAscii() const;

    // Positions.
    int ResolveIndex(int index) const;
    int ResolveSearchStart(int start, int options) const;
    TCodePoint CharAt(int index) const;

    // Searching: a character index, or -1.
    int FindChar(TCodePoint codepoint, int options = 0, int start = kStringDefaultStart) const;
    int Find(const TString& needle, int options = 0, int start = kStringDefaultStart) const;
    int FindFirstOf(const TString& set, int start = kStringDefaultStart) const;
    int FindFirstNotOf(const TString& set, int start = kStringDefaultStart) const;
    int FindCharInSet(const TString& set, int start, bool wantMember) const;

    // Building and editing.
    TString operator+(const TString& other) const;
    TString operator+(const char* other) const;
    TString operator+(TCodePoint codepoint) const;
    TString& Append(const TString& other);
    TString& operator+=(const TString& other) { return Append(other); }
    TString& operator+=(const char* other);
    TString& AppendChar(TCodePoint codepoint);
    TString& AppendBytes(const char* bytes, int length);
    TString& Insert(int index, const TString& text);
    TString& Erase(int start, int count = -1);
    TString Substring(int start, int count = -1) const;
    TString& Replace(const TString& what, const TString& with, int options = kStringReplaceAll,
                     int start = kStringDefaultStart);
    TString& MakeLower();
    TString& Reserve(int capacity);

    // Conversions, reading from the character at index.
    int ToInt(int index = 0) const;
    unsigned long ToULong(int index = 0, int base = 10) const;
    float ToFloat(int index = 0) const;

    // Comparison.
    int Compare(const TString& other, int options = 0) const;
    bool operator==(const TString& other) const;
    bool operator!=(const TString& other) const { return Compare(other, 0) != 0; }
    bool operator<(const TString& other) const { return Compare(other, 0) < 0; }
    bool operator<=(const TString& other) const { return Compare(other, 0) <= 0; }
    bool operator>=(const TString& other) const { return Compare(other, 0) >= 0; }
    bool operator>(const TString& other) const { return Compare(other, 0) > 0; }
    bool operator==(const char* other) const;
    bool operator!=(const char* other) const { return !(*this == other); }

    // Byte offset of the character at index (0 <= index <= Length()), through the block's
    // cached position.
    int CharToByteOffset(int index) const;

    // The block, for code that must tell shared blocks apart (tests, diagnostics).
    const TStringData* Data() const { return data_; }

private:
    explicit TString(TStringData* data) noexcept : data_(data) {}

    void MakeWritable();
    void GrowTo(std::uint32_t capacity);
    void TakePrivateCopyIfForeign() const;
    void ResetCacheIfBefore(int index);

    // Mutable because readers from another thread swap a shared block for a private copy
    // before they touch its cached position.
    mutable TStringData* data_;

    friend TString operator+(const char* left, const TString& right);
};

TString operator+(const char* left, const TString& right);
inline bool operator==(const char* left, const TString& right) {
    return right == left;
}
inline bool operator!=(const char* left, const TString& right) {
    return right != left;
}

// Writes the text, quoted, for test failure messages (GoogleTest finds it by name).
void PrintTo(const TString& text, std::ostream* out);

// Code points and UTF-8.
int EncodeUtf8Char(TCodePoint codepoint, char* out);  // bytes written, 0 to 4
TCodePoint DecodeUtf8Char(const char* p);             // 0 for a malformed sequence
int Utf8CharCount(const char* text);
int Utf8ByteOffset(const char* text, int count);
bool IsSpaceChar(TCodePoint codepoint);
TCodePoint ToLowerChar(TCodePoint codepoint);
bool IsDigitChar(TCodePoint codepoint);
int CompareStrings(const char* a, const char* b, bool ignoreCase);
float StringToFloat(const char* text);

// Number conversions that never leave the target range: NaN gives 0, values beyond the range
// give its nearest end, everything else is truncated toward zero.
int SaturateToInt(double value);
long long SaturateToInt64(double value);

}  // namespace KS50

namespace std {
template <>
struct hash<KS50::TString> {
    size_t operator()(const KS50::TString& text) const noexcept;
};
}  // namespace std
