#include "core/text/format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace KS50 {

namespace {

constexpr const char* kConversionLetters = "cdieEfgGosuxXpn";
constexpr std::size_t kPrintfStackBuffer = 4096;
constexpr std::size_t kOutputStackBuffer = 256;
// Widths and precisions written in a format are held to this: a format may come from data, and
// "%.999999999f" would otherwise take gigabytes and half a minute. Ordinary formats never come
// near it.
constexpr int kMaxFieldWidth = 4096;
// A result is a TString, whose length is an int: output past this is dropped, never wrapped.
constexpr std::size_t kMaxOutputBytes = 0x7FFFFFFF;

// A conversion found in a format: byte offsets of its "%" and its last character.
struct TConversion {
    int start = -1;
    int end = -1;
    int argumentNumber = -1;
    int kind = kFormatText;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int KindOfLetter(const char* format, int letter) {
    switch (format[letter]) {
        case 's':
            return kFormatText;
        case 'c':
            return kFormatCharacter;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            return (letter > 0 && format[letter - 1] == 'L') ? kFormatLongFloating
                                                             : kFormatFloating;
        default:
            return kFormatInteger;
    }
}

bool FindConversion(const char* format, int length, int from, TConversion* out) {
    int at = from;
    while (at < length) {
        const void* hit = std::memchr(format + at, '%', static_cast<std::size_t>(length - at));
        if (hit == nullptr) {
            return false;
        }
        const int percent = static_cast<int>(static_cast<const char*>(hit) - format);
        if (percent + 1 < length && format[percent + 1] == '%') {
            at = percent + 2;
            continue;
        }
        if (percent + 2 < length && IsDigit(format[percent + 1]) && format[percent + 2] == '%') {
            out->start = percent;
            out->end = percent + 2;
            out->argumentNumber = format[percent + 1] - '0';
            out->kind = kFormatText;
            return true;
        }
        for (int letter = percent + 1; letter < length; ++letter) {
            if (std::strchr(kConversionLetters, format[letter]) != nullptr) {
                out->start = percent;
                out->end = letter;
                out->argumentNumber = -1;
                out->kind = KindOfLetter(format, letter);
                return true;
            }
        }
        return false;  // a stray "%": the rest is literal text
    }
    return false;
}

// Output collected on the stack while it is short; one allocation at the end makes the result.
class TOutput {
public:
    TOutput() : data_(stack_), size_(0), capacity_(kOutputStackBuffer) {}
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void Append(const char* bytes, std::size_t count) {
        if (count == 0 || !Ensure(size_ + count)) {
            return;
        }
        std::memcpy(data_ + size_, bytes, count);
        size_ += count;
    }
    void Append(char c) {
        if (Ensure(size_ + 1)) {
            data_[size_++] = c;
        }
    }

    // Literal format text: every "%%" is one "%".
    void AppendLiteral(const char* bytes, std::size_t count) {
        std::size_t i = 0;
        while (i < count) {
            const void* hit = std::memchr(bytes + i, '%', count - i);
            if (hit == nullptr) {
                Append(bytes + i, count - i);
                return;
            }
            const std::size_t percent =
                static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
            Append(bytes + i, percent - i + 1);
            i = percent + ((percent + 1 < count && bytes[percent + 1] == '%') ? 2 : 1);
        }
    }

    void AppendCodepoint(TCodePoint codepoint) {
        char bytes[4];
        const int length = codepoint == 0 ? 0 : EncodeUtf8Char(codepoint, bytes);
        Append(bytes, static_cast<std::size_t>(length));
    }

    // printf into the output directly; a result that does not fit is formatted a second time
    // into room made for it.
    void AppendPrintf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        const int needed = std::vsnprintf(data_ + size_, capacity_ - size_, format, args);
        va_end(args);
        if (needed > 0) {
            const auto count = static_cast<std::size_t>(needed);
            if (count < capacity_ - size_) {
                size_ += count;
            } else if (Ensure(size_ + count + 1)) {
                std::vsnprintf(data_ + size_, capacity_ - size_, format, again);
                size_ += count;
            }
        }
        va_end(again);
    }

