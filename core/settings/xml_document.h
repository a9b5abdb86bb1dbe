#pragma once

#include <cstddef>

class TiXmlDocument;

namespace KS50 {

class TString;

// Parses `length` bytes of XML text (UTF-8, up to the first zero byte) into the document; true
// when no error occurred. Every XML read goes through here: the parser is handed a copy
// followed by zero bytes, because it reads past the end of a text that ends inside a UTF-8
// sequence. Nothing outside the bytes given is read.
bool ParseXml(TiXmlDocument& document, const char* bytes, size_t length);
// ParseXml over the text of a TString.
bool ParseString(TiXmlDocument& document, const TString& text);
// Reads a whole file by its virtual name through the file layer and parses it; false when the
// file cannot be opened or does not parse.
bool LoadXmlDocument(TiXmlDocument& document, const TString& name);

}  // namespace KS50
