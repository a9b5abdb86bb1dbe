#pragma once

class TiXmlDocument;

namespace KS50 {

class TString;

// Parses XML text held in a TString (UTF-8) into the document; true when no error occurred.
bool ParseString(TiXmlDocument& document, const TString& text);
// Reads a whole file by its virtual name through the file layer and parses it; false when the
// file cannot be opened or does not parse.
bool LoadXmlDocument(TiXmlDocument& document, const TString& name);

}  // namespace KS50
