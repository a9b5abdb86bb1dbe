// Requests by name over a folder of real files: which file a name finds, which kind of asset
// it makes, under which names it is registered, and what comes back for objects in containers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/assets/animated_texture.h"
#include "core/assets/asset_container.h"
#include "core/assets/asset_manager.h"
#include "core/script/script_code.h"
#include "tests/core/render/atlas_fixture.h"

namespace KS50 {
namespace testing_atlas {
namespace {

// A container file kind of our own: every file ".box" holds the objects "cam" and "light".
class TBoxContainer : public TAssetContainer {
public:
    // The function's own address is the token: it differs from that of other classes and needs no
    // central list of ids.
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TBoxContainer::ClassId);
    }
    // Asks for its own token first and then passes the question up, so a box still answers for its
    // base classes.
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAssetContainer::IsKindOf(id);
    }
    // Gives the same pointer for a name as long as the container lives, which lets the tests
    // compare objects by identity; an unknown name gives null.
    TAssetPtr FindObject(const TString& objectName) override {
        auto found = objects_.find(objectName);
        return found == objects_.end() ? nullptr : found->second;
    }

    // The last one made is kept here, as a scene would keep its container.
    static TAssetPtr Make(const TString& name) {
        // The count and the name let a test prove how often the manager asked for a container, and
        // with which text.
        ++made;
        lastName = name;
        lastMade = std::make_shared<TBoxContainer>();
        return lastMade;
    }
    // Static because the maker is a plain function without an object to keep its state in. The
    // values therefore outlive a test, and the fixture has to reset what matters.
    static inline int made = 0;
    static inline TString lastName;
    static inline std::shared_ptr<TBoxContainer> lastMade;

private:
    std::map<TString, TAssetPtr> objects_{{"cam", std::make_shared<TAsset>()},
                                          {"light", std::make_shared<TAsset>()}};
};

class AssetLoadingTest : public TAtlasTest {
protected:
    void SetUp() override {
        TAtlasTest::SetUp();
        // Makers are set for the whole process, not per manager, so TearDown has to take this one
        // out again.
        TAssetManager::SetMaker("box", &TBoxContainer::Make);
        TBoxContainer::made = 0;
    }
    void TearDown() override {
        // The static reference would otherwise carry the container and its objects over into the
        // next test.
        TBoxContainer::lastMade.reset();
        TAssetManager::SetMaker("box", nullptr);
        TAtlasTest::TearDown();
    }

    // Tests that read loaded data, such as a texture's width, pass true for `load`; the others
    // need only the asset's identity.
    TAssetPtr Load(const char* name, bool load = false, bool quiet = false) {
        return manager_->LoadAsset(name, load, quiet);
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
};

TEST_F(AssetLoadingTest, FindAssetFileTriesTheStandardExtensionsInOrder) {
    WriteImage("both.png", MakeTagged(4, 4, 1));
    WriteUserFile("both.xml", "<sequence/>");
    WriteImage("only.png", MakeTagged(4, 4, 1));
    WriteUserFile("code.lua", "x = 1");
    // With both files present the description wins over the image; a name that already has its
    // extension comes back unchanged, and one without a file gives an empty string.
    EXPECT_EQ(FindAssetFile("user:both"), "user:both.xml");
    EXPECT_EQ(FindAssetFile("user:only"), "user:only.png");
    EXPECT_EQ(FindAssetFile("user:only.png"), "user:only.png");
    EXPECT_EQ(FindAssetFile("user:code"), "user:code.lua");
    EXPECT_EQ(FindAssetFile("user:none"), "");
}

TEST_F(AssetLoadingTest, AnImageNameWithOptionsMakesATextureUnderItsShortNames) {
    WriteImage("pic.png", MakeTagged(8, 4, 1));
    // The options are set aside while the file is looked for: "pic" finds pic.png, and "alpha"
    // goes on to the texture.
    TAssetPtr asset = Load("user:pic?alpha", true);
    std::shared_ptr<TTexture> texture = AssetCastToTexture(asset);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(manager_->FindAsset("user:pic?alpha"), asset);
    EXPECT_EQ(manager_->FindAsset("user:pic"), asset);
    // Made from the file found, with the request's options.
    EXPECT_EQ(manager_->FindAsset("user:pic.png?alpha"), asset);
    EXPECT_EQ(Load("user:pic?alpha"), asset);
    EXPECT_FALSE(Logged("LoadAsset"));
}

TEST_F(AssetLoadingTest, ADescriptionBesideAnImageMakesAnAnimatedTexture) {
    WriteImage("anim/walk.png", MakeTagged(20, 10, 1));
    // Two 10 by 10 rectangles side by side fill the 20 by 10 image, hence two frames. The request
    // has no extension, so it reaches the description before the image.
    WriteAnimation("walk", "walk.png", {{0, 0, 10, 10}, {10, 0, 10, 10}});
    std::shared_ptr<TAnimatedTexture> walk =
        AssetCastToAnimatedTexture(Load("user:anim/walk", true));
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->GetFrameCount(), 2);
}

