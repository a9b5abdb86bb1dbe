// A model file from the bytes: parsed and built as the loader does, then every skinned model
// posed by every animation at a time the first byte chooses, and its skinned meshes skinned.
#include <cstdint>
#include <memory>

#include "core/assets/asset_manager.h"
#include "core/model3d/container_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/pose_models.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    TAssetManager manager;
    auto file = std::make_shared<TP3dFile>("fuzz.p3d");
    if (!file->LoadFromMemory(input.data, input.size)) {
        return 0;
    }
    ks50_fuzz::PoseEveryModel(*file, float(input.choice) / 16.0f);
    return 0;
}
