/*
 * Turns a flat list of bones into world matrices and poses them for drawing skinned models. A bone
 * holds a rest matrix and an optional pose; its world matrix is the parent's world times its own
 * local matrix, worked out in array order. Drawing a skinned model applies the animation states,
 * updates the world matrices and then draws the parts, in that order, because mesh drawing and
 * skinning read the matrices the update leaves behind. The quaternion conversions serve both
 * posing and the message form, which stores a rest matrix as rotation and translation.
 */
#include "core/model3d/skeleton.h"

#include <cmath>

#include "core/debug/log.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/model.pb.h"
#include "core/model3d/proto/skeleton.pb.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/renderer.h"
#include "core/text/format.h"

namespace KS50 {

// The products suit a unit quaternion: (0, 0, 0.707, 0.707) gives 1 - 2 * 0.5 = 0 for the first
// two diagonal elements and 1 for the third, a quarter turn about z. The zero quaternion gives the
// identity, since all products vanish.
TMat4 QuatToMatrix(const TVec4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return TMat4(TVec4(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0),
                 TVec4(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0),
                 TVec4(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0),
                 TVec4(0, 0, 0, 1));
}

TVec4 MatrixToQuat(const TMat4& matrix) {
    TMat4 c = matrix;
    c.m[0][3] = c.m[1][3] = c.m[2][3] = 0.0f;
    // A scale or a mirroring would upset the square roots below. A uniform scale of 2 has
    // determinant 8 and enters the branch.
    if (std::fabs(c.Determinant() - 1.0f) > 0.01f) {
        TVec3 r0(c.m[0][0], c.m[0][1], c.m[0][2]);
        const TVec3 r1(c.m[1][0], c.m[1][1], c.m[1][2]);
        r0.Normalize();
        // Row 2 of the input is not read but rebuilt from rows 0 and 1, so a mirrored matrix also
        // ends as a rotation. Row 0 keeps its direction; row 1 is turned perpendicular to it.
        TVec3 r2 = TVec3::Cross(r0, r1);
        r2.Normalize();
        const TVec3 n1 = TVec3::Cross(r2, r0);
        const TVec3 rows[3] = {r0, n1, r2};
        for (int r = 0; r < 3; ++r) {
            c.m[r][0] = rows[r].x;
            c.m[r][1] = rows[r].y;
            c.m[r][2] = rows[r].z;
        }
    }
    const auto& m = c.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    TVec4 q;
    // For a rotation the trace is 4 * w * w - 1, so s is 4w. With m[0][1] = 1, m[1][0] = -1,
    // m[2][2] = 1 and zeros elsewhere, the trace is 1, s = 2.83, z = 2 / 2.83 = 0.707 and w =
    // 0.707.
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q = TVec4((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s,
                  s / 4.0f);
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // When w is small, the largest of x, y and z supplies the divisor, which keeps s away from
        // 0. A half turn about x has the diagonal (1, -1, -1): s = 4, x = 1 and the rest 0.
        const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        q = TVec4(s / 4.0f, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s,
                  (m[1][2] - m[2][1]) / s);
    } else if (m[1][1] > m[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        q = TVec4((m[1][0] + m[0][1]) / s, s / 4.0f, (m[2][1] + m[1][2]) / s,
                  (m[2][0] - m[0][2]) / s);
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
        q = TVec4((m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, s / 4.0f,
                  (m[0][1] - m[1][0]) / s);
    }
    return q;
}

// --- Bones ---

TBone::TBone(const TString& name, const TString& nodeId, int parent, const TMat4& rest)
    : rest_(rest), name_(name), nodeId_(nodeId), parent_(parent) {
    ResetPose();
}

// HasPose compares the translation's x exactly with this constant, so no other marker would do.
// The getters return the marker as well while no pose is set.
void TBone::ResetPose() {
    rotation_ = TVec4(kUnsetPose, kUnsetPose, kUnsetPose, kUnsetPose);
    translation_ = TVec3(kUnsetPose, kUnsetPose, kUnsetPose);
    scale_ = translation_;
}

void TBone::SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale) {
    rotation_ = rotation;
    translation_ = translation;
    scale_ = scale;
}

TBone TBone::FromMessage(const KsProtoBuf::Skeleton::Bone& message) {
    TVec4 q;
    TVec3 t;
    Vec4FromMessage(message.rotation().value(), q);
    Vec3FromMessage(message.translation(), t);
    TMat4 rest = QuatToMatrix(q);
    rest.m[0][3] = t.x;
    rest.m[1][3] = t.y;
    rest.m[2][3] = t.z;
    return TBone(TString(message.name().data(), int(message.name().size())),
                 TString(message.node_id().data(), int(message.node_id().size())), message.parent(),
                 rest);
}

void TBone::SaveToMessage(KsProtoBuf::Skeleton::Bone* message) const {
    message->set_name(name_.CStr(), size_t(name_.ByteLength()));
    message->set_node_id(nodeId_.CStr(), size_t(nodeId_.ByteLength()));
    // Parent 0 is left unset in the message; a root's -1 is written out.
    if (parent_ != 0) {
        message->set_parent(parent_);
    }
    Vec3ToMessage(TVec3(rest_.m[0][3], rest_.m[1][3], rest_.m[2][3]),
                  message->mutable_translation());
    // Only rotation and translation are stored: a scale in the rest matrix is not written, nor is
    // the current pose.
    Vec4ToMessage(MatrixToQuat(rest_), message->mutable_rotation()->mutable_value());
}

void TBone::UpdateWorld(const TBone* parent) {
    if (HasPose()) {
        TMat4 local = QuatToMatrix(rotation_);
        // Scaling the columns applies the scale before the rotation, along the bone's own axes. A
        // root takes its rotation and translation but not its scale.
        if (parent != nullptr) {
            const float scale[3] = {scale_.x, scale_.y, scale_.z};
            for (int column = 0; column < 3; ++column) {
                for (int row = 0; row < 3; ++row) {
                    local.m[row][column] *= scale[column];
                }
            }
        }
        local.m[0][3] = translation_.x;
        local.m[1][3] = translation_.y;
        local.m[2][3] = translation_.z;
        // The local matrix acts first, then the parent's: under an unrotated, unscaled parent at
        // (0, 1, 0), a child translated by (0, 2, 0) ends at (0, 3, 0).
        world_ = parent != nullptr ? parent->world_ * local : local;
    } else {
        world_ = parent != nullptr ? parent->world_ * rest_ : rest_;
    }
}

// --- Skeletons ---

TSkeleton::TSkeleton(const TString& name, const std::vector<TBone>& bones)
    : name_(name), bones_(bones) {
    const int count = static_cast<int>(bones_.size());
    int roots = 0;
    for (int i = 0; i < count; ++i) {
        TBone& bone = bones_[size_t(i)];
        // A parent outside the array would be read out of bounds, and a bone of its own would
        // multiply its world matrix into itself at every update.
        if (bone.GetParent() < -1 || bone.GetParent() >= count || bone.GetParent() == i) {
            bone.SetParent(-1);
            ++roots;
        }
        // The maps hold indices, not pointers, so a copied skeleton can use its copied maps as
        // they are.
        nameIndex_[bone.GetName()] = i;
        nodeIndex_[bone.GetNodeId()] = i;
    }
    if (roots > 0) {
        Log(Format("TSkeleton : %d bones of skeleton %s have no valid parent and become roots",
                   roots, name_));
    }
    UpdateWorldMatrices();
}

std::shared_ptr<TSkeleton> TSkeleton::CreateFromMessage(const KsProtoBuf::Skeleton& message) {
    std::vector<TBone> bones;
    bones.reserve(size_t(message.bones_size()));
    for (const KsProtoBuf::Skeleton::Bone& bone : message.bones()) {
        // Parents are positions in this list, so the bones keep the order of the message.
        bones.push_back(TBone::FromMessage(bone));
    }
    return std::make_shared<TSkeleton>(TString(message.name().data(), int(message.name().size())),
                                       bones);
}

void TSkeleton::SaveToMessage(KsProtoBuf::Skeleton* message) const {
    message->set_name(name_.CStr(), size_t(name_.ByteLength()));
    for (const TBone& bone : bones_) {
        bone.SaveToMessage(message->add_bones());
    }
}

// A child listed before its parent is multiplied by the world matrix the parent had after the
// previous pass.
void TSkeleton::UpdateWorldMatrices() {
    for (TBone& bone : bones_) {
        const int parent = bone.GetParent();
        bone.UpdateWorld(parent >= 0 ? &bones_[size_t(parent)] : nullptr);
    }
}

// The constructor fills the map; a bone added or replaced through the mutable GetBones does not
// change it.
int TSkeleton::FindBoneByName(const TString& name) const {
    auto found = nameIndex_.find(name);
    return found == nameIndex_.end() ? -1 : found->second;
}

int TSkeleton::FindBoneByNodeId(const TString& nodeId) const {
    auto found = nodeIndex_.find(nodeId);
    return found == nodeIndex_.end() ? -1 : found->second;
}

void TSkeleton::DrawMesh(const std::shared_ptr<TMesh>& mesh, const TString& boneName) {
    TRenderer* renderer = TRenderer::Instance();
    const int bone = boneName.IsEmpty() ? -1 : FindBoneByNodeId(boneName);
    TMat4 saved;
    if (bone >= 0) {
        renderer->GetWorldMatrix(saved);
        // In row-vector order the left factor acts first: the bone's transform, then the matrix
        // that was current.
        renderer->SetWorldMatrix(bones_[size_t(bone)].GetWorld().Transposed() * saved);
    }
    if (mesh->IsKindOf(TSkinMesh::ClassId())) {
        // The mesh holds one set of skinned vertices, which another skeleton may have overwritten,
        // so it is skinned right before its draw.
        std::static_pointer_cast<TSkinMesh>(mesh)->Skin(*this);
    }
    mesh->Draw();
    if (bone >= 0) {
        renderer->SetWorldMatrix(saved);
    }
}

// --- Skinned models ---

TSkinnedModel::TSkinnedModel(const TString& name, const std::shared_ptr<TSkeleton>& skeleton,
                             const TMeshDataList& parts, const TMat4& transform)
    : TModelImpl(name, parts, transform),
      skeleton_(skeleton ? std::make_shared<TSkeleton>(*skeleton) : nullptr) {
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TSkinnedModel> TSkinnedModel::CreateFromMessage(const TString& baseName,
                                                                const KsProtoBuf::Model& message) {
    if (!message.has_skeleton()) {
        return nullptr;
    }
    const std::shared_ptr<TSkeleton> skeleton = TSkeleton::CreateFromMessage(message.skeleton());
    TMeshDataList parts;
    BuildMeshDataList(baseName, message, parts);
    TMat4 transform;
    Mat4FromMessage(message.transform(), transform);
    const TString name(message.name().data(), int(message.name().size()));
    auto model = std::make_shared<TSkinnedModel>(name, skeleton, parts, transform);
    RegisterObject(baseName, name, model);
    return model;
}

void TSkinnedModel::Draw(const TMeshDataList& parts, const TAnimationStateList& states,
                         const TMat4& world) {
    EnsureLoaded();
    if (!skeleton_) {
        TModelImpl::Draw(parts, states, world);
        return;
    }
    skeleton_->ApplyAnimations(states);
    skeleton_->UpdateWorldMatrices();
    DrawParts(parts, world, skeleton_.get());
}

TMat4 TSkinnedModel::QueryTransform(const TString& /*name*/, int /*which*/) {
    EnsureLoaded();
    return TMat4();
}

void TSkinnedModel::SaveToMessage(KsProtoBuf::Model* message) {
    // Calling mutable_skeleton creates the field, and CreateFromMessage takes its presence to mean
    // a skinned model, so it is touched only when there is a skeleton.
    if (skeleton_) {
        skeleton_->SaveToMessage(message->mutable_skeleton());
    }
    TModelImpl::SaveToMessage(message);
}

}  // namespace KS50