TEST_F(AssetLoadingTest, NamesThatMakeNothing) {
    WriteImage("A.PNG", MakeTagged(4, 4, 1));
    WriteUserFile("shape.mesh", "mesh");
    struct TCase {
        const char* name;
        bool quiet;
        bool logged;
    };
    const TCase cases[] = {
        {"user:A.PNG", false, false},   // found, but extensions compare exactly
        {"user:shape", false, false},   // ".mesh" has no maker
        {"user:ghost", true, false},    // no file, quiet
        {"user:phantom", false, true},  // no file
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Load(c.name, false, c.quiet), nullptr) << c.name;
        // The log grows over the whole loop, so the searched text includes the name; otherwise the
        // message for one case could answer for another.
        EXPECT_EQ(Logged(std::string("Failed to find assetName ") + c.name), c.logged) << c.name;
    }
    EXPECT_TRUE(
        Logged("TAssetManager::LoadAsset: Failed to find assetName user:phantom with any "
               "standard extension (jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)"));
}

TEST_F(AssetLoadingTest, OneAssetWhileHeldAndANewOneAfterRelease) {
    WriteImage("a.png", MakeTagged(4, 4, 1));
    TAssetPtr first = Load("user:a.png", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Load("user:a.png"), first);
    std::weak_ptr<TAsset> watch = first;
    manager_->FlushReleaseList();  // the loader's own reference
    // The registry holds weak references, so with the loader's reference flushed this was the last
    // one. The next request finds a dead entry and has to make and load a new asset.
    first.reset();
    EXPECT_TRUE(watch.expired());
    TAssetPtr second = Load("user:a.png", true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetLoadState(), kAssetLoaded);
}

TEST_F(AssetLoadingTest, ObjectRequestsAskTheContainerEveryTime) {
    WriteUserFile("room.box", "box");
    // The name splits into the file "user:room.box", the object "cam" and the options "?x". The
    // container is made from the file and options, then asked for the object.
    TAssetPtr cam = Load("user:room.box<cam>?x");
    ASSERT_TRUE(cam);
    EXPECT_EQ(TBoxContainer::made, 1);
    EXPECT_EQ(TBoxContainer::lastName, "user:room.box?x");
    // Registered under the name without the object part, with its short names.
    TAssetPtr container = manager_->FindAsset("user:room.box?x");
    ASSERT_TRUE(AssetCast<TBoxContainer>(container));
    EXPECT_EQ(manager_->FindAsset("user:room"), container);
    // The object has no entry of its own, so each request has to go through its container.
    EXPECT_EQ(manager_->FindAsset("user:room.box<cam>?x"), nullptr);

    // Repeated requests find the container by name: with its file gone they still work.
    std::filesystem::remove(UserPath("room.box"));
    // Without this the index could still list the removed file, and the requests below would not
    // show that the container is found by name alone.
    ClearFileIndex();
    EXPECT_EQ(Load("user:room.box<cam>?x"), cam);
    TAssetPtr light = Load("user:room.box<light>?x");
    ASSERT_TRUE(light);
    EXPECT_NE(light, cam);
    // Without its object part this is "user:room", one of the container's short names.
    EXPECT_EQ(Load("user:room<cam>"), cam);
    // The container is found but has no "lamp", so the request gives null and no second container
    // is made.
    EXPECT_EQ(Load("user:room.box<lamp>?x"), nullptr);
    EXPECT_EQ(TBoxContainer::made, 1);
}

TEST_F(AssetLoadingTest, AnObjectOfAFileThatHoldsNoneIsEmpty) {
    WriteImage("pic.png", MakeTagged(4, 4, 1));
    // The quiet request has to come first: the log is cumulative, and the message of the second
    // request would fail the check for silence.
    EXPECT_EQ(Load("user:pic.png<cam>", false, true), nullptr);
    EXPECT_FALSE(Logged("holds none"));
    EXPECT_EQ(Load("user:pic.png<cam>"), nullptr);
    EXPECT_TRUE(Logged("user:pic.png<cam> names an object in a file that holds none"));
}

TEST_F(AssetLoadingTest, AScriptNameCompilesOnceWhileItsCodeIsHeld) {
    WriteUserFile("a.lua", "x = 1");
    std::shared_ptr<TScriptCode> code = CastToScriptCode(Load("user:a.lua?x"));
    ASSERT_TRUE(code);
    // The code is ready although loading was not asked for, so a script is compiled as part of the
    // request.
    EXPECT_EQ(code->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(manager_->FindAsset("user:a.lua"), code);
    EXPECT_EQ(Load("user:a.lua?x"), code);
    EXPECT_EQ(Load("user:a"), code);
    // The direct script call shares the registry with LoadAsset and returns the code already held.
    EXPECT_EQ(LoadScriptCode("user:a.lua", TString(), nullptr), code);
}

}  // namespace
}  // namespace testing_atlas
}  // namespace KS50
