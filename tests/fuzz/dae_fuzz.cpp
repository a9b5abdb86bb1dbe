// A COLLADA document from the bytes: checked, parsed and read as the loader does, then every
// skinned model posed by every animation at a time the first byte chooses, its skinned meshes
// skinned, and the whole container written as a model file the way the converter does.
#include <cstdint>
#include <memory>

#include "core/assets/asset_manager.h"
#include "core/model3d/container_file.h"
#include "core/model3d/p3d_writer.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

class TFixedState : public TAnimationState {
public:
    TFixedState(const std::shared_ptr<TAnimation>& animation, float time)
        : TAnimationState(animation, 1.0f), time_(time) {}
    void Update() override {}
    float GetTime() const override { return time_; }

private:
    float time_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    TAssetManager manager;
    auto file = std::make_shared<TDaeFile>("fuzz.dae");
    file->LoadFromMemory(reinterpret_cast<const char*>(input.data), input.size);
    TLhLinkList<std::shared_ptr<TAnimationState>> states;
    for (const auto& animation : *file->GetAnimations()) {
        states.PushBack(std::make_shared<TFixedState>(animation, float(input.choice) / 16.0f));
    }
    for (const auto& model : *file->GetModels()) {
        auto skinned = AssetCast<TSkinnedModel>(model);
        if (!skinned || !skinned->GetSkeleton()) {
            continue;
        }
        TSkeleton& skeleton = *skinned->GetSkeleton();
        skeleton.ApplyAnimations(states);
        skeleton.UpdateWorldMatrices();
        for (const auto& part : skinned->GetMeshData()) {
            if (auto skin = AssetCast<TSkinMesh>(part.mesh)) {
                skin->Skin(skeleton);
            }
        }
    }
    KsProtoBuf::P3dFile written;
    WriteP3dFile(*file, written);
    return 0;
}
