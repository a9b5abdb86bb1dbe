#include "core/settings/xml_document.h"

#include <tinyxml.h>

#include <vector>

#include "core/files/file.h"
#include "core/text/string.h"

namespace KS50 {

bool ParseString(TiXmlDocument& document, const TString& text) {
    document.Parse(text.CStr(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

bool LoadXmlDocument(TiXmlDocument& document, const TString& name) {
    TFile file;
    if (!file.Open(name, 0))
        return false;
    int size = file.GetSize();
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    int read = bytes.empty() ? 0 : file.Read(bytes.data(), int(bytes.size()));
    file.Close();
    return ParseString(document, read > 0 ? TString(bytes.data(), read) : TString());
}

}  // namespace KS50
