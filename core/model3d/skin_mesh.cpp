/*
 * Deforms a mesh on the CPU so that its vertices follow the bones of a skeleton. The inner mesh
 * keeps the rest vertices; Skin copies them once, combines each bone's world matrix with its
 * inverse bind matrix and blends up to four bones per vertex from the rest data into the copy,
 * which Draw then submits. The copy and the bone matrices are overwritten by each skinning, so
 * Skin and Draw belong together for one skeleton at a time. Bones are matched by name, and the
 * match is cached per skeleton name.
 */
#include "core/model3d/skin_mesh.h"

#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/skin.pb.h"
#include "core/model3d/skeleton.h"
#include "core/text/format.h"

namespace KS50 {

// The inner mesh must not be null, and its vertex count must not grow later, as the skin records
// are sized here. The inverse bind matrices set the number of bones: with 3 matrices and 2 names
// the third name is empty, and a fourth name would be cut.
TSkinMesh::TSkinMesh(const TString& name, const std::shared_ptr<TMesh>& inner,
                     const std::vector<TSkinVertex>& skinVertices,
                     const std::vector<TMat4>& inverseBindMatrices,
                     const std::vector<TString>& boneNames)
    : TMesh(name), inner_(inner), skinVertices_(skinVertices), boneNames_(boneNames) {
    boneMatrices_.resize(inverseBindMatrices.size());
    for (size_t i = 0; i < inverseBindMatrices.size(); ++i) {
        boneMatrices_[i].inverseBind = inverseBindMatrices[i];
    }
    // Every vertex has its record and every bone its name, so skinning reads inside the lists.
    skinVertices_.resize(size_t(inner_->GetVertexCount()));
    boneNames_.resize(boneMatrices_.size());
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TSkinMesh> TSkinMesh::CreateFromMessage(const TString& baseName,
                                                        const KsProtoBuf::Skin& message) {
    const TString name(message.name().data(), int(message.name().size()));
    auto reject = [&](const char* why) {
        Log(Format("TSkinMesh : Skin %s of %s rejected: %s", name, baseName, why));
        return nullptr;
    };
    const uint32_t boneCount = uint32_t(message.bone_matrices_size());
    // Names and matrices are paired by index, and so are skin entries and vertices below; a
    // difference in number would leave some without a partner.
    if (message.bone_names_size() != message.bone_matrices_size()) {
        return reject("its bone names and matrices differ in number");
    }
    if (message.skin_data_size() != message.mesh().vertices_size()) {
        return reject("its skin entries and vertices differ in number");
    }
    std::vector<TSkinVertex> skinVertices(size_t(message.skin_data_size()));
    for (int i = 0; i < message.skin_data_size(); ++i) {
        const KsProtoBuf::Skin::VertexSkinData& data = message.skin_data(i);
        // A vertex record has four slots, so a fifth influence would be written past them.
        if (data.bone_indices_size() > 4) {
            return reject("a vertex has more than four influences");
        }
        if (data.bone_indices_size() != data.weights_size()) {
            return reject("a vertex has not one weight per bone index");
        }
        TSkinVertex& to = skinVertices[size_t(i)];
        for (int j = 0; j < data.bone_indices_size(); ++j) {
            // Judged before the cut to 16 bits, which could turn a stray index into a real one.
            const uint32_t bone = data.bone_indices(j);
            // With 10 bones, index 65537 would become 1 when cut to 16 bits; compared in full it
            // becomes kNoBone. The second test keeps a real index from being equal to the marker.
            to.bones[j] = bone < boneCount && bone < TSkinVertex::kNoBone
                              ? static_cast<uint16_t>(bone)
                              : TSkinVertex::kNoBone;
            // The weight stays even beside kNoBone: the skinning loops end at the first zero
            // weight, so clearing it would hide the influences that follow.
            to.weights[j] = data.weights(j);
        }
    }
    const std::shared_ptr<TMeshImpl> inner = TMeshImpl::CreateFromMessage(baseName, message.mesh());
    if (!inner) {
        return reject("its mesh builds nothing");
    }
    std::vector<TMat4> matrices(boneCount);
    for (uint32_t i = 0; i < boneCount; ++i) {
        Mat4FromMessage(message.bone_matrices(int(i)), matrices[i]);
    }
    std::vector<TString> names;
    names.reserve(boneCount);
    for (const std::string& boneName : message.bone_names()) {
        names.emplace_back(boneName.data(), int(boneName.size()));
    }
    auto mesh = std::make_shared<TSkinMesh>(name, inner, skinVertices, matrices, names);
    RegisterObject(baseName, name, mesh);
    return mesh;
}

// Copies at the first call and keeps the buffers afterwards. Whole vertices are copied because
// skinning rewrites only some of their fields. If the inner mesh offers neither format, both
// pointers stay empty and Draw falls back to the inner mesh.
void TSkinMesh::CopyVertices() {
    if (litCopy_ || colorCopy_) {
        return;
    }
    const size_t count = size_t(inner_->GetVertexCount());
    if (const TMeshVertex* lit = inner_->GetMeshVertices()) {
        litCopy_.reset(new TMeshVertex[count]);
        std::memcpy(litCopy_.get(), lit, count * sizeof(TMeshVertex));
    } else if (const TVertex* colored = inner_->GetColorVertices()) {
        colorCopy_.reset(new TVertex[count]);
        std::memcpy(colorCopy_.get(), colored, count * sizeof(TVertex));
    }
}

// Returns the copy that gets drawn, or null when the vertices are coloured ones. Positions and
// normals written through it last until the next Skin, which computes them again from the rest
// vertices.
TMeshVertex* TSkinMesh::GetMeshVertices() {
    CopyVertices();
    return litCopy_.get();
}

TVertex* TSkinMesh::GetColorVertices() {
    CopyVertices();
    return colorCopy_.get();
}

// Gives, for each bone of the skin, its index in the skeleton or -1. Skin names (hip, knee)
// against skeleton bones (knee, hip) give (1, 0). The reference points into the cache.
const std::vector<int>& TSkinMesh::BoneMapping(const TSkeleton& skeleton) {
    std::vector<int>& mapping = boneCache_[skeleton.GetName()];
    const std::vector<TBone>& bones = skeleton.GetBones();
    bool matches = mapping.size() == boneNames_.size();
    for (size_t i = 0; matches && i < mapping.size(); ++i) {
        const int b = mapping[i];
        // Different skeletons can share a name, so a cached entry is checked before use: an index
        // must still lead to a bone of that name, and a -1 must still find none.
        matches = b < 0 ? skeleton.FindBoneByName(boneNames_[i]) < 0
                        : size_t(b) < bones.size() && bones[size_t(b)].GetName() == boneNames_[i];
    }
    if (matches) {
        return mapping;
    }
    mapping.assign(boneNames_.size(), -1);
    int missing = 0;
    for (size_t i = 0; i < boneNames_.size(); ++i) {
        mapping[i] = skeleton.FindBoneByName(boneNames_[i]);
        missing += mapping[i] < 0 ? 1 : 0;
    }
    if (missing > 0) {
        // Reached only when the mapping is rebuilt, so repeated draws with a matching cache entry
        // do not log again.
        Log(Format("TSkinMesh : %d bones of skin %s are not in skeleton %s and stay at rest",
                   missing, GetName(), skeleton.GetName()));
    }
    return mapping;
}

void TSkinMesh::UpdateBoneMatrices(const TSkeleton& skeleton) {
    const std::vector<int>& mapping = BoneMapping(skeleton);
    const std::vector<TBone>& bones = skeleton.GetBones();
    for (size_t i = 0; i < boneMatrices_.size(); ++i) {
        TSkinBoneMatrices& matrices = boneMatrices_[i];
        if (mapping[i] < 0) {
            // Both matrices are reset, since they may hold values from a skeleton that did have
            // this bone.
            matrices.skin = TMat4();
            matrices.normal = TMat4();
            continue;
        }
        // The inverse bind matrix acts first and takes the vertex into the bone's space; the world
        // matrix then carries it to the posed place. If the two are inverses of each other, the
        // vertex does not move.
        matrices.skin = bones[size_t(mapping[i])].GetWorld() * matrices.inverseBind;
        // The inverse transpose keeps normals perpendicular under uneven scale: a scale of (2, 1,
        // 1) multiplies a normal's x by 0.5. It also moves the translation into the fourth row, so
        // ApplyColumn adds none to a normal.
        matrices.normal = matrices.skin.Inverse().Transposed();
    }
}

void TSkinMesh::Skin(const TSkeleton& skeleton) {
    CopyVertices();
    UpdateBoneMatrices(skeleton);
    const int count = inner_->GetVertexCount();
    if (litCopy_) {
        for (int i = 0; i < count; ++i) {
            SkinVertex(i);
        }
    } else if (colorCopy_) {
        for (int i = 0; i < count; ++i) {
            SkinColorVertex(i);
        }
    }
}

namespace {

// Rows 0 to 2 of a column-vector matrix applied to a point.
inline void ApplyColumn(const TMat4& m, float x, float y, float z, float out[3]) {
    out[0] = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3];
    out[1] = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3];
    out[2] = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3];
}

