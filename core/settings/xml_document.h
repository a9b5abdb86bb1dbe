#pragma once

#include <cstddef>

class TiXmlDocument;

namespace KS50 {

class TString;

// The deepest element nesting ParseXml accepts: the parser recurses once per level, and a
// document nested a few hundred thousand deep would run the thread out of stack.
constexpr int kMaxXmlNesting = 1000;

// Parses `length` bytes of XML text (UTF-8, up to the first zero byte) into the document; true
// when no error occurred. Every XML read goes through here: the parser is handed a copy
// followed by zero bytes, because it reads past the end of a text that ends inside a UTF-8
// sequence. Nothing outside the bytes given is read. A text nested deeper than
// kMaxXmlNesting is not parsed: the document is left empty with a parsing error.
bool ParseXml(TiXmlDocument& document, const char* bytes, size_t length);
// ParseXml over the text of a TString.
bool ParseString(TiXmlDocument& document, const TString& text);
// The deepest element nesting of an XML text, found without parsing it; stops counting once
// past `limit`.
int XmlNestingDepth(const char* text, size_t length, int limit);
// Reads a whole file by its virtual name through the file layer and parses it; false when the
// file cannot be opened or does not parse.
bool LoadXmlDocument(TiXmlDocument& document, const TString& name);

}  // namespace KS50
