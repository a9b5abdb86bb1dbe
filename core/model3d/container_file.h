// Container files: the asset that stands for one 3D file (".p3d", or COLLADA ".dae"), owning
// the cameras, meshes, models and animations built from it. It loads once on the loader thread
// and finds its objects by name; objects are also registered under base name + "<" + object
// name + ">".
//
// A load builds its lists where no other thread sees them and publishes them whole at its end
// under the container's lock. A getter hands out the published lists, which are never changed
// afterwards: a getter whose wait ended early sees empty lists, never half-filled ones.
#pragma once

#include <memory>
#include <vector>
#include <mutex>

#include "core/assets/asset_container.h"
#include "core/text/string.h"
#include "core/window/lh_list.h"

namespace KS50 {

class TCamera;
class TMesh;
class TModel;
class TAnimation;

class TContainerFile : public TAssetContainer {
public:
    using TCameraList = TLhLinkList<std::shared_ptr<TCamera>>;
    using TMeshList = TLhLinkList<std::shared_ptr<TMesh>>;
    using TModelList = TLhLinkList<std::shared_ptr<TModel>>;
    using TAnimationList = TLhLinkList<std::shared_ptr<TAnimation>>;

    // The four lists of one load.
    struct TContents {
        TContents();
        std::shared_ptr<TCameraList> cameras;
        std::shared_ptr<TMeshList> meshes;
        std::shared_ptr<TModelList> models;
        std::shared_ptr<TAnimationList> animations;
    };

    // The container registered under the name, else a new one for a name containing ".p3d"
    // (tested first) or ".dae", registered under the name exactly and queued (loaded at once
    // with `wait`); any other name goes to the asset manager and counts only as a container.
    static TAssetPtr Create(const TString& name, bool wait);

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TContainerFile::ClassId);
    }
    const char* GetClassName() const override { return "TContainerFile"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAssetContainer::IsKindOf(id);
    }

    virtual const TString& GetFileName() const = 0;
    // Load first while not loaded; a failed container is not loaded again. Never null.
    virtual std::shared_ptr<const TCameraList> GetCameras() = 0;
    virtual std::shared_ptr<const TMeshList> GetMeshes() = 0;
    virtual std::shared_ptr<const TModelList> GetModels() = 0;
    virtual std::shared_ptr<const TAnimationList> GetAnimations() = 0;

    // The file name without options ("?..."), object part ("<..."), then ".dae", then ".p3d".
    TString GetBaseName() const;
    // The file name without the options and object part a request may carry: what is opened.
    TString GetPath() const;
    // Registers every published object under its key; starts no load.
    void RegisterContents();

    // The first object of that exact name in file order, else empty.
    std::shared_ptr<TCamera> FindCamera(const TString& name);
    std::shared_ptr<TMesh> FindMesh(const TString& name);
    std::shared_ptr<TModel> FindModel(const TString& name);
    std::shared_ptr<TAnimation> FindAnimation(const TString& name);
    // Cameras, then meshes, models, animations.
    TAssetPtr FindObject(const TString& name) override;

protected:
    // The lists as the last load published them, without loading.
    virtual TContents GetPublished() const = 0;
};

class TContainerFileImpl : public TContainerFile {
public:
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TContainerFileImpl::ClassId);
    }
    const char* GetClassName() const override { return "TContainerFileImpl"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TContainerFile::IsKindOf(id);
    }

    std::shared_ptr<const TCameraList> GetCameras() override;
    std::shared_ptr<const TMeshList> GetMeshes() override;
    std::shared_ptr<const TModelList> GetModels() override;
    std::shared_ptr<const TAnimationList> GetAnimations() override;

protected:
    // The whole file at GetPath() through the file layer; false, logged with the file's name,
    // when it cannot be opened or is read short.
    bool ReadWholeFile(std::vector<char>& bytes) const;
    // Replaces the lists with a load's own, whole.
    void Publish(const TContents& contents);
    TContents GetPublished() const override;

private:
    TContents Loaded();

    mutable std::mutex lock_;
    TContents contents_;
};

class TP3dFile : public TContainerFileImpl {
public:
    explicit TP3dFile(const TString& fileName) : fileName_(fileName) {}

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TP3dFile::ClassId); }
    const char* GetClassName() const override { return "TP3dFile"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TContainerFileImpl::IsKindOf(id);
    }

    const TString& GetFileName() const override { return fileName_; }
    // Reads the whole file and builds its objects; a failed open, short read or parse logs
    // one line naming the file.
    bool LoadData() override;
    // Parses the bytes of a whole file and builds and publishes its objects: animations,
    // cameras, meshes, skins (after every mesh), then models. False, logged, when they do not
    // parse.
    bool LoadFromMemory(const void* bytes, size_t size);

private:
    TString fileName_;
};

// A COLLADA document, read by the importer (dae_reader.h).
class TDaeFile : public TContainerFileImpl {
public:
    explicit TDaeFile(const TString& fileName) : fileName_(fileName) {}

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TDaeFile::ClassId); }
    const char* GetClassName() const override { return "TDaeFile"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TContainerFileImpl::IsKindOf(id);
    }

    const TString& GetFileName() const override { return fileName_; }
    // Reads the whole document through the file layer; a failed open or short read logs one
    // line naming the file.
    bool LoadData() override;
    // Checks and parses the text, then builds and publishes what the document holds; false,
    // logged with the file, when it does not parse or is not a COLLADA document, or when a
    // geometry or animation failed (what could be built is published all the same).
    bool LoadFromMemory(const char* bytes, size_t size);

private:
    TString fileName_;
};

// Plugs the "p3d" and "dae" makers into the asset manager's table.
void RegisterContainerMakers();

}  // namespace KS50