    TString ToString() const { return TString(data_, static_cast<int>(size_)); }

private:
    // False, changing nothing, when the output would pass kMaxOutputBytes.
    bool Ensure(std::size_t needed) {
        if (needed <= capacity_) {
            return true;
        }
        if (needed > kMaxOutputBytes) {
            return false;
        }
        std::size_t grown = capacity_ * 2;
        while (grown < needed) {
            grown *= 2;
        }
        auto bigger = std::make_unique<char[]>(grown);
        std::memcpy(bigger.get(), data_, size_);
        heap_ = std::move(bigger);
        data_ = heap_.get();
        capacity_ = grown;
        return true;
    }

    char stack_[kOutputStackBuffer];
    std::unique_ptr<char[]> heap_;
    char* data_;
    std::size_t size_;
    std::size_t capacity_;
};

// The parts of a conversion that are safe to hand to the platform's formatter: flags, width,
// precision and the short-integer prefixes. Everything else between "%" and the letter ("*",
// "$" argument numbers, size prefixes that would make the formatter read a different type,
// anything unknown) is dropped, because the format may come from data while the argument
// passed is always of the type this code chooses.
struct TPrintfSpec {
    char flags[6] = {};
    int width = -1;  // -1: none written; otherwise at most kMaxFieldWidth
    int precision = 0;
    bool hasPrecision = false;
    int shortPrefixes = 0;  // "h" or "hh"

    bool IsPlain() const { return flags[0] == 0 && width < 0 && !hasPrecision; }

    // "%" + flags + width + precision, then the given size prefix and letter.
    void Build(char* out, const char* sizePrefix, char letter) const {
        char* p = out;
        *p++ = '%';
        for (const char* s = flags; *s != 0;) {
            *p++ = *s++;
        }
        if (width >= 0) {
            p = std::to_chars(p, p + 8, width).ptr;
        }
        if (hasPrecision) {
            *p++ = '.';
            p = std::to_chars(p, p + 8, precision).ptr;
        }
        while (*sizePrefix != 0) {
            *p++ = *sizePrefix++;
        }
        *p++ = letter;
        *p = 0;
    }
};

// One more decimal digit of a width or precision, held to kMaxFieldWidth.
int AddDigit(int number, char digit) {
    return std::min(kMaxFieldWidth, std::max(number, 0) * 10 + (digit - '0'));
}

TPrintfSpec ParsePrintfSpec(const char* conversion, int length) {
    TPrintfSpec parsed;
    enum { kFlags, kWidth, kPrecision } state = kFlags;
    int flagCount = 0;
    // conversion[0] is the "%", conversion[length - 1] the letter.
    for (int i = 1; i < length - 1; ++i) {
        const char c = conversion[i];
        if (state == kFlags && std::strchr("-+ #0", c) != nullptr && c != 0) {
            if (std::strchr(parsed.flags, c) == nullptr && flagCount < 5) {
                parsed.flags[flagCount++] = c;
            }
        } else if (IsDigit(c)) {
            if (state == kPrecision) {
                parsed.precision = AddDigit(parsed.precision, c);
            } else {
                state = kWidth;
                parsed.width = AddDigit(parsed.width, c);
            }
        } else if (c == '.') {
            state = kPrecision;
            parsed.hasPrecision = true;
        } else if (c == '*') {
            // The width or precision would come from an argument nobody passed: none is used.
            if (state == kPrecision) {
                parsed.hasPrecision = false;
            }
            state = state == kFlags ? kWidth : state;
        } else if (c == 'h') {
            parsed.shortPrefixes = parsed.shortPrefixes < 2 ? parsed.shortPrefixes + 1 : 2;
        } else if (state == kFlags) {
            // Size prefixes and unknown characters end the flags like a width would.
            state = kWidth;
        }
    }
    return parsed;
}

void AppendText(TOutput& out, const TPrintfSpec& parsed, const char* text, std::size_t length) {
    if (parsed.IsPlain()) {
        out.Append(text, length);
        return;
    }
    char printfFormat[40];
    parsed.Build(printfFormat, "", 's');
    // Every text handed here ends in a zero byte at length, so "%s" reads exactly it.
    out.AppendPrintf(printfFormat, text);
}

void AppendInteger(TOutput& out, const TPrintfSpec& parsed, char letter, const TFormatArg& arg) {
    if (letter == 'n') {
        return;  // "%n" would write through the argument: it prints nothing
    }
    bool wide = false;
    bool isSigned = false;
    const std::int64_t value = arg.IntegerValue(&wide, &isSigned);
    if (letter == 'p') {
        // Addresses print as the pointer's text form does, "[%x]" or "[null]", not as the C
        // library's own "%p", whose form differs from one library to the next ("0x..." and
        // "(nil)" here): a log line reads the same on every platform.
        if (arg.IsNullPointer()) {
            out.Append("[null]", 6);
        } else {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof(digits),
                                              static_cast<std::uint64_t>(value), 16);
            out.Append('[');
            out.Append(digits, static_cast<std::size_t>(result.ptr - digits));
            out.Append(']');
        }
        return;
    }
    const bool signedLetter = letter == 'd' || letter == 'i';
    if (parsed.IsPlain() && parsed.shortPrefixes == 0 &&
        (letter == 'd' || letter == 'i' || letter == 'u' || letter == 'x')) {
        char digits[24];
        const int base = letter == 'x' ? 16 : 10;
        std::to_chars_result result;
        if (signedLetter) {
            result = wide ? std::to_chars(digits, digits + sizeof(digits), value)
                          : std::to_chars(digits, digits + sizeof(digits),
                                          static_cast<std::int32_t>(value));
        } else {
            result = wide ? std::to_chars(digits, digits + sizeof(digits),
                                          static_cast<std::uint64_t>(value), base)
                          : std::to_chars(digits, digits + sizeof(digits),
                                          static_cast<std::uint32_t>(value), base);
        }
        out.Append(digits, static_cast<std::size_t>(result.ptr - digits));
        return;
    }
    char printfFormat[40];
    if (parsed.shortPrefixes > 0) {
        parsed.Build(printfFormat, parsed.shortPrefixes == 1 ? "h" : "hh", letter);
        if (signedLetter) {
            out.AppendPrintf(printfFormat, static_cast<int>(value));
        } else {
            out.AppendPrintf(printfFormat, static_cast<unsigned int>(value));
        }
    } else if (wide) {
        parsed.Build(printfFormat, "ll", letter);
        if (signedLetter) {
            out.AppendPrintf(printfFormat, static_cast<long long>(value));
        } else {
            out.AppendPrintf(printfFormat, static_cast<unsigned long long>(value));
        }
    } else {
        parsed.Build(printfFormat, "", letter);
        if (signedLetter) {
            out.AppendPrintf(printfFormat, static_cast<int>(value));
        } else {
            out.AppendPrintf(printfFormat, static_cast<unsigned int>(value));
        }
    }
}

