/*
 * Finds or makes the container for a model file and gives access to the cameras, meshes, models
 * and animations in it. Create goes through the asset manager, so a name that is already
 * registered yields the existing object. The contents are one set of four shared lists, swapped
 * and copied under a mutex. The getters ensure loading before they copy that set, whereas
 * RegisterContents takes whatever is published at that moment.
 */
#include "core/model3d/container_file.h"

#include <cstring>
#include <string_view>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/assets/animation.h"
#include "core/model3d/camera.h"
#include "core/model3d/mesh.h"
#include "core/model3d/model.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// Byte-wise: names are UTF-8 and the marks are ASCII.
bool Contains(const TString& text, const char* part) {
    return std::strstr(text.CStr(), part) != nullptr;
}

// The text before the first `mark`, or all of it.
TString Before(const TString& text, const char* mark) {
    const char* at = std::strstr(text.CStr(), mark);
    return at != nullptr ? TString(text.CStr(), int(at - text.CStr())) : text;
}

// Cuts only at the very end of the text: "a.dae" loses ".dae", "a.dae.bak" stays whole. The length
// test comes first because the subtraction would wrap round for a text shorter than the suffix.
TString WithoutSuffix(const TString& text, const char* suffix) {
    const std::string_view whole(text.CStr(), size_t(text.ByteLength()));
    const std::string_view tail(suffix);
    if (whole.size() >= tail.size() && whole.substr(whole.size() - tail.size()) == tail) {
        return TString(whole.data(), int(whole.size() - tail.size()));
    }
    return text;
}

// The first match wins when names repeat, and null means none. List entries must not be null,
// since each is dereferenced.
template <class T>
std::shared_ptr<T> FindByName(const TLhLinkList<std::shared_ptr<T>>& list, const TString& name) {
    for (const std::shared_ptr<T>& object : list) {
        if (object->GetName() == name) {
            return object;
        }
    }
    return nullptr;
}

template <class T>
void RegisterAll(const TString& baseName, const TLhLinkList<std::shared_ptr<T>>& list) {
    for (const std::shared_ptr<T>& object : list) {
        RegisterObject(baseName, object->GetName(), object);
    }
}

// Passes wait as false, so a container made through the manager has its loading started with
// Load(false) rather than LoadNow.
TAssetPtr MakeContainer(const TString& fileAndOptions) {
    return TContainerFile::Create(fileAndOptions, false);
}

}  // namespace

// Starts with empty lists rather than null ones, so contents read before anything is published can
// still be dereferenced and walked.
TContainerFile::TContents::TContents()
    : cameras(std::make_shared<TCameraList>()),
      meshes(std::make_shared<TMeshList>()),
      models(std::make_shared<TModelList>()),
      animations(std::make_shared<TAnimationList>()) {}

// Returns null when there is no manager or when the name leads to something other than a
// container. With wait set, LoadNow is called only on an asset still in the not-loaded state.
TAssetPtr TContainerFile::Create(const TString& name, bool wait) {
    TAssetManager* manager = TAssetManager::Get();
    if (manager == nullptr) {
        return nullptr;
    }
    if (TAssetPtr existing = manager->FindAsset(name)) {
        if (wait && existing->GetLoadState() == kAssetNotLoaded) {
            existing->LoadNow();
        }
        return existing;
    }
    TAssetPtr container;
    // Searches the whole name, not just its end, because options may follow the extension. A name
    // holding both extensions is taken as .p3d.
    if (Contains(name, ".p3d")) {
        container = std::make_shared<TP3dFile>(name);
    } else if (Contains(name, ".dae")) {
        container = std::make_shared<TDaeFile>(name);
    } else {
        // Without a known extension the manager decides what the name stands for, and the result
        // is accepted only if it is a container.
        container = manager->LoadAsset(name, wait, false);
        if (!container || !container->IsKindOf(ClassId())) {
            return nullptr;
        }
    }
    // Registered before loading begins, so a lookup of the same name in the meantime finds this
    // object instead of making a second one.
    manager->RegisterAsset(name, container, false);
    if (wait) {
        if (container->GetLoadState() == kAssetNotLoaded) {
            container->LoadNow();
        }
    } else {
        container->Load(false);
    }
    return container;
}

