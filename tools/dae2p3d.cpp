// dae2p3d: converts a COLLADA document into a model file, which loads without parsing XML.
//
//   dae2p3d INPUT.dae OUTPUT.p3d
//
// The document is loaded as the game would load it (textures are looked for in the "textures"
// folder beside it) and its objects are written through their own save operations. What the
// import logs (left-out elements, scaled bones) is printed on the standard error; the exit
// status is 1 when the document failed to load or the file could not be written.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/model3d/container_file.h"
#include "core/model3d/message_runtime.h"
#include "core/model3d/p3d_writer.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/render/texture_data.h"

using namespace KS50;

namespace {

// The log is a file: it is written to a private folder and copied to the standard error.
class TLogToStderr {
public:
    TLogToStderr() {
        char pattern[] = "/tmp/dae2p3d_XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder_ = pattern;
            SetLogFolder(folder_.c_str());
        }
    }
    ~TLogToStderr() {
        if (folder_.empty()) {
            return;
        }
        SetLogFolder(nullptr);
        std::ifstream in(folder_ + "/logfile.txt");
        for (std::string line; std::getline(in, line);) {
            // "Www Mmm dd hh:mm:ss yyyy: message"
            std::cerr << (line.size() > 26 ? line.substr(26) : line) << "\n";
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

// Textures keep their names, which the model file records, but load no pixels: nothing here
// draws.
class TNameOnlyTextureData : public TTextureData {
public:
    void ReleaseDeviceObjects() override {}
    void Restore() override {}
    bool SetPixels(int, int, const std::uint32_t*) override { return false; }
    bool Create(int, int, bool) override { return false; }
    void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    void Clear() override {}
    bool Lock(std::uint32_t**, int*, int) override { return false; }
    void Unlock() override {}
    bool HasDeviceTexture() const override { return false; }
};

std::unique_ptr<TTextureData> MakeNameOnlyTextureData() {
    return std::make_unique<TNameOnlyTextureData>();
}

int Convert(const char* input, const char* output) {
    // The document is read through the framework's files as "user:<its folder>/<its name>",
    // so its textures folder lies beside it.
    const std::filesystem::path path = std::filesystem::absolute(input).lexically_normal();
    TFileSystemRoots roots;
    roots.user = path.parent_path().parent_path().c_str();
    SetFileSystemRoots(roots);
    const std::string name =
        "user:" + path.parent_path().filename().string() + "/" + path.filename().string();
    SetTextureDataFactory(&MakeNameOnlyTextureData);

    TAssetManager manager;
    StartMessageRuntime();
    auto container = AssetCast<TContainerFile>(TContainerFile::Create(name.c_str(), true));
    KsProtoBuf::P3dFile file;
    if (!container || !WriteP3dFile(*container, file)) {
        std::cerr << "dae2p3d: " << input << " did not load\n";
        return 1;
    }
    if (!file.IsInitialized()) {
        std::cerr << "dae2p3d: " << input << " leaves required fields of the model file unset\n";
        return 1;
    }
    const std::string bytes = file.SerializeAsString();
    std::ofstream out(output, std::ios::binary);
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size()))) {
        std::cerr << "dae2p3d: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: dae2p3d INPUT.dae OUTPUT.p3d\n";
        return 2;
    }
    int status = 0;
    {
        TLogToStderr log;
        status = Convert(argv[1], argv[2]);
    }
    ShutdownMessageRuntime();
    return status;
}