void AppendConversion(TOutput& out, const char* conversion, int length, int kind,
                      const TFormatArg& arg) {
    const char letter = conversion[length - 1];
    if (kind == kFormatCharacter) {
        out.AppendCodepoint(arg.CharacterValue());
        return;
    }
    const TPrintfSpec parsed = kind == kFormatText && letter == '%'
                                   ? TPrintfSpec()  // a positional placeholder: plain text
                                   : ParsePrintfSpec(conversion, length);
    char printfFormat[40];
    switch (kind) {
        case kFormatInteger:
            AppendInteger(out, parsed, letter, arg);
            return;
        case kFormatFloating:
            parsed.Build(printfFormat, "", letter);
            out.AppendPrintf(printfFormat, arg.FloatingValue());
            return;
        case kFormatLongFloating:
            parsed.Build(printfFormat, "L", letter);
            out.AppendPrintf(printfFormat, static_cast<long double>(arg.FloatingValue()));
            return;
        default: {
            char scratch[64];
            std::size_t textLength = 0;
            const char* text = arg.TextValue(scratch, &textLength);
            AppendText(out, parsed, text, textLength);
            return;
        }
    }
}

int FormatLength(const char* format) {
    return format ? static_cast<int>(std::strlen(format)) : 0;
}

TString FormatBytes(const char* format, int length, const TFormatArg* args, int count) {
    TOutput out;
    int position = 0;
    int nextArgument = 1;
    TConversion conversion;
    while (FindConversion(format, length, position, &conversion)) {
        if (conversion.start > position) {
            out.AppendLiteral(format + position,
                              static_cast<std::size_t>(conversion.start - position));
        }
        int number = conversion.argumentNumber;
        if (number == -1) {
            // Positional placeholders never move this count.
            number = nextArgument++;
        }
        position = conversion.end + 1;
        if (count > 0) {
            // A number no argument has selects the first argument.
            const TFormatArg& arg = (number >= 2 && number <= count) ? args[number - 1] : args[0];
            AppendConversion(out, format + conversion.start, conversion.end - conversion.start + 1,
                             conversion.kind, arg);
        }
    }
    if (position < length) {
        out.AppendLiteral(format + position, static_cast<std::size_t>(length - position));
    }
    return out.ToString();
}

