#include "core/assets/asset_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/assets/asset_container.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/render/texture.h"
#include "core/script/script_code.h"
#include "core/text/format.h"
#include "core/thread/mutex.h"

namespace KS50 {

namespace {

std::atomic<TAssetManager*> gManager{nullptr};

// One process-wide registry lock, kept until the process ends: loader-thread code may still
// reach the registry while the manager is being torn down. Recursive, and a plain one: nobody
// waits for a load while holding it, so it needs none of the framework mutex's bookkeeping,
// which would cost more than the look-up itself.
std::recursive_mutex& RegistryLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}
using TRegistryLock = std::unique_lock<std::recursive_mutex>;

TString WithoutExtension(const TString& name) {
    const char* text = name.CStr();
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr) {
        return name;
    }
    return TString(text, static_cast<int>(dot - text));
}

// Tried in this order by FindAssetFile.
const char* const kStandardExtensions[] = {".xml", ".anm",  ".jpg", ".jp2", ".png", ".spx",
                                           ".ogg", ".mesh", ".lua", ".p3d", ".dae", ".pvr"};

TAssetPtr MakeTexture(const TString& name) {
    return TTexture::Get(name);
}

TAssetPtr MakeAnimatedTexture(const TString& name) {
    return LoadAnimatedTexture(name, false);
}

TAssetPtr MakeScriptCode(const TString& name) {
    return LoadScriptCode(name, TString(), nullptr);
}

// The one table of makers by extension. Sounds and 3D containers add theirs when they come;
// until then their files make nothing, like any extension without a maker.
struct TMakerTable {
    std::mutex guard;
    std::map<TString, TAssetMaker> makers{
        {"jpg", &MakeTexture},    {"png", &MakeTexture},         {"jp2", &MakeTexture},
        {"pvr", &MakeTexture},    {"xml", &MakeAnimatedTexture}, {"anm", &MakeAnimatedTexture},
        {"lua", &MakeScriptCode},
    };
};

TMakerTable& Makers() {
    static TMakerTable* table = new TMakerTable();
    return *table;
}

TAssetMaker FindMaker(const TString& extension) {
    TMakerTable& table = Makers();
    std::lock_guard<std::mutex> lock(table.guard);
    auto found = table.makers.find(extension);
    return found == table.makers.end() ? nullptr : found->second;
}

// A request name cut into its parts: "path<object>?options".
struct TAssetRequest {
    TString base;     // the path
    TString object;   // the object name, brackets off
    TString options;  // from the first "?" on, "?" included
    bool hasObject = false;
};

TAssetRequest SplitRequest(const TString& name) {
    TAssetRequest request;
    const char* text = name.CStr();
    const char* question = std::strchr(text, '?');
    const int baseEnd = question != nullptr ? static_cast<int>(question - text) : name.ByteLength();
    if (question != nullptr) {
        request.options = TString(question, name.ByteLength() - baseEnd);
    }
    const char* open = static_cast<const char*>(std::memchr(text, '<', std::size_t(baseEnd)));
    if (open == nullptr) {
        request.base = TString(text, baseEnd);
        return request;
    }
    request.hasObject = true;
    request.base = TString(text, static_cast<int>(open - text));
    const char* objectStart = open + 1;
    int objectLength = static_cast<int>(text + baseEnd - objectStart);
    if (objectLength > 0 && objectStart[objectLength - 1] == '>') {
        --objectLength;
    }
    request.object = TString(objectStart, objectLength);
    return request;
}

// The text after the last ".", empty when there is none.
TString ExtensionOf(const TString& file) {
    const char* text = file.CStr();
    const char* dot = std::strrchr(text, '.');
    return dot == nullptr ? TString() : TString(dot + 1);
}

bool NamesAnObject(const TString& name) {
    const char* text = name.CStr();
    const char* open = std::strchr(text, '<');
    const char* question = std::strchr(text, '?');
    return open != nullptr && (question == nullptr || open < question);
}

}  // namespace

TString FindAssetFile(const TString& name) {
    if (FileExists(name)) {
        return name;
    }
    for (const char* extension : kStandardExtensions) {
        TString candidate = name + extension;
        if (FileExists(candidate)) {
            return candidate;
        }
    }
    return TString();
}

void TAssetManager::SetMaker(const TString& extension, TAssetMaker maker) {
    TMakerTable& table = Makers();
    std::lock_guard<std::mutex> lock(table.guard);
    if (maker == nullptr) {
        table.makers.erase(extension);
    } else {
        table.makers[extension] = maker;
    }
}

