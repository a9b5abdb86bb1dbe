// The ".p3d" load: one serialised file message read whole, then its objects built kind by kind.
#include <google/protobuf/arena.h>

#include <vector>

#include "core/debug/log.h"
#include "core/model3d/camera.h"
#include "core/model3d/container_file.h"
#include "core/model3d/message_runtime.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/text/format.h"

namespace KS50 {

bool TP3dFile::LoadData() {
    const int state = GetLoadState();
    if (state != kAssetNotLoaded) {
        return state == kAssetLoaded;
    }
    std::vector<char> bytes;
    return ReadWholeFile(bytes) && LoadFromMemory(bytes.data(), bytes.size());
}

bool TP3dFile::LoadFromMemory(const void* bytes, size_t size) {
    // Tens of thousands of small vertex messages: an arena makes and frees them in a few
    // blocks, which halves the parse.
    google::protobuf::Arena arena;
    KsProtoBuf::P3dFile& message =
        *google::protobuf::Arena::CreateMessage<KsProtoBuf::P3dFile>(&arena);
    if (!ParseMessage(message, bytes, size)) {
        Log(Format("TP3dFile : Can't parse %s", GetFileName()));
        return false;
    }
    // Built where no other thread sees them; published whole at the end, replacing what an
    // earlier load left.
    TContents built;
    for (const auto& from : message.skeletal_animations()) {
        if (auto animation = TSkeletalAnimation::CreateFromMessage(GetBaseName(), from)) {
            built.animations->PushBack(animation);
        }
    }
    for (const auto& from : message.cameras()) {
        if (auto camera = TCameraImpl::CreateFromMessage(GetBaseName(), from)) {
            built.cameras->PushBack(camera);
        }
    }
    // Every mesh, skinned ones last, is registered before the first model looks its meshes up.
    for (const auto& from : message.meshes()) {
        if (auto mesh = TMeshImpl::CreateFromMessage(GetBaseName(), from)) {
            built.meshes->PushBack(mesh);
        }
    }
    for (const auto& from : message.skins()) {
        if (auto mesh = TSkinMesh::CreateFromMessage(GetBaseName(), from)) {
            built.meshes->PushBack(mesh);
        }
    }
    for (const auto& from : message.models()) {
        std::shared_ptr<TModel> model;
        if (from.has_skeleton()) {
            model = TSkinnedModel::CreateFromMessage(GetBaseName(), from);
        } else {
            model = TModelImpl::CreateFromMessage(GetBaseName(), from);
        }
        if (model) {
            built.models->PushBack(model);
        }
    }
    Publish(built);
    return true;
}

}  // namespace KS50