// The format's text up to its first zero byte: a walk over the zero-terminated text ends there.
int FormatLength(const TString& format) {
    const char* text = format.CStr();
    const int length = format.ByteLength();
    const void* zero = std::memchr(text, 0, static_cast<std::size_t>(length));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - text) : length;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Arguments

TCodePoint TFormatArg::CharacterValue() const {
    std::int64_t value = 0;
    switch (type_) {
        case TType::Text:
            return DecodeUtf8Char(value_.text);
        case TType::String:
            return value_.string->CharAt(0);
        case TType::Bool:
            return value_.integer ? 'T' : 'F';
        case TType::Float:
        case TType::Double:
            value = SaturateToInt(value_.floating);
            break;
        case TType::Pointer:
            return '#';
        case TType::Unsigned:
        case TType::ULong:
            return value_.unsignedInteger <= 0x10FFFF
                       ? static_cast<TCodePoint>(value_.unsignedInteger)
                       : 0;
        default:
            value = value_.integer;
            break;
    }
    // Negative numbers and numbers past the last code point are no character.
    return (value >= 0 && value <= 0x10FFFF) ? static_cast<TCodePoint>(value) : 0;
}

std::int64_t TFormatArg::IntegerValue(bool* wide, bool* isSigned) const {
    *wide = false;
    *isSigned = true;
    switch (type_) {
        case TType::Text:
            return value_.text ? TString(value_.text).ToInt(0) : 0;
        case TType::String:
            return value_.string->ToInt(0);
        case TType::Int:
        case TType::Bool:
            return value_.integer;
        case TType::Long:
            *wide = true;
            return value_.integer;
        case TType::Unsigned:
            *isSigned = false;
            return static_cast<std::int64_t>(value_.unsignedInteger);
        case TType::ULong:
            *wide = true;
            *isSigned = false;
            return static_cast<std::int64_t>(value_.unsignedInteger);
        case TType::Float:
        case TType::Double:
            return SaturateToInt(value_.floating);
        case TType::Pointer:
            // The address at its native width: "%08x" of a pointer prints at least eight
            // digits and all the digits there are, never only the low 32 bits of the address.
            *wide = true;
            *isSigned = false;
            return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value_.pointer));
    }
    return 0;
}

double TFormatArg::FloatingValue() const {
    switch (type_) {
        case TType::Text:
            return StringToFloat(value_.text);
        case TType::String:
            return value_.string->ToFloat(0);
        case TType::Int:
        case TType::Long:
        case TType::Bool:
            return static_cast<double>(value_.integer);
        case TType::Unsigned:
        case TType::ULong:
            return static_cast<double>(value_.unsignedInteger);
        case TType::Float:
        case TType::Double:
            return value_.floating;
        case TType::Pointer:
            return static_cast<double>(reinterpret_cast<std::uintptr_t>(value_.pointer));
    }
    return 0.0;
}

const char* TFormatArg::TextValue(char* scratch, std::size_t* length) const {
    switch (type_) {
        case TType::Text:
            if (value_.text == nullptr) {
                *length = 0;
                return "";
            }
            *length = std::strlen(value_.text);
            return value_.text;
        case TType::String: {
            // Up to the first zero byte, as the platform's "%s" would read it.
            const char* text = value_.string->CStr();
            const auto bytes = static_cast<std::size_t>(value_.string->ByteLength());
            const void* zero = std::memchr(text, 0, bytes);
            *length =
                zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : bytes;
            return text;
        }
        case TType::Bool:
            *length = value_.integer ? 6 : 7;
            return value_.integer ? "[true]" : "[false]";
        case TType::Float:
        case TType::Double: {
            const int written = std::snprintf(scratch, 64, "%f", value_.floating);
            if (written < 0) {
                *length = 0;
                return "";
            }
            if (written >= 64) {
                // Huge values have more digits than scratch holds; print them whole.
                thread_local char big[512];
                std::snprintf(big, sizeof(big), "%f", value_.floating);
                *length = std::strlen(big);
                return big;
            }
            *length = static_cast<std::size_t>(written);
            return scratch;
        }
        case TType::Pointer: {
            if (value_.pointer == nullptr) {
                *length = 6;
                return "[null]";
            }
            scratch[0] = '[';
            const auto result = std::to_chars(scratch + 1, scratch + 62,
                                              reinterpret_cast<std::uintptr_t>(value_.pointer), 16);
            *result.ptr = ']';
            *(result.ptr + 1) = 0;
            *length = static_cast<std::size_t>(result.ptr + 1 - scratch);
            return scratch;
        }
        case TType::Int:
        case TType::Long: {
            const auto result = std::to_chars(scratch, scratch + 63, value_.integer);
            *result.ptr = 0;
            *length = static_cast<std::size_t>(result.ptr - scratch);
            return scratch;
        }
        case TType::Unsigned:
        case TType::ULong: {
            const auto result = std::to_chars(scratch, scratch + 63, value_.unsignedInteger);
            *result.ptr = 0;
            *length = static_cast<std::size_t>(result.ptr - scratch);
            return scratch;
        }
    }
    *length = 0;
    return "";
}

