#include "core/settings/xml_document.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/file.h"
#include "core/text/string.h"

namespace KS50 {

namespace {

// TinyXML steps over a whole UTF-8 sequence at once, as long as its lead byte says, without
// looking for the end of the text on the way: a text that ends inside a sequence would be
// read past its zero byte. This many zero bytes after the text hold the longest step and the
// few characters it then looks at.
constexpr size_t kZeroPadding = 16;

}  // namespace

int XmlNestingDepth(const char* text, size_t length, int limit) {
    const char* at = text;
    const char* end = text + length;
    int depth = 0;
    int deepest = 0;
    auto skipPast = [&at, end](const char* mark) {
        const size_t n = std::strlen(mark);
        while (at < end && (size_t(end - at) < n || std::memcmp(at, mark, n) != 0)) {
            ++at;
        }
        at = at < end ? at + n : end;
    };
    while (at < end && deepest <= limit) {
        at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
        if (at == nullptr) {
            break;
        }
        ++at;
        if (at < end && *at == '/') {
            --depth;
            skipPast(">");
        } else if (end - at >= 3 && std::memcmp(at, "!--", 3) == 0) {
            skipPast("-->");
        } else if (end - at >= 8 && std::memcmp(at, "![CDATA[", 8) == 0) {
            skipPast("]]>");
        } else if (at < end && (*at == '!' || *at == '?')) {
            skipPast(">");
        } else {
            // A start tag; attribute values may hold '>' and '/'.
            char quote = 0;
            char last = 0;
            while (at < end && (quote != 0 || *at != '>')) {
                if (quote != 0) {
                    quote = *at == quote ? 0 : quote;
                } else if (*at == '"' || *at == '\'') {
                    quote = *at;
                } else if (*at != ' ' && *at != '\t' && *at != '\n' && *at != '\r') {
                    last = *at;
                }
                ++at;
            }
            if (last != '/') {
                ++depth;
                deepest = depth > deepest ? depth : deepest;
            }
        }
    }
    return deepest;
}

bool ParseXml(TiXmlDocument& document, const char* bytes, size_t length) {
    // The text ends at its first zero byte, as the parser would read it.
    const void* zero = bytes != nullptr ? std::memchr(bytes, 0, length) : nullptr;
    if (zero != nullptr) {
        length = size_t(static_cast<const char*>(zero) - bytes);
    }
    if (length > 0 && XmlNestingDepth(bytes, length, kMaxXmlNesting) > kMaxXmlNesting) {
        document.Clear();
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr,
                          TIXML_ENCODING_UTF8);
        return false;
    }
    std::vector<char> padded(length + kZeroPadding, '\0');
    if (length > 0) {
        std::copy(bytes, bytes + length, padded.begin());
    }
    document.Parse(padded.data(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

bool ParseString(TiXmlDocument& document, const TString& text) {
    return ParseXml(document, text.CStr(), size_t(text.ByteLength()));
}

bool LoadXmlDocument(TiXmlDocument& document, const TString& name) {
    TFile file;
    if (!file.Open(name, 0))
        return false;
    int size = file.GetSize();
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    int read = bytes.empty() ? 0 : file.Read(bytes.data(), int(bytes.size()));
    file.Close();
    return ParseXml(document, bytes.data(), read > 0 ? size_t(read) : 0);
}

}  // namespace KS50
