// Skinned meshes: a mesh whose vertices follow the bones of a skeleton, posed on the processor.
// The inner mesh holds the rest pose, the indices and the primitive type; skinning writes the
// posed vertices into the skinned mesh's own copy, which is allocated once and then rewritten
// in place at every skinning.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/math/matrix.h"
#include "core/model3d/mesh.h"

namespace KsProtoBuf {
class Skin;
}

namespace KS50 {

class TSkeleton;

// The bone influences of one vertex: the leading entries with a non-zero weight, at most four.
struct TSkinVertex {
    static constexpr uint16_t kNoBone = 0xFFFF;
    uint16_t bones[4] = {kNoBone, kNoBone, kNoBone, kNoBone};
    float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
};

struct TSkinBoneMatrices {
    TMat4 inverseBind;  // takes a rest-pose point into the bone's space
    TMat4 skin;         // the bone's world matrix times the inverse bind matrix
    TMat4 normal;       // the transpose of the inverse of the skin matrix
};

class TSkinMesh : public TMesh {
public:
    // One bone record per inverse bind matrix; as many bone names are needed.
    TSkinMesh(const TString& name, const std::shared_ptr<TMesh>& inner,
              const std::vector<TSkinVertex>& skinVertices,
              const std::vector<TMat4>& inverseBindMatrices, const std::vector<TString>& boneNames);

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TSkinMesh::ClassId); }
    const char* GetClassName() const override { return "TSkinMesh"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TMesh::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    // The skinned mesh of the message, registered under its key after its inner mesh. Empty,
    // logged, when its lists disagree (an entry per vertex, at most four influences, a weight
    // per index, a matrix per bone name) or its inner mesh builds nothing.
    static std::shared_ptr<TSkinMesh> CreateFromMessage(const TString& baseName,
                                                        const KsProtoBuf::Skin& message);

    // Poses the copy from the skeleton's current world matrices.
    void Skin(const TSkeleton& skeleton);

    bool LoadData() override { return GetLoadState() == kAssetLoaded; }
    // The last pose, or the inner mesh's rest pose before the first skinning.
    void Draw() override;
    const uint16_t* GetIndices() const override { return inner_->GetIndices(); }
    int GetIndexCount() const override { return inner_->GetIndexCount(); }
    int GetVertexCount() const override { return inner_->GetVertexCount(); }
    int GetPrimitiveType() const override { return inner_->GetPrimitiveType(); }
    TMeshVertex* GetMeshVertices() override;
    TVertex* GetColorVertices() override;
    void SaveSkinToMessage(KsProtoBuf::Skin* message) const;

    const std::shared_ptr<TMesh>& GetInnerMesh() const { return inner_; }
    const std::vector<TSkinBoneMatrices>& GetBoneMatrices() const { return boneMatrices_; }

private:
    void CopyVertices();
    void UpdateBoneMatrices(const TSkeleton& skeleton);
    // The cached skeleton bone of every bone name, rebuilt when the skeleton's names at those
    // places no longer match: skeletons of one name may order their bones differently.
    const std::vector<int>& BoneMapping(const TSkeleton& skeleton);
    void SkinVertex(int i);
    void SkinColorVertex(int i);

    std::shared_ptr<TMesh> inner_;
    std::vector<TSkinVertex> skinVertices_;
    std::unique_ptr<TMeshVertex[]> litCopy_;
    std::unique_ptr<TVertex[]> colorCopy_;
    std::vector<TSkinBoneMatrices> boneMatrices_;
    // Skeleton bone index per bone name; -1 for a name the skeleton lacks.
    std::map<TString, std::vector<int>> boneCache_;
    std::vector<TString> boneNames_;
};

}  // namespace KS50
