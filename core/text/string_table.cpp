#include "core/text/string_table.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

const char kMissingText[] = "#####";
const char kMissingLog[] = " ##### : Missing string for label '%s'";
// The percent sign is doubled because the line goes through Format.
const char kUnmatchedLog[] = "Non-matched percent (%%) escape found in string %s, '%s'";
const char kRefusedLog[] = "String table '%s' refused: damaged compressed data";

const char kMainFile[] = "strings.xml";
const char kStringTestKey[] = "stringtest";

// "ZXML", then the compressed and the inflated length (32-bit little-endian), then zlib data.
const char kCompressedMagic[] = "ZXML";
const size_t kCompressedHeaderSize = 12;
// A translation is a few hundred kilobytes; the bound keeps a damaged header from asking for
// gigabytes before the inflater has looked at a single byte.
const uint32_t kMaxInflatedSize = 64u << 20;

// -1 unread, else the answer read at the first successful lookup.
int g_stringTestMode = -1;

uint32_t ReadLittleEndian32(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

const char* FindText(const char* from, const char* end, const char* needle) {
    size_t n = strlen(needle);
    for (const char* p = from; p + n <= end; ++p) {
        p = static_cast<const char*>(memchr(p, needle[0], end - p));
        if (!p || p + n > end)
            return nullptr;
        if (memcmp(p, needle, n) == 0)
            return p;
    }
    return nullptr;
}

// A cell is "<Data", its attributes, ">", and the content up to the next "<".
struct TCell {
    const char* content = nullptr;
    const char* contentEnd = nullptr;
};

bool FindCell(const char* from, const char* limit, const char* end, TCell& cell) {
    const char* data = FindText(from, end, "<Data");
    if (!data || data >= limit)
        return false;
    const char* open = static_cast<const char*>(memchr(data, '>', end - data));
    if (!open)
        return false;
    const char* close = static_cast<const char*>(memchr(open + 1, '<', end - open - 1));
    if (!close)
        return false;
    cell.content = open + 1;
    cell.contentEnd = close;
    return true;
}

bool ParseCharacterReference(const char* p, const char* end, uint32_t& codepoint) {
    int base = 10;
    if (p < end && (*p == 'x' || *p == 'X')) {
        base = 16;
        ++p;
    }
    uint64_t value = 0;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            return false;
        value = value * base + d;
        if (value > 0x10FFFF)
            return false;
    }
    if (p == end || digits == 0)
        return false;
    codepoint = uint32_t(value);
    return true;
}

