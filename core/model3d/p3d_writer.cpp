/*
 * Converts a container's animations, cameras, meshes, skins and models into one file message, and
 * corrects what the objects' own save methods cannot know: names unique within the file and
 * texture paths relative to it. One name table serves the mesh, skin and model passes, so a
 * reference written later carries the name its mesh was given earlier. Each object is saved first
 * and its names are overwritten afterwards.
 */
#include "core/model3d/p3d_writer.h"

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "core/debug/log.h"
#include "core/model3d/camera.h"
#include "core/model3d/container_file.h"
#include "core/model3d/effect.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// Hands out names unique within the file: a taken name gets "_" until it is free.
class TUniqueNames {
public:
    // Names are remembered by mesh address, so asking again for the same mesh gives the same name,
    // while two meshes that share a name are told apart. Three different meshes called "body"
    // become "body", "body_" and "body__", in the order they are first asked for.
    const std::string& NameOf(const TMesh* mesh) {
        auto found = names_.find(mesh);
        if (found != names_.end()) {
            return found->second;
        }
        std::string name(mesh->GetName().CStr(), size_t(mesh->GetName().ByteLength()));
        while (taken_.count(name) != 0) {
            name += "_";
        }
        taken_.insert(name);
        return names_.emplace(mesh, name).first->second;
    }

private:
    std::map<const TMesh*, std::string> names_;
    std::set<std::string> taken_;
};

constexpr float kScaleTolerance = 1e-4f;

// Measures the length of each column in the upper 3x3 part of the rest matrix; a pure rotation
// gives 1 for all three. A column (0, 2, 0) has length 2, which differs from 1 by more than the
// tolerance, so the bone is logged. The tolerance keeps rounding errors from being reported.
void LogScaledBones(const TContainerFile& container, const TModel& model,
                    const TSkeleton& skeleton) {
    for (const TBone& bone : skeleton.GetBones()) {
        const TMat4& rest = bone.GetRest();
        float scale[3];
        bool scales = false;
        for (int column = 0; column < 3; ++column) {
            float sum = 0;
            for (int row = 0; row < 3; ++row) {
                sum += rest.m[row][column] * rest.m[row][column];
            }
            scale[column] = std::sqrt(sum);
            scales = scales || std::fabs(scale[column] - 1.0f) > kScaleTolerance;
        }
        if (scales) {
            Log(
                Format("%s: model %s, bone %s: its matrix scales by (%g, %g, %g), which the "
                       "model file does not keep",
                       container.GetFileName(), model.GetName(), bone.GetNodeId(), double(scale[0]),
                       double(scale[1]), double(scale[2])));
        }
    }
}

// Texture names as a model file keeps them: beside the file, so the folder the document was
// read from is left out and the model file can be moved with its textures folder.
void MakeTexturesRelative(KsProtoBuf::Effect* effect, const std::string& folder) {
    // Walks the whole effect chain. Only a name that begins with the folder is shortened: with
    // folder "a/b/", "a/b/textures/x.png" becomes "textures/x.png", and a name from elsewhere
    // stays as it is.
    for (; effect != nullptr; effect = effect->has_next() ? effect->mutable_next() : nullptr) {
        if (!effect->has_basic_effect() || !effect->basic_effect().has_texture()) {
            continue;
        }
        const std::string& name = effect->basic_effect().texture();
        if (!folder.empty() && name.compare(0, folder.size(), folder) == 0) {
            effect->mutable_basic_effect()->set_texture(name.substr(folder.size()));
        }
    }
}

}  // namespace

bool WriteP3dFile(TContainerFile& container, KsProtoBuf::P3dFile& file) {
    const auto cameras = container.GetCameras();
    const auto meshes = container.GetMeshes();
    const auto models = container.GetModels();
    const auto animations = container.GetAnimations();
    // Tested only after the lists were requested, because nothing earlier in this function could
    // have started the load. On failure the message has not been touched.
    if (container.GetLoadState() != kAssetLoaded) {
        return false;
    }
    for (const auto& animation : *animations) {
        animation->SaveToMessage(*file.add_skeletal_animations());
    }
    for (const auto& camera : *cameras) {
        camera->SaveToMessage(file.add_cameras());
    }
    const TString folder = FolderOfPath(container.GetBaseName());
    const std::string textureFolder =
        folder.IsEmpty() ? std::string() : std::string(folder.CStr()) + "/";
    TUniqueNames names;
    // Plain meshes first: a skin's inner mesh that is also in the list keeps that name.
    for (const auto& mesh : *meshes) {
        if (mesh->IsKindOf(TSkinMesh::ClassId())) {
            continue;
        }
        KsProtoBuf::Mesh* message = file.add_meshes();
        mesh->SaveToMessage(message);
        // Must follow the save, so that the unique name is the one that stays in the record.
        message->set_name(names.NameOf(mesh.get()));
    }
    for (const auto& mesh : *meshes) {
        if (!mesh->IsKindOf(TSkinMesh::ClassId())) {
            continue;
        }
        const auto& skin = static_cast<const TSkinMesh&>(*mesh);
        KsProtoBuf::Skin* message = file.add_skins();
        skin.SaveSkinToMessage(message);
        message->set_name(names.NameOf(&skin));
        // The inner mesh is looked up by address: if the first pass wrote it, the skin refers to
        // that same name, otherwise it gets a new one here.
        message->mutable_mesh()->set_name(names.NameOf(skin.GetInnerMesh().get()));
    }
    for (const auto& model : *models) {
        KsProtoBuf::Model* message = file.add_models();
        model->SaveToMessage(message);
        int i = 0;
        for (const TModel::TModelMeshData& part : model->GetMeshData()) {
            // Entry i belongs to part i, because the model's save adds one entry per part in
            // order. A save that skipped a part would shift the names onto the wrong entries.
            KsProtoBuf::Model::MeshData* data = message->mutable_mesh_data(i++);
            data->set_mesh(names.NameOf(part.mesh.get()));
            if (data->has_effect()) {
                MakeTexturesRelative(data->mutable_effect(), textureFolder);
            }
        }
        const auto* skinned = dynamic_cast<const TSkinnedModel*>(model.get());
        if (skinned != nullptr && skinned->GetSkeleton()) {
            LogScaledBones(container, *model, *skinned->GetSkeleton());
        }
        // The loader hands a model without a skeleton to TModelImpl::CreateFromMessage, which
        // builds nothing, so the model would be lost on reading back.
        if (!message->has_skeleton()) {
            message->mutable_skeleton()->set_name(message->name());
        }
    }
    return true;
}

}  // namespace KS50
