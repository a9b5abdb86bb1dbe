// Model files written by the tests with the message classes: a lit cube, a coloured quad, a
// skinned two-bone arm with a four-key animation, a camera and a toon-then-ink part, each
// as a message to combine into a file.
#pragma once

#include <cmath>
#include <string>

#include "core/math/matrix.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/p3dfile.pb.h"

namespace KS50 {
namespace testing_p3d {

inline void AddLitVertex(KsProtoBuf::Mesh& mesh, TVec3 p, TVec3 n = TVec3()) {
    KsProtoBuf::Vertex* v = mesh.add_vertices();
    Vec3ToMessage(p, v->mutable_position());
    Vec3ToMessage(n, v->mutable_normal());
    Vec2ToMessage(TVec2(p.x, p.y), v->mutable_texcoord());
}

// A unit cube of 8 corners and 12 triangles, normals left to be computed.
inline void FillCube(KsProtoBuf::Mesh& mesh, const std::string& name) {
    mesh.set_name(name);
    for (int i = 0; i < 8; ++i) {
        AddLitVertex(mesh, TVec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    }
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& face : faces) {
        for (int corner : face) {
            mesh.add_indices(uint32_t(corner));
        }
    }
}

inline void FillQuad(KsProtoBuf::Mesh& mesh, const std::string& name) {
    mesh.set_name(name);
    mesh.set_vertex_type(KsProtoBuf::POSITION_COLOR_TEXCOORD);
    mesh.set_primitive_type(KsProtoBuf::TRIANGLE_FAN);
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; ++i) {
        KsProtoBuf::Vertex* v = mesh.add_vertices();
        Vec3ToMessage(TVec3(float(i == 1 || i == 2), float(i >= 2), 0), v->mutable_position());
        v->mutable_color()->set_argb(colours[i]);
        Vec2ToMessage(TVec2(float(i), 0), v->mutable_texcoord());
        mesh.add_indices(uint32_t(i));
    }
}

inline void FillCamera(KsProtoBuf::Camera& camera, const std::string& name, float tag) {
    camera.set_name(name);
    TMat4 m;
    m.m[3][0] = tag;
    Mat4ToMessage(m, camera.mutable_transform());
}

inline void AddBone(KsProtoBuf::Skeleton& skeleton, const std::string& name, int parent, TVec3 t) {
    KsProtoBuf::Skeleton::Bone* bone = skeleton.add_bones();
    bone->set_name(name);
    bone->set_node_id(name + "_node");
    bone->set_parent(parent);
    Vec3ToMessage(t, bone->mutable_translation());
    Vec4ToMessage(TVec4(0, 0, 0, 1), bone->mutable_rotation()->mutable_value());
}

// An arm along x: the upper arm from 0 to 1 on bone "upper" at the origin, the forearm from
// 1 to 2 on bone "fore" at x = 1. Each vertex follows one bone; the animation bends "fore"
// by up to 90 degrees about z over four keys.
inline void FillArm(KsProtoBuf::P3dFile& file) {
    KsProtoBuf::Skin* skin = file.add_skins();
    skin->set_name("arm_skin");
    KsProtoBuf::Mesh* mesh = skin->mutable_mesh();
    mesh->set_name("arm_mesh");
    mesh->set_vertex_type(KsProtoBuf::POSITION_NORMAL_TEXCOORD);
    mesh->set_primitive_type(KsProtoBuf::TRIANGLE_LIST);
    for (int i = 0; i < 6; ++i) {
        const float x = float(i / 2);
        const float y = (i & 1) ? 0.2f : -0.2f;
        AddLitVertex(*mesh, TVec3(x, y, 0), TVec3(0, 0, -1));
        KsProtoBuf::Skin::VertexSkinData* data = skin->add_skin_data();
        data->add_bone_indices(x < 1.5f ? 0u : 1u);
        data->add_weights(1.0f);
    }
    for (uint32_t index : {0u, 1u, 2u, 2u, 1u, 3u, 2u, 3u, 4u, 4u, 3u, 5u}) {
        mesh->add_indices(index);
    }
    skin->add_bone_names("upper");
    skin->add_bone_names("fore");
    TMat4 inverseUpper;
    TMat4 inverseFore;
    inverseFore.m[0][3] = -1.0f;
    Mat4ToMessage(inverseUpper, skin->add_bone_matrices());
    Mat4ToMessage(inverseFore, skin->add_bone_matrices());

    KsProtoBuf::Model* model = file.add_models();
    model->set_name("arm");
    AddBone(*model->mutable_skeleton(), "upper", -1, TVec3(0, 0, 0));
    AddBone(*model->mutable_skeleton(), "fore", 0, TVec3(1, 0, 0));
    model->mutable_skeleton()->set_name("arm_skeleton");
    KsProtoBuf::Model::MeshData* part = model->add_mesh_data();
    part->set_mesh("arm_skin");
    part->set_flag(true);
    Mat4ToMessage(TMat4(), model->mutable_transform());

    KsProtoBuf::SkeletalAnimation* bend = file.add_skeletal_animations();
    bend->set_name("bend");
    bend->set_duration(2.0f);
    KsProtoBuf::SkeletalAnimation::AnimationChannel* channel = bend->add_channels();
    channel->set_bone("fore_node");
    for (int k = 0; k < 4; ++k) {
        const float half = float(k) / 3.0f * 0.785398163f;  // up to 45 degrees: a 90 degree turn
        Vec4ToMessage(TVec4(0, 0, std::sin(half), std::cos(half)),
                      channel->add_rotations()->mutable_value());
        Vec3ToMessage(TVec3(1, 0, 0), channel->add_translations());
        Vec3ToMessage(TVec3(1, 1, 1), channel->add_scales());
    }
}

// A lit cube model part drawn with a toon effect followed by an inking effect.
inline void FillToonInkPart(KsProtoBuf::Model::MeshData& part, const std::string& mesh) {
    part.set_mesh(mesh);
    KsProtoBuf::Effect* effect = part.mutable_effect();
    effect->mutable_toon_shading_effect();
    effect->mutable_next()->mutable_inking_effect()->set_ink_width(2.0f);
}

inline std::string Serialize(const KsProtoBuf::P3dFile& file) {
    std::string bytes;
    file.SerializePartialToString(&bytes);
    return bytes;
}

}  // namespace testing_p3d
}  // namespace KS50
