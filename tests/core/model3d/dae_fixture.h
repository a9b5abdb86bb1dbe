// COLLADA documents for the importer's tests: a folder to write them into, loading them as the
// asset manager would, and small builders for the elements most documents repeat.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/model3d/container_file.h"
#include "core/model3d/mesh.h"
#include "core/model3d/message_runtime.h"
#include "core/model3d/p3d_writer.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "tests/core/model3d/model_folder.h"

namespace KS50::testing_dae {

// The root element around the given libraries, with an optional "asset" body.
inline std::string Document(const std::string& body, const std::string& asset = "") {
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" +
           (asset.empty() ? std::string() : "<asset>" + asset + "</asset>") + body + "</COLLADA>\n";
}

// A float source of `stride` named parameters (X, Y, Z, W... or the names given).
inline std::string FloatSource(const std::string& id, const std::string& values, int count,
                               const std::vector<std::string>& params) {
    std::string paramXml;
    for (const std::string& p : params) {
        paramXml += "<param name=\"" + p + "\" type=\"float\"/>";
    }
    int n = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] != ' ' && (i == 0 || values[i - 1] == ' ')) {
            ++n;
        }
    }
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
           std::to_string(n) + "\">" + values +
           "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
           std::to_string(count) + "\" stride=\"" + std::to_string(params.size()) + "\">" +
           paramXml + "</accessor></technique_common></source>";
}

// One geometry with a "vertices" element over the source `pos`.
inline std::string Geometry(const std::string& id, const std::string& sources,
                            const std::string& primitives) {
    return "<geometry id=\"" + id + "\"><mesh>" + sources + "<vertices id=\"" + id +
           "-v\"><input semantic=\"POSITION\" source=\"#" + id + "-pos\"/></vertices>" +
           primitives + "</mesh></geometry>";
}

inline std::string VertexInput(const std::string& geometryId, int offset = 0) {
    return "<input semantic=\"VERTEX\" source=\"#" + geometryId + "-v\" offset=\"" +
           std::to_string(offset) + "\"/>";
}

class TDaeTest : public testing_model3d::TModelFolder {
protected:
    // Writes the text as "user:<name>" and loads it at once.
    std::shared_ptr<TContainerFile> Load(const std::string& text,
                                         const std::string& name = "doc.dae") {
        std::filesystem::create_directories(std::filesystem::path(UserPath(name)).parent_path());
        WriteUserFile(name, text);
        return LoadFile("user:" + name);
    }
    std::shared_ptr<TContainerFile> LoadFile(const std::string& name) {
        auto container = AssetCast<TContainerFile>(TContainerFile::Create(name.c_str(), true));
        EXPECT_TRUE(container) << name;
        return container;
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
    int CountLogged(const std::string& text) const {
        const std::string log = LogText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
};

template <class List>
std::vector<std::string> Names(const List& list) {
    std::vector<std::string> names;
    for (const auto& object : list) {
        names.push_back(object->GetName().CStr());
    }
    return names;
}

inline std::vector<std::shared_ptr<TMesh>> Meshes(TContainerFile& file) {
    std::vector<std::shared_ptr<TMesh>> meshes;
    for (const auto& mesh : *file.GetMeshes()) {
        meshes.push_back(mesh);
    }
    return meshes;
}

inline std::vector<uint16_t> Indices(TMesh& mesh) {
    const uint16_t* at = mesh.GetIndices();
    return at != nullptr ? std::vector<uint16_t>(at, at + mesh.GetIndexCount())
                         : std::vector<uint16_t>();
}

// Copies the arm document and its picture (assets/models, written by
// tools/make_collada_models.py) into `userFolder`/models; its name is "user:models/arm.dae".
inline std::string CopyArm(const std::string& userFolder) {
    const std::filesystem::path from =
        (std::filesystem::path(KS50_TEST_DATA) / "../../assets/models").lexically_normal();
    const std::filesystem::path to = std::filesystem::path(userFolder) / "models";
    std::filesystem::create_directories(to / "textures");
    std::filesystem::copy_file(from / "arm.dae", to / "arm.dae",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(from / "textures/arm.png", to / "textures/arm.png",
                               std::filesystem::copy_options::overwrite_existing);
    return "user:models/arm.dae";
}

// The container written as a model file "user:models/<name>" through WriteP3dFile, and that
// file loaded.
inline std::shared_ptr<TContainerFile> Convert(TContainerFile& container,
                                               const std::string& userFolder,
                                               const std::string& name) {
    KsProtoBuf::P3dFile file;
    EXPECT_TRUE(WriteP3dFile(container, file));
    EXPECT_TRUE(file.IsInitialized());
    const std::string bytes = file.SerializeAsString();
    std::ofstream(userFolder + "/models/" + name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
    const std::string virtualName = "user:models/" + name;
    return AssetCast<TContainerFile>(TContainerFile::Create(virtualName.c_str(), true));
}

}  // namespace KS50::testing_dae