inline void NormalizeInPlace(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of being divided by its length.
    if (length != 0.0f) {
        const float inverse = 1.0f / length;
        v[0] *= inverse;
        v[1] *= inverse;
        v[2] *= inverse;
    }
}

}  // namespace

void TSkinMesh::SkinVertex(int i) {
    // Reading from the inner mesh, not from the copy, keeps one pose from piling up on the last.
    const TMeshVertex& rest = inner_->GetMeshVertices()[i];
    const TSkinVertex& skin = skinVertices_[size_t(i)];
    TMeshVertex& out = litCopy_[size_t(i)];
    const size_t boneCount = boneMatrices_.size();
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    int applied = 0;
    // Influences must be packed at the front: weights (0.5, 0, 0.5) apply only the first.
    for (int j = 0; j < 4 && skin.weights[j] != 0.0f; ++j) {
        const uint16_t b = skin.bones[j];
        // The range test also covers records given straight to the constructor, which did not pass
        // the checks of CreateFromMessage.
        if (b == TSkinVertex::kNoBone || b >= boneCount) {
            continue;
        }
        const float w = skin.weights[j];
        const TSkinBoneMatrices& matrices = boneMatrices_[b];
        float p[3];
        float n[3];
        ApplyColumn(matrices.skin, rest.x, rest.y, rest.z, p);
        ApplyColumn(matrices.normal, rest.nx, rest.ny, rest.nz, n);
        // Unit length here lets the weight alone decide each bone's share, whatever its scale.
        NormalizeInPlace(n);
        for (int k = 0; k < 3; ++k) {
            // Weights 0.75 and 0.25 on bones that put x at 0 and 4 give 1. The sum is not divided
            // by the total weight, so the weights are expected to add up to 1.
            position[k] += w * p[k];
            normal[k] += w * n[k];
        }
        ++applied;
    }
    if (applied == 0) {
        // Without an influence the vertex stays where it rests, not at the origin.
        out.x = rest.x;
        out.y = rest.y;
        out.z = rest.z;
        out.nx = rest.nx;
        out.ny = rest.ny;
        out.nz = rest.nz;
        return;
    }
    // A blend of unit normals is shorter than 1: (1, 0, 0) and (0, 1, 0) at half weight each give
    // length 0.707.
    NormalizeInPlace(normal);
    out.x = position[0];
    out.y = position[1];
    out.z = position[2];
    out.nx = normal[0];
    out.ny = normal[1];
    out.nz = normal[2];
}

