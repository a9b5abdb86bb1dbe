// What the model fuzz targets do with a container once it is read: every skinned model posed
// by every animation at one time, and its skinned meshes skinned.
#pragma once

#include <memory>

#include "core/model3d/container_file.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"

namespace ks50_fuzz {

class TFixedState : public KS50::TAnimationState {
public:
    TFixedState(const std::shared_ptr<KS50::TAnimation>& animation, float time)
        : TAnimationState(animation, 1.0f), time_(time) {}
    void Update() override {}
    float GetTime() const override { return time_; }

private:
    float time_;
};

inline void PoseEveryModel(KS50::TContainerFile& file, float time) {
    using namespace KS50;
    TLhLinkList<std::shared_ptr<TAnimationState>> states;
    for (const auto& animation : *file.GetAnimations()) {
        states.PushBack(std::make_shared<TFixedState>(animation, time));
    }
    for (const auto& model : *file.GetModels()) {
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
}

}  // namespace ks50_fuzz
