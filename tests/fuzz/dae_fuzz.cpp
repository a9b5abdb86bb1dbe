// A COLLADA document from the bytes: checked, parsed and read as the loader does, then every
// skinned model posed by every animation at a time the first byte chooses, its skinned meshes
// skinned, and the whole container written as a model file the way the converter does.
#include <cstdint>
#include <memory>

#include "core/assets/asset_manager.h"
#include "core/model3d/container_file.h"
#include "core/model3d/p3d_writer.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/pose_models.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    TAssetManager manager;
    auto file = std::make_shared<TDaeFile>("fuzz.dae");
    file->LoadFromMemory(reinterpret_cast<const char*>(input.data), input.size);
    ks50_fuzz::PoseEveryModel(*file, float(input.choice) / 16.0f);
    KsProtoBuf::P3dFile written;
    WriteP3dFile(*file, written);
    return 0;
}