// Blends as SkinVertex does, but positions only; the other fields keep what CopyVertices brought
// over.
void TSkinMesh::SkinColorVertex(int i) {
    const TVertex& rest = inner_->GetColorVertices()[i];
    const TSkinVertex& skin = skinVertices_[size_t(i)];
    TVertex& out = colorCopy_[size_t(i)];
    const size_t boneCount = boneMatrices_.size();
    float position[3] = {0, 0, 0};
    int applied = 0;
    for (int j = 0; j < 4 && skin.weights[j] != 0.0f; ++j) {
        const uint16_t b = skin.bones[j];
        if (b == TSkinVertex::kNoBone || b >= boneCount) {
            continue;
        }
        float p[3];
        ApplyColumn(boneMatrices_[b].skin, rest.x, rest.y, rest.z, p);
        for (int k = 0; k < 3; ++k) {
            position[k] += skin.weights[j] * p[k];
        }
        ++applied;
    }
    out.x = applied > 0 ? position[0] : rest.x;
    out.y = applied > 0 ? position[1] : rest.y;
    out.z = applied > 0 ? position[2] : rest.z;
}

// Does no skinning itself: it submits the copy as the last Skin left it.
void TSkinMesh::Draw() {
    if (litCopy_) {
        DrawMeshArrays(GetPrimitiveType(), kVertexLit, litCopy_.get(), GetVertexCount(),
                       GetIndices(), GetIndexCount());
    } else if (colorCopy_) {
        DrawMeshArrays(GetPrimitiveType(), kVertexColored, colorCopy_.get(), GetVertexCount(),
                       GetIndices(), GetIndexCount());
    } else {
        inner_->Draw();
    }
}

void TSkinMesh::SaveSkinToMessage(KsProtoBuf::Skin* message) const {
    message->set_name(GetName().CStr(), size_t(GetName().ByteLength()));
    for (const TSkinVertex& skin : skinVertices_) {
        // An entry is added even for a vertex without influences, because CreateFromMessage
        // requires as many entries as vertices.
        KsProtoBuf::Skin::VertexSkinData* data = message->add_skin_data();
        for (int j = 0; j < 4 && skin.weights[j] != 0.0f; ++j) {
            // A kNoBone written here fails the index test on loading and becomes kNoBone again.
            data->add_bone_indices(skin.bones[j]);
            data->add_weights(skin.weights[j]);
        }
    }
    // The inner mesh is saved, so the message holds the rest vertices and not the current pose.
    inner_->SaveToMessage(message->mutable_mesh());
    for (size_t i = 0; i < boneMatrices_.size(); ++i) {
        message->add_bone_names(boneNames_[i].CStr(), size_t(boneNames_[i].ByteLength()));
        Mat4ToMessage(boneMatrices_[i].inverseBind, message->add_bone_matrices());
    }
}

}  // namespace KS50
