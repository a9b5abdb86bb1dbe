// Model files as container assets: which names make which container, the keys of their
// objects, the load of a ".p3d" file in its fixed order, and broken files failing with their
// log lines.
#include "core/model3d/container_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/model3d/camera.h"
#include "core/model3d/message_runtime.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "tests/core/image/image_fixture.h"
#include "tests/core/model3d/model_folder.h"
#include "tests/core/model3d/p3d_fixture.h"

namespace KS50 {
namespace {

using namespace testing_p3d;

// Puts model files into the user folder of the base fixture and opens them by asset name. The
// tests then look at the container, at the asset manager and at the log text.
class ContainerFileTest : public testing_model3d::TModelFolder {
protected:
    // Returns the name under which the file just written can be opened, so a call can be passed
    // straight to Open.
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteUserFile(name, bytes);
        return "user:" + name;
    }
    // With wait the load has ended by the time this returns, so a test can read the load state at
    // once.
    std::shared_ptr<TContainerFile> Open(const std::string& name, bool wait = true) {
        return AssetCast<TContainerFile>(TContainerFile::Create(name.c_str(), wait));
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    // Keeps the order of the list and repeated names, as the tests compare both.
    template <class List>
    static std::vector<std::string> Names(const List& list) {
        std::vector<std::string> names;
        for (const auto& object : list) {
            names.push_back(object->GetName().CStr());
        }
        return names;
    }
};

// ".p3d" is looked for before ".dae" and anywhere in the name, folders included, so
// "pack.p3d/room.dae" makes a TP3dFile. The match is case-sensitive. The base name loses the
// extension and what follows it, but a ".p3d" in a folder name stays: "x.p3d.dae" gives "x", while
// "pack.p3d/room.dae" gives "pack.p3d/room". None of these files needs to exist, since only the
// names are checked.
TEST_F(ContainerFileTest, NamesChooseTheKindAndTheBaseName) {
    struct TCase {
        const char* name;
        const char* className;  // null: no container
        const char* baseName;
    };
    const TCase cases[] = {
        {"models/room.p3d", "TP3dFile", "models/room"},
        {"models/room.p3d?x=1", "TP3dFile", "models/room"},
        {"models/room.p3d<door>", "TP3dFile", "models/room"},
        {"pack.p3d/room.dae", "TP3dFile", "pack.p3d/room"},
        {"x.p3d.dae", "TP3dFile", "x"},
        {"x.dae.p3d", "TP3dFile", "x.dae"},
        {"scene/hall.dae", "TDaeFile", "scene/hall"},
        {"models/ROOM.P3D", nullptr, nullptr},
        {"models/room.txt", nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        TAssetPtr asset = TContainerFile::Create(c.name, false);
        if (c.className == nullptr) {
            EXPECT_EQ(asset, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(asset, nullptr) << c.name;
        EXPECT_STREQ(asset->GetClassName(), c.className) << c.name;
        auto container = AssetCast<TContainerFile>(asset);
        EXPECT_EQ(container->GetFileName(), c.name);
        EXPECT_EQ(container->GetBaseName(), c.baseName) << c.name;
        // The whole string is the key, with "?x=1" or "<door>" still in it, although the base name
        // drops them.
        EXPECT_EQ(manager_->FindAsset(c.name), asset) << "registered under the name exactly";
        EXPECT_EQ(TContainerFile::Create(c.name, false), asset) << "made once";
    }
    auto dae = Open("scene/hall.dae");
    EXPECT_TRUE(dae->IsKindOf(TContainerFileImpl::ClassId()));
    EXPECT_TRUE(dae->IsKindOf(TAssetContainer::ClassId()));
    EXPECT_FALSE(dae->IsKindOf(TP3dFile::ClassId()));
}

TEST_F(ContainerFileTest, ALitCubeQuadCameraAndArmLoadInOrderUnderTheirKeys) {
    // The message is filled in another order than the one expected below. The arm's skin goes in
    // first, yet "arm_skin" must come after the cube and the quad in the list of meshes.
    KsProtoBuf::P3dFile file;
    FillArm(file);  // skins and models come first in the message
    FillCube(*file.add_meshes(), "cube");
    FillQuad(*file.add_meshes(), "quad");
    FillCamera(*file.add_cameras(), "cam", 1);
    FillCamera(*file.add_cameras(), "cam", 2);
    FillCamera(*file.add_cameras(), "cube", 3);
    KsProtoBuf::Model* plain = file.add_models();  // no skeleton: builds nothing
    plain->set_name("plain");
    FillToonInkPart(*plain->add_mesh_data(), "cube");
    const std::string name = Write("room.p3d", Serialize(file));

    // Through the asset manager's maker, with an object part.
    TAssetPtr object = manager_->LoadAsset((name + "<cam>").c_str(), true, false);
    ASSERT_NE(object, nullptr);
    // The container is registered under the file name without the "<cam>" part, so parts of one
    // file share one container.
    auto container = AssetCast<TContainerFile>(manager_->FindAsset(name.c_str()));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetLoadState(), kAssetLoaded);

    EXPECT_EQ(Names(*container->GetMeshes()),
              (std::vector<std::string>{"cube", "quad", "arm_skin"}));
    EXPECT_EQ(Names(*container->GetModels()), (std::vector<std::string>{"arm"}));
    EXPECT_EQ(Names(*container->GetAnimations()), (std::vector<std::string>{"bend"}));
    EXPECT_EQ(Names(*container->GetCameras()), (std::vector<std::string>{"cam", "cam", "cube"}));
    // The first of a name; a camera before a mesh of the same name.
    EXPECT_EQ(object, container->FindCamera("cam"));
    // The last argument of FillCamera ends up in m[3][0], so 1 tells the first "cam" from the
    // second, which was given 2.
    EXPECT_EQ(container->FindCamera("cam")->GetMatrix().m[3][0], 1.0f);
    EXPECT_EQ(container->FindObject("cube"), container->FindCamera("cube"));
    EXPECT_EQ(container->FindObject("Cube"), nullptr);
    EXPECT_EQ(container->FindObject("quad"), container->FindMesh("quad"));
    EXPECT_EQ(container->FindObject("bend"), container->FindAnimation("bend"));

    // Object keys use the base name without the extension, as in "user:room<cube>".
    // FindObject("cube") above gives the camera, while the key "user:room<cube>" leads to the
    // mesh, because cameras are not registered with the manager.
    const std::string base = "user:room";
    EXPECT_EQ(manager_->FindAsset((base + "<cube>").c_str()), container->FindMesh("cube"));
    EXPECT_EQ(manager_->FindAsset((base + "<arm>").c_str()), container->FindModel("arm"));
    EXPECT_EQ(manager_->FindAsset((base + "<bend>").c_str()), container->FindAnimation("bend"));
    EXPECT_TRUE(manager_->FindAsset((base + "<arm_mesh>").c_str())) << "the skin's inner mesh";
    EXPECT_EQ(manager_->FindAsset((base + "<cam>").c_str()), nullptr) << "cameras stay inside";

    auto arm = AssetCast<TSkinnedModel>(container->FindModel("arm"));
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->GetMeshData().GetCount(), 1);
    EXPECT_TRUE(arm->GetMeshData().Front().mesh->IsKindOf(TSkinMesh::ClassId()));
}

TEST_F(ContainerFileTest, EmptyAndBrokenFilesFailWithTheirLogLines) {
    // Zero bytes are a valid message with no fields, so an empty file loads as an empty container.
    EXPECT_EQ(Open(Write("empty.p3d", ""))->GetLoadState(), kAssetLoaded);

    KsProtoBuf::P3dFile good;
    FillCube(*good.add_meshes(), "cube");
    FillCamera(*good.add_cameras(), "cam", 1);
    const std::string bytes = Serialize(good);

    struct TCase {
        const char* file;
        std::string bytes;
        const char* line;
    };
    std::vector<TCase> cases = {
        {"missing.p3d", "", "TP3dFile : Can't open user:missing.p3d"},
        {"collada.p3d", "<?xml version=\"1.0\"?><COLLADA></COLLADA>",
         "TP3dFile : Can't parse user:collada.p3d"},
        {"endgroup.p3d", bytes + "\x0c", "TP3dFile : Can't parse user:endgroup.p3d"},
    };
    // A camera record without a name makes the whole file fail, not just that record.
    KsProtoBuf::P3dFile noName;
    noName.add_cameras();
    cases.push_back({"noname.p3d", Serialize(noName), "TP3dFile : Can't parse user:noname.p3d"});
    for (const TCase& c : cases) {
        // This file must stay unwritten, because its case is about a failing open and not a
        // failing parse.
        if (std::string(c.file) != "missing.p3d") {
            Write(c.file, c.bytes);
        }
        auto container = Open(std::string("user:") + c.file);
        EXPECT_EQ(container->GetLoadState(), kAssetFailed) << c.file;
        EXPECT_TRUE(container->GetMeshes()->IsEmpty());
        EXPECT_TRUE(container->GetCameras()->IsEmpty());
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }

    // Every cut of a good file either fails or loads a prefix; none crashes.
    int failed = 0;
    // A cut inside a record fails, while a cut between two records leaves a shorter but valid
    // message. That is why the check below asks for more than half and not for every length. Each
    // cut gets its own file name, since the manager would hand back the container already made for
    // a repeated one.
    for (size_t length = 1; length < bytes.size(); ++length) {
        const std::string cut = "cut" + std::to_string(length) + ".p3d";
        auto container = Open(Write(cut, bytes.substr(0, length)));
        failed += container->GetLoadState() == kAssetFailed ? 1 : 0;
    }
    EXPECT_GT(failed, int(bytes.size()) / 2);
}

TEST_F(ContainerFileTest, AFailedContainerIsNotLoadedAgainByItsGetters) {
    auto container = Open("user:absent.p3d");
    EXPECT_EQ(container->GetLoadState(), kAssetFailed);
    // The file now exists and would load as an empty container. The state must still be failed
    // after the getters, which shows that they did not start another load.
    Write("absent.p3d", "");
    EXPECT_TRUE(container->GetMeshes()->IsEmpty());
    EXPECT_EQ(container->FindMesh("x"), nullptr);
    EXPECT_EQ(container->GetLoadState(), kAssetFailed);
}

TEST_F(ContainerFileTest, ALoadRunAgainReplacesItsObjects) {
    KsProtoBuf::P3dFile file;
    FillCube(*file.add_meshes(), "cube");
    auto container = Open(Write("twice.p3d", Serialize(file)));
    // Holds on to the list of the first load. The second load must publish a new list instead of
    // adding to this one, or a count below would become 2.
    const auto first = container->GetMeshes();
    container->LoadNow();
    EXPECT_EQ(container->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(container->GetMeshes()->GetCount(), 1);
    EXPECT_EQ(first->GetCount(), 1) << "what a getter handed out never changes";
}

// A container whose first load waits for the test half-way through.
class TSlowContainer : public TContainerFileImpl {
public:
    const TString& GetFileName() const override { return name_; }
    // Fills a local TContents and hands it over with one Publish at the end, so a reader sees
    // either the earlier lists or the complete new ones. The pause falls between the two cameras,
    // where a list filled in place would show one of them.
    bool LoadData() override {
        TContents contents;
        contents.cameras->PushBack(std::make_shared<TCameraImpl>("one"));
        // Only the first run may enter this block. A promise accepts one set_value and one
        // get_future, so a second pass would throw.
        if (loads++ == 0) {
            started.set_value();
            release.get_future().wait();
        }
        contents.cameras->PushBack(std::make_shared<TCameraImpl>("two"));
        Publish(contents);
        return true;
    }
    // The two promises work in opposite directions: the loading thread sets started to say that it
    // is half-way, and the test sets release to let it go on.
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<int> loads{0};

private:
    TString name_ = "slow.p3d";
};

TEST_F(ContainerFileTest, AGetterWhoseWaitEndsEarlySeesNoHalfFilledList) {
    auto container = std::make_shared<TSlowContainer>();
    container->Load(false);
    // The pause below must hit a load that is already under way, so the test waits until the first
    // camera is in the local list.
    container->started.get_future().wait();
    // The renderer pauses the loader while the device is gone, and a wait then ends at once.
    TLoader* loader = TLoader::Get();
    ASSERT_NE(loader, nullptr);
    loader->SetDeviceReady(false);
    // The list is empty instead of holding the camera "one", because nothing has been published
    // yet.
    EXPECT_TRUE(container->GetCameras()->IsEmpty());
    container->release.set_value();
    // The load overlapped the pause, so it is done again once the device is back.
    loader->SetDeviceReady(true);
    // This getter waits for the repeated load. The count is 2 and not more, since each run starts
    // with fresh contents and Publish replaces the lists.
    EXPECT_EQ(container->GetCameras()->GetCount(), 2);
}

}  // namespace
}  // namespace KS50