TString TContainerFile::GetBaseName() const {
    return WithoutSuffix(WithoutSuffix(GetPath(), ".dae"), ".p3d");
}

// Cuts at whichever of "?" and "<" comes first, leaving the part of the name that is opened as a
// file.
TString TContainerFile::GetPath() const {
    return Before(Before(GetFileName(), "?"), "<");
}

void TContainerFile::RegisterContents() {
    // One copy serves all four calls, so the registered objects come from the same published set
    // even if another is published meanwhile.
    const TContents contents = GetPublished();
    RegisterAll(GetBaseName(), *contents.cameras);
    RegisterAll(GetBaseName(), *contents.meshes);
    RegisterAll(GetBaseName(), *contents.models);
    RegisterAll(GetBaseName(), *contents.animations);
}

std::shared_ptr<TCamera> TContainerFile::FindCamera(const TString& name) {
    return FindByName(*GetCameras(), name);
}

std::shared_ptr<TMesh> TContainerFile::FindMesh(const TString& name) {
    return FindByName(*GetMeshes(), name);
}

std::shared_ptr<TModel> TContainerFile::FindModel(const TString& name) {
    return FindByName(*GetModels(), name);
}

std::shared_ptr<TAnimation> TContainerFile::FindAnimation(const TString& name) {
    return FindByName(*GetAnimations(), name);
}

// Kinds are tried in a fixed order, so a name shared by a mesh and an animation gives the mesh.
TAssetPtr TContainerFile::FindObject(const TString& name) {
    if (TAssetPtr found = FindCamera(name)) {
        return found;
    }
    if (TAssetPtr found = FindMesh(name)) {
        return found;
    }
    if (TAssetPtr found = FindModel(name)) {
        return found;
    }
    return FindAnimation(name);
}

// The copy shares ownership of the lists, so a list a caller holds stays alive after a later
// Publish. Two getter calls in a row may see different sets.
TContainerFile::TContents TContainerFileImpl::Loaded() {
    EnsureLoaded();
    return GetPublished();
}

std::shared_ptr<const TContainerFile::TCameraList> TContainerFileImpl::GetCameras() {
    return Loaded().cameras;
}

std::shared_ptr<const TContainerFile::TMeshList> TContainerFileImpl::GetMeshes() {
    return Loaded().meshes;
}

std::shared_ptr<const TContainerFile::TModelList> TContainerFileImpl::GetModels() {
    return Loaded().models;
}

std::shared_ptr<const TContainerFile::TAnimationList> TContainerFileImpl::GetAnimations() {
    return Loaded().animations;
}

// An empty file succeeds with an empty buffer; a negative size or a short read fails. The buffer
// may already be resized on failure, so use it only when the result is true.
bool TContainerFileImpl::ReadWholeFile(std::vector<char>& bytes) const {
    TFile file;
    if (GetFileName().IsEmpty() || !file.Open(GetPath(), kFileRead)) {
        Log(Format("%s : Can't open %s", GetClassName(), GetFileName()));
        return false;
    }
    const int size = file.GetSize();
    bytes.assign(size_t(size > 0 ? size : 0), 0);
    const int read = size > 0 ? file.Read(bytes.data(), size) : 0;
    file.Close();
    if (size < 0 || read != size) {
        Log(Format("%s : Short read of %s: %d of %d bytes", GetClassName(), GetFileName(), read,
                   size));
        return false;
    }
    return true;
}

// All four lists change under one lock, so a reader gets the old set or the new one, not a
// mixture.
void TContainerFileImpl::Publish(const TContents& contents) {
    std::lock_guard<std::mutex> guard(lock_);
    contents_ = contents;
}

TContainerFile::TContents TContainerFileImpl::GetPublished() const {
    std::lock_guard<std::mutex> guard(lock_);
    return contents_;
}

// One maker serves both extensions because Create picks the class from the name.
void RegisterContainerMakers() {
    TAssetManager::SetMaker("p3d", &MakeContainer);
    TAssetManager::SetMaker("dae", &MakeContainer);
}

}  // namespace KS50
