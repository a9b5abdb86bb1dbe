// The COLLADA load: the document read through the file layer and checked, then the reader's
// steps in their order (geometries, visual scenes with what they pull in, animations).
#include "core/model3d/dae_reader.h"

#include <cstring>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/model3d/dae_xml.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/mesh.h"
#include "core/model3d/skeleton.h"
#include "core/render/texture.h"
#include "core/settings/xml_document.h"
#include "core/text/format.h"

namespace KS50 {

using namespace dae;

namespace {

// The row and column (from 1) just past the last character of the text.
void EndOfText(const char* bytes, size_t size, int& row, int& column) {
    // The column counts bytes, and a nul ends the text before size does. For "a\nbc" the row goes
    // to 2 at the line break, then b and c move the column to 3, so the result is row 2, column 3.
    row = 1;
    column = 1;
    for (size_t i = 0; i < size && bytes[i] != 0; ++i) {
        if (bytes[i] == '\n') {
            ++row;
            column = 1;
        } else {
            ++column;
        }
    }
}

}  // namespace

// The whole load runs inside this constructor, so a constructed reader already holds its contents.
// The texture folder and the unit scale have to be settled before the first read step, since the
// steps use them.
TDaeReader::TDaeReader(const TString& documentName, const TiXmlElement* root,
                       const TString& textureFolder, const TString& fileName, size_t documentBytes)
    : documentName_(documentName),
      fileName_(fileName.IsEmpty() ? documentName : fileName),
      textureFolder_(textureFolder),
      documentBytes_(documentBytes),
      root_(root) {
    if (textureFolder_.IsEmpty()) {
        // The "textures" folder beside the document.
        const TString folder = FolderOfPath(documentName_);
        textureFolder_ = folder.IsEmpty() ? TString("textures") : folder + "/textures";
    }
    // One trailing slash is cut, so "art/textures/" and "art/textures" give the same folder and a
    // later join with "/" does not double it.
    const int length = textureFolder_.ByteLength();
    if (length > 0 && textureFolder_.CStr()[length - 1] == '/') {
        textureFolder_ = TString(textureFolder_.CStr(), length - 1);
    }
    // The scale stays 1 unless the unit element has a readable meter attribute; a document in
    // centimetres gives 0.01.
    double meter = 0;
    if (const TiXmlElement* unit = Child(Child(root_, "asset"), "unit")) {
        if (unit->QueryDoubleAttribute("meter", &meter) == TIXML_SUCCESS) {
            unitScale_ = float(meter);
        }
    }
    // The up axis is not applied: coordinates are taken as they stand.
    success_ = ReadGeometries() && success_;
    // The call stands left of && so that it runs even after an earlier step failed. Scenes follow
    // the geometries because they look their parts up in geometryParts_.
    success_ = ReadVisualScene() && success_;
    success_ = ReadAnimations() && success_;
    // Unread kinds are only reported; they do not change success_. The set has already dropped
    // repeats.
    if (!unread_.empty()) {
        std::string kinds;
        for (const std::string& kind : unread_) {
            kinds += (kinds.empty() ? "" : ", ") + kind;
        }
        LogFault("document", "holds what is not read: " + kinds);
    }
}

TDaeReader::~TDaeReader() = default;

void TDaeReader::LogFault(const std::string& where, const std::string& what) const {
    Log(Format("COLLADA file %s: %s: %s", fileName_, where.c_str(), what.c_str()));
}

bool TDaeReader::CountFits(int64_t values, int64_t count, size_t textBytes,
                           const std::string& where) {
    // A document of 5000 bytes can back at most 5000 values, so a count of 4000000000 is refused
    // before a list is sized by it. Without a known document size the limit comes from the list's
    // own text.
    const uint64_t limit = documentBytes_ > 0 ? documentBytes_ : MaxValues(textBytes);
    if (values >= 0 && uint64_t(values) <= limit) {
        return true;
    }
    LogFault(where, "count " + std::to_string(count) + " past what " +
                        (documentBytes_ > 0 ? "the document's " + std::to_string(documentBytes_)
                                            : "its text of " + std::to_string(textBytes)) +
                        " bytes can hold");
    return false;
}

// Without an asset manager the mesh is left unregistered, though callers still keep it in the
// contents. With "body" and "body_" taken, the mesh is registered as "body__".
void TDaeReader::RegisterUnique(const std::string& name, const std::shared_ptr<TMesh>& mesh) {
    TAssetManager* manager = TAssetManager::Get();
    if (manager == nullptr) {
        return;
    }
    std::string unique = name;
    while (manager->FindAsset(TString(unique.c_str(), int(unique.size())))) {
        unique += "_";
    }
    manager->RegisterAsset(TString(unique.c_str(), int(unique.size())), mesh, false);
}

// The file is read only from the not-loaded state. In other states the answer comes from the state
// alone, without touching the file.
bool TDaeFile::LoadData() {
    const int state = GetLoadState();
    if (state != kAssetNotLoaded) {
        return state == kAssetLoaded;
    }
    std::vector<char> bytes;
    return ReadWholeFile(bytes) && LoadFromMemory(bytes.data(), bytes.size());
}

bool TDaeFile::LoadFromMemory(const char* bytes, size_t size) {
    TiXmlDocument document;
    // An empty document is let through here on purpose: it has no root element and gets the
    // clearer message below.
    if (!ParseXml(document, bytes, size) &&
        document.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        // A document nested too deep is refused before parsing; only a failed one is counted
        // again, to say so.
        if (XmlNestingDepth(bytes, size, TDaeReader::kMaxDepth) > TDaeReader::kMaxDepth) {
            Log(Format("COLLADA file %s: document: elements nested deeper than %d",
                       GetFileName(), TDaeReader::kMaxDepth));
            return false;
        }
        int row = document.ErrorRow();
        int column = document.ErrorCol();
        if (row == 0) {
            // The parser gives no place when the text ends inside an element: that end is it.
            EndOfText(bytes, size, row, column);
        }
        Log(Format("COLLADA file %s: document: %s at row %d, column %d", GetFileName(),
                   document.ErrorDesc(), row, column));
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        Log(Format("ERROR: Collada File %s has no root element.", GetFileName()));
        return false;
    }
    if (std::strcmp(root->Value(), "COLLADA") != 0) {
        Log(Format("ERROR: Collada File %s missing 'COLLADA' element.", GetFileName()));
        return false;
    }
    // The reader keeps a pointer into the parsed document, so the document is declared first and
    // outlives it. Contents are published before the result is looked at: a document with one
    // broken geometry still delivers the rest, while the return value is false.
    TDaeReader reader(GetBaseName(), root, TString(), GetFileName(), size);
    Publish(reader.GetContents());
    RegisterContents();
    return reader.Succeeded();
}

}  // namespace KS50