// The XML character rules: the five predefined entities and numeric character references.
// Anything else that starts with "&" stays as written.
TString DecodeCell(const char* p, const char* end) {
    static const struct {
        const char* text;
        char value;
    } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

    TString out;
    while (p < end) {
        const char* amp = static_cast<const char*>(memchr(p, '&', end - p));
        if (!amp) {
            out.AppendBytes(p, int(end - p));
            break;
        }
        if (amp > p)
            out.AppendBytes(p, int(amp - p));
        p = amp;
        bool decoded = false;
        if (p + 1 < end && p[1] == '#') {
            uint32_t codepoint = 0;
            if (ParseCharacterReference(p + 2, end, codepoint)) {
                out.AppendChar(codepoint);
                p = static_cast<const char*>(memchr(p, ';', end - p)) + 1;
                decoded = true;
            }
        } else {
            for (const auto& entity : kEntities) {
                size_t n = strlen(entity.text);
                if (size_t(end - p) >= n && memcmp(p, entity.text, n) == 0) {
                    out.AppendBytes(&entity.value, 1);
                    p += n;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            out.AppendBytes(p, 1);
            ++p;
        }
    }
    return out;
}

bool StartsWith(const TString& text, const char* prefix) {
    return strncmp(text.CStr(), prefix, strlen(prefix)) == 0;
}

bool ReadWholeFile(const TString& name, std::vector<char>& bytes) {
    TFile file;
    if (!file.Open(name, 0))
        return false;
    int size = file.GetSize();
    bytes.resize(size > 0 ? size_t(size) : 0);
    int read = bytes.empty() ? 0 : file.Read(bytes.data(), int(bytes.size()));
    bytes.resize(read > 0 ? size_t(read) : 0);
    return true;
}

// Adds every "string*.xml" file lying directly in one data folder ("user:" or "common:").
void ParseFolderFiles(TStringTable& table, const char* folder) {
    size_t prefixLength = strlen(folder);
    TString current;
    while (FindNextIndexedFile(folder, current, false)) {
        const char* fileName = current.CStr() + prefixLength;
        if (strncmp(fileName, "string", 6) == 0 && strstr(fileName, ".xml"))
            table.ParseFile(current);
    }
}

}  // namespace

bool TStringTable::LoadFile(const TString& name) {
    m_strings.clear();
    return ParseFile(name);
}

bool TStringTable::ParseFile(const TString& name) {
    std::vector<char> bytes;
    if (!ReadWholeFile(name, bytes))
        return false;
    return ParseMemory(bytes.data(), bytes.size(), name);
}

bool TStringTable::ParseMemory(const char* data, size_t length, const TString& source) {
    if (length == 0)
        return true;
    if (length < 4 || memcmp(data, kCompressedMagic, 4) != 0) {
        ParseRows(data, length);
        return true;
    }

    // The header comes from a file anyone can replace, so every length is checked before it is
    // trusted, and a stream that does not inflate to exactly the stated size adds nothing.
    bool sound = length >= kCompressedHeaderSize;
    uint32_t compressedLength = sound ? ReadLittleEndian32(data + 4) : 0;
    uint32_t inflatedLength = sound ? ReadLittleEndian32(data + 8) : 0;
    // A table of no bytes is never written compressed: a header that says so is damaged, and
    // the inflater would accept whatever follows it.
    sound = sound && compressedLength <= length - kCompressedHeaderSize && inflatedLength > 0 &&
            inflatedLength <= kMaxInflatedSize;
    std::unique_ptr<char[]> inflated;
    if (sound) {
        inflated.reset(new char[inflatedLength + 1]);
        uLongf produced = inflatedLength;
        int status = uncompress(reinterpret_cast<Bytef*>(inflated.get()), &produced,
                                reinterpret_cast<const Bytef*>(data + kCompressedHeaderSize),
                                compressedLength);
        sound = status == Z_OK && produced == inflatedLength;
    }
    if (!sound) {
        Log(Format(kRefusedLog, source).CStr());
        return false;
    }
    ParseRows(inflated.get(), inflatedLength);
    return true;
}

void TStringTable::ParseRows(const char* text, size_t length) {
    // The text counts up to its first zero byte: the stored file format ends a text there.
    const char* end = text + strnlen(text, length);
    const char* row = FindText(text, end, "<Row");
    while (row) {
        const char* nextRow = FindText(row + 4, end, "<Row");
        const char* rowEnd = nextRow ? nextRow : end;
        TCell labelCell;
        if (FindCell(row, rowEnd, end, labelCell)) {
            TCell textCell;
            TString value;
            if (FindCell(labelCell.contentEnd, rowEnd, end, textCell))
                value = DecodeCell(textCell.content, textCell.contentEnd);
            m_strings[DecodeCell(labelCell.content, labelCell.contentEnd)] = value;
        }
        row = nextRow;
    }
}

bool TStringTable::LoadStartupFiles() {
    bool loaded = LoadFile(kMainFile);
    ParseFolderFiles(*this, "user:");
    ParseFolderFiles(*this, "common:");
    return loaded;
}

TString TStringTable::GetString(const TString& label, const TString& a1, const TString& a2,
                                const TString& a3, const TString& a4, const TString& a5) const {
    const TString arguments[] = {a1, a2, a3, a4, a5};
    return Lookup(label, 5, arguments);
}

TString TStringTable::Lookup(const TString& label, int count, const TString* arguments) const {
    auto found = m_strings.find(label);
    TString result;
    if (found == m_strings.end() || !Expand(label, found->second, count, arguments, result)) {
        Log(Format(kMissingLog, label).CStr());
        return TString(kMissingText);
    }

    if (g_stringTestMode < 0)
        g_stringTestMode = settings_flag(kStringTestKey) ? 1 : 0;
    if (g_stringTestMode == 0)
        return result;
    TString masked;
    int characters = result.Length();
    for (int i = 0; i < characters; ++i)
        masked.AppendChar(result.CharAt(i) == ' ' ? ' ' : 'x');
    return masked;
}

void TStringTable::ForgetStringTestMode() {
    g_stringTestMode = -1;
}

// '%' is ASCII and never occurs inside a multi-byte UTF-8 sequence, so walking bytes visits the
// same escapes as walking characters.
bool TStringTable::Expand(const TString& label, const TString& text, int count,
                          const TString* arguments, TString& result) const {
    const char* p = text.CStr();
    size_t length = size_t(text.ByteLength());
    size_t i = 0;
    while (i < length) {
        const char* percent = static_cast<const char*>(memchr(p + i, '%', length - i));
        if (!percent) {
            result.AppendBytes(p + i, int(length - i));
            break;
        }
        size_t at = size_t(percent - p);
        if (at > i)
            result.AppendBytes(p + i, int(at - i));
        size_t nameStart = at + 1;
        const char* close =
            static_cast<const char*>(memchr(p + nameStart, '%', length - nameStart));
        size_t nameEnd = close ? size_t(close - p) : length;
        if (!close)
            Log(Format(kUnmatchedLog, text, label).CStr());
        if (!AppendEscape(p + nameStart, nameEnd - nameStart, count, arguments, result))
            return false;
        // An unclosed escape goes on right after its "%", so the name is copied as well.
        i = close ? nameEnd + 1 : nameStart;
    }
    return true;
}

bool TStringTable::AppendEscape(const char* name, size_t length, int count,
                                const TString* arguments, TString& result) const {
    if (length == 0) {
        result.AppendChar('%');
        return true;
    }
    bool digits = true;
    long number = 0;
    for (size_t i = 0; i < length && digits; ++i) {
        digits = name[i] >= '0' && name[i] <= '9';
        // Saturate: any number past the argument count fails the same way.
        if (digits && number <= count)
            number = number * 10 + (name[i] - '0');
    }
    if (!digits)
        return AppendLabelText(TString(name, int(length)), result);
    if (number < 1 || number > count)
        return false;
    return AppendArgument(arguments[number - 1], result);
}

bool TStringTable::AppendArgument(const TString& argument, TString& result) const {
    if (argument.CharAt(0) != '%') {
        result.Append(argument);
        return true;
    }
    if (argument.Length() == 2) {
        if (argument.CharAt(1) != '%')
            return false;
        result.AppendChar('%');
        return true;
    }
    int bytes = argument.ByteLength();
    if (argument.CStr()[bytes - 1] != '%')
        return false;
    TString label = bytes >= 2 ? TString(argument.CStr() + 1, bytes - 2) : TString();
    return AppendLabelText(label, result);
}

bool TStringTable::AppendLabelText(const TString& label, TString& result) const {
    auto found = m_strings.find(label);
    if (found == m_strings.end())
        return false;
    result.Append(found->second);
    return true;
}

void TStringTable::GetFlashStrings(TEntryList& list) const {
    size_t before = list.size();
    for (const auto& entry : m_strings) {
        if (StartsWith(entry.first, "FLASH_"))
            list.push_back(entry);
    }
    if (list.size() != before)
        return;
    for (const auto& entry : m_strings) {
        int first = 0;
        int second = 0;
        if (sscanf(entry.first.CStr(), "flash%2d_%2d", &first, &second) >= 1)
            list.push_back(entry);
    }
}

}  // namespace KS50