TAssetPtr TAssetManager::LoadAsset(const TString& name, bool load, bool quiet) {
    // The common case, a registered name without an object part, is looked up without
    // taking the name apart.
    TAssetPtr asset;
    TAssetRequest request;
    if (!NamesAnObject(name)) {
        asset = FindAsset(name);
    } else {
        // A container stands under its name without the object part and is asked for the
        // object on every request: under the full request name, a repeated request would find
        // the container itself instead of its object.
        request = SplitRequest(name);
        asset = FindAsset(request.base + request.options);
    }
    if (asset) {
        if (load && asset->GetLoadState() == kAssetNotLoaded) {
            asset->LoadNow();
        }
    } else {
        if (!request.hasObject) {
            request = SplitRequest(name);
        }
        const TString file = FindAssetFile(request.base);
        if (file.IsEmpty()) {
            if (!quiet) {
                Log(
                    Format("TAssetManager::LoadAsset: Failed to find assetName %s with any "
                           "standard extension (jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)",
                           name));
            }
            return nullptr;
        }
        const TAssetMaker maker = FindMaker(ExtensionOf(file));
        asset = maker != nullptr ? maker(file + request.options) : nullptr;
        if (!asset) {
            return nullptr;
        }
        if (load && asset->GetLoadState() == kAssetNotLoaded) {
            asset->LoadNow();
        }
        RegisterAsset(request.hasObject ? request.base + request.options : name, asset, true);
    }
    if (!request.hasObject) {
        return asset;
    }
    std::shared_ptr<TAssetContainer> container = AssetCast<TAssetContainer>(asset);
    if (!container) {
        if (!quiet) {
            Log(Format("TAssetManager::LoadAsset: %s names an object in a file that holds none",
                       name));
        }
        return nullptr;
    }
    return container->FindObject(request.object);
}

TAssetManager::TAssetManager() {
    RegistryLock();
    TAssetManager* expected = nullptr;
    gManager.compare_exchange_strong(expected, this);
}

TAssetManager::~TAssetManager() {
    // The loader goes first: an asset it is still building (an atlas page) must not be released
    // under it.
    StopLoader();
    ReleaseAll();
    loader_.reset();
    TAssetManager* self = this;
    gManager.compare_exchange_strong(self, nullptr);
}

TAssetManager* TAssetManager::Get() {
    return gManager.load();
}

std::size_t TAssetManager::TNameHash::operator()(const TString& name) const {
    return std::hash<std::string_view>()(
        std::string_view(name.CStr(), static_cast<std::size_t>(name.ByteLength())));
}

void TAssetManager::RestoreAll() {
    std::vector<std::pair<TString, TAssetWeak>> copy;
    {
        TRegistryLock lock(RegistryLock());
        copy.assign(registry_.begin(), registry_.end());
    }
    std::sort(copy.begin(), copy.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : copy) {
        if (TAssetPtr asset = entry.second.lock()) {
            asset->Restore();
        }
    }
    // Assets put back by the loader during the reset load now, without waiting for a request.
    if (loader_) {
        loader_->SetDeviceReset(false);
    }
}

bool TAssetManager::IsLoaderPaused() const {
    return !loader_ || !loader_->IsRunning() ||
           (!loader_->IsDeviceReady() && loader_->GetWorkLock().GetHoldCount() > 0);
}

void TAssetManager::ReleaseAll() {
    std::map<TString, TAssetPtr> live;
    TRegistryLock lock(RegistryLock());
    for (auto it = registry_.begin(); it != registry_.end();) {
        if (TAssetPtr asset = it->second.lock()) {
            live.emplace(it->first, std::move(asset));
            ++it;
        } else {
            it = registry_.erase(it);
        }
    }
    if (!IsLoaderPaused()) {
        lock.unlock();
    }
    for (const auto& entry : live) {
        entry.second->Release();
    }
}

void TAssetManager::QueueLoad(const TAssetPtr& asset, bool wait) {
    // Queueing before the loader exists would lose the asset; make it instead.
    EnsureLoader();
    loader_->Queue(asset, wait);
}

void TAssetManager::ReleaseLater(const TAssetPtr& asset) {
    if (!asset) {
        return;
    }
    EnsureLoader();
    loader_->ReleaseLater(asset);
}

void TAssetManager::CancelLoad(const TAssetPtr& asset) {
    if (loader_ && asset) {
        loader_->Cancel(asset);
    }
}

TAssetPtr TAssetManager::FindAsset(const TString& name) {
    TRegistryLock lock(RegistryLock());
    auto found = registry_.find(name);
    if (found == registry_.end()) {
        return nullptr;
    }
    return found->second.lock();
}

void TAssetManager::RegisterAsset(const TString& name, const TAssetPtr& asset,
                                  bool alsoShortNames) {
    TRegistryLock lock(RegistryLock());
    registry_[name] = asset;
    if (!alsoShortNames) {
        return;
    }
    const TString shortName = StripAssetOptions(name);
    registry_[shortName] = asset;
    const int length = shortName.ByteLength();
    if (length > 0 && shortName.CStr()[length - 1] == ']') {
        return;
    }
    registry_[WithoutExtension(shortName)] = asset;
}

void TAssetManager::RemoveAsset(const TString& name) {
    TRegistryLock lock(RegistryLock());
    registry_.erase(name);
}

void TAssetManager::EnsureLoader() {
    if (!loader_) {
        loader_ = std::make_unique<TLoader>();
    }
}

void TAssetManager::FlushReleaseList() {
    EnsureLoader();
    loader_->FlushReleaseList();
}

void TAssetManager::ClearPendingLoads() {
    EnsureLoader();
    loader_->ClearPending();
}

void TAssetManager::StopLoader() {
    if (!loader_) {
        return;
    }
    loader_->Stop();
    loader_->ClearPending();
    loader_->FlushReleaseList();
}

}  // namespace KS50