// ---------------------------------------------------------------------------------------------
// The cursor

bool TFormatSpec::ParseNext(const TString& format, int from) {
    TConversion found;
    const char* text = format.CStr();
    if (from < 0 || !FindConversion(text, FormatLength(format), from, &found)) {
        return false;
    }
    start = found.start;
    end = found.end;
    argumentNumber = found.argumentNumber;
    kind = found.kind;
    conversion = found.argumentNumber >= 0
                     ? TString("%s")
                     : TString(text + found.start, found.end - found.start + 1);
    return true;
}

bool TFormatSpec::Next(const TString& format) {
    const char* text = format.CStr();
    if (ParseNext(format, position)) {
        if (start > position) {
            TOutput literal;
            literal.AppendLiteral(text + position, static_cast<std::size_t>(start - position));
            output.Append(literal.ToString());
        }
        if (argumentNumber == -1) {
            argumentNumber = nextArgument++;
        }
        position = end + 1;
        return true;
    }
    const int length = FormatLength(format);
    if (position < length) {
        TOutput literal;
        literal.AppendLiteral(text + position, static_cast<std::size_t>(length - position));
        output.Append(literal.ToString());
        position = length;
    }
    return false;
}

TString FormatArgument(const TFormatSpec& cursor, const TFormatArg& argument) {
    TOutput out;
    if (cursor.conversion.ByteLength() >= 2) {
        AppendConversion(out, cursor.conversion.CStr(), cursor.conversion.ByteLength(), cursor.kind,
                         argument);
    }
    return out.ToString();
}

// ---------------------------------------------------------------------------------------------
// Entry points

TString FormatList(const char* format, const TFormatArg* args, int count) {
    return FormatBytes(format ? format : "", FormatLength(format), args, count);
}

TString FormatList(const TString& format, const TFormatArg* args, int count) {
    return FormatBytes(format.CStr(), FormatLength(format), args, count);
}

TString VPrintf(const char* format, va_list args) {
    if (format == nullptr) {
        return TString();
    }
    char buffer[kPrintfStackBuffer];
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(buffer, sizeof(buffer), format, args);
    TString result;
    if (needed >= 0 && static_cast<std::size_t>(needed) < sizeof(buffer)) {
        result = TString(buffer, needed);
    } else if (needed > 0) {
        auto big = std::make_unique<char[]>(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(big.get(), static_cast<std::size_t>(needed) + 1, format, again);
        result = TString(big.get(), needed);
    }
    va_end(again);
    return result;
}

TString Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TString result = VPrintf(format, args);
    va_end(args);
    return result;
}

TString EscapePercent(const TString& text) {
    // Byte by byte, as Format reads its format: a "%" right after a damaged UTF-8 lead byte is
    // still a "%" to Format, so it must be doubled too.
    const char* bytes = text.CStr();
    const auto length = static_cast<std::size_t>(text.ByteLength());
    if (std::memchr(bytes, '%', length) == nullptr) {
        return text;
    }
    std::string escaped;
    escaped.reserve(length + 8);
    for (std::size_t i = 0; i < length; ++i) {
        escaped += bytes[i];
        if (bytes[i] == '%') {
            escaped += '%';
        }
    }
    return TString(escaped.data(), static_cast<int>(escaped.size()));
}

}  // namespace KS50
