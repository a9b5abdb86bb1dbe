// Skeletons and skinned models. Bone matrices act on column vectors (translation in the fourth
// column), the transpose of the renderer's row-vector convention; a part drawn under a bone
// takes the transpose of the bone's world matrix. Skeletons are not assets: each skinned model
// keeps a private copy, so models that share a description pose independently.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/model3d/model.h"
#include "core/text/string.h"

namespace KsProtoBuf {
class Skeleton;
class Skeleton_Bone;
}  // namespace KsProtoBuf

namespace KS50 {

// Marks an unset pose component in every element: the most negative finite float.
constexpr float kUnsetPose = -3.4028235e38f;

// The rotation of a quaternion (x, y, z, w; w scalar), used as given, without normalising.
TMat4 QuatToMatrix(const TVec4& q);
// The rotation part of a column-vector matrix as a unit quaternion; a matrix whose
// determinant is off by more than 0.01 is re-orthonormalised first.
TVec4 MatrixToQuat(const TMat4& m);

class TBone {
public:
    TBone(const TString& name, const TString& nodeId, int parent, const TMat4& rest);
    virtual ~TBone() = default;
    TBone(const TBone&) = default;
    TBone& operator=(const TBone&) = default;

    static TBone FromMessage(const KsProtoBuf::Skeleton_Bone& message);
    void SaveToMessage(KsProtoBuf::Skeleton_Bone* message) const;

    void ResetPose();
    void SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale);
    bool HasPose() const { return translation_.x != kUnsetPose; }
    // World from the pose (or the rest matrix) and the parent's world; null for a root.
    void UpdateWorld(const TBone* parent);

    const TMat4& GetWorld() const { return world_; }
    const TMat4& GetRest() const { return rest_; }
    const TVec4& GetRotation() const { return rotation_; }
    const TVec3& GetTranslation() const { return translation_; }
    const TVec3& GetScale() const { return scale_; }
    const TString& GetName() const { return name_; }
    const TString& GetNodeId() const { return nodeId_; }
    int GetParent() const { return parent_; }
    void SetParent(int parent) { parent_ = parent; }

private:
    TMat4 world_;
    TVec4 rotation_;
    TVec3 translation_;
    TVec3 scale_;
    TMat4 rest_;
    TString name_;
    TString nodeId_;
    int parent_;
};

class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
public:
    // A parent index outside -1..count-1, or the bone's own, makes the bone a root (logged
    // once per skeleton); a parent after its child stays as written.
    TSkeleton(const TString& name, const std::vector<TBone>& bones);
    TSkeleton(const TSkeleton& other) = default;
    virtual ~TSkeleton() = default;

    static std::shared_ptr<TSkeleton> CreateFromMessage(const KsProtoBuf::Skeleton& message);
    void SaveToMessage(KsProtoBuf::Skeleton* message) const;

    // One pass in array order: a parent must come before its children to be current.
    void UpdateWorldMatrices();
    // Poses every bone from the states' weighted samples; bones no state moves are unset.
    void ApplyAnimations(const TAnimationStateList& states);
    // Draws the mesh under the bone with that node identifier (or under the current world
    // matrix), skinning it first when it is a skinned mesh.
    void DrawMesh(const std::shared_ptr<TMesh>& mesh, const TString& boneName);

    const TString& GetName() const { return name_; }
    const std::vector<TBone>& GetBones() const { return bones_; }
    std::vector<TBone>& GetBones() { return bones_; }
    // The index of the (last) bone of that name or node identifier; -1 when none.
    int FindBoneByName(const TString& name) const;
    int FindBoneByNodeId(const TString& nodeId) const;

private:
    TString name_;
    std::vector<TBone> bones_;
    std::map<TString, int> nameIndex_;
    std::map<TString, int> nodeIndex_;
};

class TSkinnedModel : public TModelImpl {
public:
    // The skeleton (may be empty) is copied. Built loaded.
    TSkinnedModel(const TString& name, const std::shared_ptr<TSkeleton>& skeleton,
                  const TMeshDataList& parts, const TMat4& transform);

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TSkinnedModel::ClassId);
    }
    const char* GetClassName() const override { return "TSkinnedModel"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TModelImpl::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    // Empty, without a message, when the message has no skeleton; registered under its key.
    static std::shared_ptr<TSkinnedModel> CreateFromMessage(const TString& baseName,
                                                            const KsProtoBuf::Model& message);

    void Draw(const TMeshDataList& parts, const TAnimationStateList& states,
              const TMat4& world) override;
    TMat4 QueryTransform(const TString& name, int which) override;
    void SaveToMessage(KsProtoBuf::Model* message) override;

    const std::shared_ptr<TSkeleton>& GetSkeleton() const { return skeleton_; }

private:
    std::shared_ptr<TSkeleton> skeleton_;
};

}  // namespace KS50
