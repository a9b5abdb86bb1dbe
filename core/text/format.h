#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/text/string.h"

namespace KS50 {

// How a conversion reads its argument.
enum TFormatKind {
    kFormatText = 0,          // "s" and every positional placeholder
    kFormatCharacter = 1,     // "c"
    kFormatInteger = 2,       // "d", "i", "o", "u", "x", "X", "p", "n"
    kFormatFloating = 3,      // "e", "E", "f", "g", "G"
    kFormatLongFloating = 4,  // the same letters directly after "L"
};

// The cursor that walks a format conversion by conversion. Positions are byte offsets into the
// format: every character the walk looks for ("%", digits, conversion letters) is ASCII, so a
// byte offset cuts the text exactly where a character index would.
struct TFormatSpec {
    int position = 0;         // where the next scan starts
    int end = -1;             // last character of the current conversion
    int argumentNumber = -1;  // argument of the current conversion; -1 while unassigned
    int nextArgument = 1;     // number the next unnumbered conversion takes
    TString conversion;       // the current conversion, from its "%" to its letter
    TString output;           // the text produced so far
    int kind = kFormatText;
    int start = -1;  // first character (the "%") of the current conversion

    // Finds the next conversion at or after from; false when the rest holds none.
    bool ParseNext(const TString& format, int from);
    // Steps to the next conversion, copying the literal text before it into output; false at
    // the end of the format, after the remaining literal text was copied.
    bool Next(const TString& format);
};

// One argument of Format, remembered with its own type: each type has its own answer for each
// kind of conversion.
class TFormatArg {
public:
    enum class TType { Text, String, Int, Long, Unsigned, ULong, Bool, Float, Double, Pointer };

    TFormatArg(const char* text) : type_(TType::Text) { value_.text = text; }
    TFormatArg(char* text) : type_(TType::Text) { value_.text = text; }
    TFormatArg(const TString& text) : type_(TType::String) { value_.string = &text; }
    TFormatArg(const std::string& text) : type_(TType::Text) { value_.text = text.c_str(); }
    TFormatArg(bool value) : type_(TType::Bool) { value_.integer = value ? 1 : 0; }
    TFormatArg(char value) : TFormatArg(static_cast<int>(value)) {}
    TFormatArg(signed char value) : TFormatArg(static_cast<int>(value)) {}
    TFormatArg(short value) : TFormatArg(static_cast<int>(value)) {}
    TFormatArg(int value) : type_(TType::Int) { value_.integer = value; }
    TFormatArg(long value) : type_(TType::Long) { value_.integer = value; }
    TFormatArg(long long value) : type_(TType::Long) { value_.integer = value; }
    TFormatArg(unsigned char value) : TFormatArg(static_cast<unsigned int>(value)) {}
    TFormatArg(unsigned short value) : TFormatArg(static_cast<unsigned int>(value)) {}
    TFormatArg(char16_t value) : TFormatArg(static_cast<unsigned int>(value)) {}
    TFormatArg(char32_t value) : TFormatArg(static_cast<unsigned int>(value)) {}
    TFormatArg(unsigned int value) : type_(TType::Unsigned) { value_.unsignedInteger = value; }
    TFormatArg(unsigned long value) : type_(TType::ULong) { value_.unsignedInteger = value; }
    TFormatArg(unsigned long long value) : type_(TType::ULong) { value_.unsignedInteger = value; }
    TFormatArg(float value) : type_(TType::Float) { value_.floating = value; }
    TFormatArg(double value) : type_(TType::Double) { value_.floating = value; }
    TFormatArg(long double value) : type_(TType::Double) {
        value_.floating = static_cast<double>(value);
    }
    TFormatArg(std::nullptr_t) : type_(TType::Pointer) { value_.pointer = nullptr; }
    template <typename T>
    TFormatArg(T* pointer) : type_(TType::Pointer) {
        value_.pointer = reinterpret_cast<const void*>(pointer);
    }
    template <typename T, typename = std::enable_if_t<std::is_enum<T>::value>>
    TFormatArg(T value) : TFormatArg(static_cast<int>(value)) {}

    TType Type() const { return type_; }

    // The argument as each kind of conversion reads it.
    TCodePoint CharacterValue() const;
    // Integer value with the width it has: 32-bit values print as 32-bit numbers, as "%x" of -1
    // must give eight digits.
    std::int64_t IntegerValue(bool* wide, bool* isSigned) const;
    double FloatingValue() const;
    // The argument as text. Number texts are written into scratch (at least 64 bytes); the
    // result points either there or at the argument's own text.
    const char* TextValue(char* scratch, std::size_t* length) const;
    bool IsNullPointer() const { return type_ == TType::Pointer && value_.pointer == nullptr; }

private:
    TType type_;
    union {
        const char* text;
        const TString* string;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double floating;
        const void* pointer;
    } value_;
};

// The text of the cursor's current conversion applied to one argument.
TString FormatArgument(const TFormatSpec& cursor, const TFormatArg& argument);

// Format over an argument list; what the Format templates call.
TString FormatList(const char* format, const TFormatArg* args, int count);
TString FormatList(const TString& format, const TFormatArg* args, int count);

// Typed formatting: printf conversions take the arguments in order, "%N%" (N a digit) prints
// argument N as text; each argument converts by its own type. A format may come from data:
// conversions that would write through a pointer ("%n") or read an extra argument ("*") are
// never passed on to the platform's formatter.
// Both format kinds go through here; each keeps its own FormatList, so a literal format is
// never copied into a TString first.
template <typename Text, typename... Args>
TString FormatArguments(const Text& format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatList(format, nullptr, 0);
    } else {
        const TFormatArg list[] = {TFormatArg(args)...};
        return FormatList(format, list, static_cast<int>(sizeof...(Args)));
    }
}

template <typename... Args>
TString Format(const TString& format, const Args&... args) {
    return FormatArguments(format, args...);
}

template <typename... Args>
TString Format(const char* format, const Args&... args) {
    return FormatArguments(format, args...);
}

template <typename... Args>
TString& TString::AssignFormat(const TString& format, const Args&... args) {
    return *this = Format(format, args...);
}

template <typename... Args>
TString& TString::AssignFormat(const char* format, const Args&... args) {
    return *this = Format(format, args...);
}

// The platform's printf into a new string. Formats here are the program's own, never data.
TString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
TString VPrintf(const char* format, va_list args);

namespace format_detail {
inline const char* PrintfPass(const TString& text) {
    return text.CStr();
}
template <typename T>
const T& PrintfPass(const T& value) {
    return value;
}
template <typename... Args>
constexpr bool kHasString = (std::is_same<std::decay_t<Args>, TString>::value || ...);
}  // namespace format_detail

// Printf with TString arguments: each passes its text, so "%s" takes a TString as it is.
template <typename... Args, typename = std::enable_if_t<format_detail::kHasString<Args...>>>
TString Printf(const char* format, const Args&... args) {
    return Printf(format, format_detail::PrintfPass(args)...);
}

// A copy of text with every "%" doubled, for passing a text verbatim through printf-style code.
TString EscapePercent(const TString& text);

}  // namespace KS50
