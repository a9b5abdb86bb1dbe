/*
 * Holds a model as a list of mesh parts plus a transform, finds the parts' meshes through the
 * asset manager, and draws or saves them. BuildMeshDataList turns message entries into parts,
 * which the constructor copies; the accessors call EnsureLoaded before they hand out the stored
 * data. Drawing works on the list the caller passes, not on the model's own.
 */
#include "core/model3d/model.h"

#include "core/assets/asset_manager.h"
#include "core/model3d/effect.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/model.pb.h"
#include "core/model3d/skeleton.h"
#include "core/render/renderer.h"

namespace KS50 {

// A model that stands for another also answers for the type of its delegate, so a kind test can
// succeed on an object that is not itself of that class.
bool TModel::IsKindOf(TAssetClassId id) const {
    if (id == ClassId() || TAsset::IsKindOf(id)) {
        return true;
    }
    const TAssetPtr delegate = GetDelegate();
    return delegate && delegate->IsKindOf(id);
}

TModelImpl::TModelImpl(const TString& name, const TMeshDataList& parts, const TMat4& transform)
    : TModel(name), transform_(transform) {
    for (const TModelMeshData& part : parts) {
        parts_.PushBack(part);
    }
}

// The file loader skips an empty result, so a model that comes here adds nothing to the
// container's list.
std::shared_ptr<TModel> TModelImpl::CreateFromMessage(const TString& /*baseName*/,
                                                      const KsProtoBuf::Model& /*message*/) {
    return nullptr;
}

std::shared_ptr<TMesh> TModelImpl::ResolveMesh(const TString& baseName, const TString& meshName) {
    TAssetManager* manager = TAssetManager::Get();
    if (manager == nullptr) {
        return nullptr;
    }
    return AssetCast<TMesh>(manager->FindAsset(ObjectKey(baseName, meshName)));
}

void TModelImpl::BuildMeshDataList(const TString& baseName, const KsProtoBuf::Model& message,
                                   TMeshDataList& parts) {
    for (const KsProtoBuf::Model::MeshData& entry : message.mesh_data()) {
        TModelMeshData part;
        part.mesh = ResolveMesh(baseName, TString(entry.mesh().data(), int(entry.mesh().size())));
        // A part whose mesh is not found is dropped, so later parts move up: with the second of
        // three missing, the third becomes index 1. Searching, drawing and saving use the mesh
        // without testing it, so a list must not hold a part without one.
        if (!part.mesh) {
            continue;
        }
        if (entry.has_effect()) {
            part.effect = TEffect::CreateFromMessage(baseName, entry.effect());
        }
        part.flag = entry.flag();
        // Saved with the part, so read back: a saved model keeps its parts under their bones.
        part.boneName = TString(entry.node().data(), int(entry.node().size()));
        parts.PushBack(part);
    }
}

const TMat4& TModelImpl::GetTransform() {
    EnsureLoaded();
    return transform_;
}

TModel::TMeshDataList& TModelImpl::GetMeshData() {
    EnsureLoaded();
    return parts_;
}

TModel::TModelMeshData* TModelImpl::FindMeshData(const TString& name) {
    EnsureLoaded();
    for (TModelMeshData& part : parts_) {
        if (part.mesh->GetName() == name) {
            return &part;
        }
    }
    return nullptr;
}

void TModelImpl::Draw(const TMeshDataList& parts, const TAnimationStateList& /*states*/,
                      const TMat4& world) {
    EnsureLoaded();
    DrawParts(parts, world, nullptr);
}

void TModelImpl::DrawParts(const TMeshDataList& parts, const TMat4& world, TSkeleton* skeleton) {
    TRenderer* renderer = TRenderer::Instance();
    TMat4 saved;
    renderer->GetWorldMatrix(saved);
    renderer->SetWorldMatrix(world);
    for (const TModelMeshData& part : parts) {
        // Set for each part, also when its effect is empty, so that no part relies on what the one
        // before it set.
        renderer->SetEffect(part.effect);
        if (skeleton != nullptr) {
            skeleton->DrawMesh(part.mesh, part.boneName);
        } else {
            part.mesh->Draw();
        }
    }
    renderer->SetWorldMatrix(saved);
}

void TModelImpl::SaveToMessage(KsProtoBuf::Model* message) {
    message->set_name(GetName().CStr(), size_t(GetName().ByteLength()));
    // GetTransform also runs EnsureLoaded, so this call has to come before the loop, which reads
    // parts_ directly.
    Mat4ToMessage(GetTransform(), message->mutable_transform());
    // Writes one entry per part in list order; WriteP3dFile pairs entries with parts by index and
    // depends on this.
    for (const TModelMeshData& part : parts_) {
        KsProtoBuf::Model::MeshData* entry = message->add_mesh_data();
        const TString& meshName = part.mesh->GetName();
        entry->set_mesh(meshName.CStr(), size_t(meshName.ByteLength()));
        entry->set_flag(part.flag);
        entry->set_node(part.boneName.CStr(), size_t(part.boneName.ByteLength()));
        if (part.effect) {
            part.effect->SaveToMessage(entry->mutable_effect());
        }
    }
}

}  // namespace KS50
