// Asset lists over real indexed files: which files a list's masks, exclusions and flags pick,
// which described files give way to their description, which atlases nested groups build,
// and how bad lists and names are reported. The last test drives a list from a window script.
#include "core/assets/asset_loader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "core/assets/loader.h"
#include "core/files/file_index.h"
#include "core/render/texture_atlas.h"
#include "core/window/window_script.h"
#include "tests/core/render/atlas_fixture.h"

namespace KS50 {
namespace testing_atlas {
namespace {

class AssetLoaderTest : public TAtlasTest {
protected:
    void SetUp() override {
        TAtlasTest::SetUp();
        for (const char* image :
             {"images/b.png", "images/ui/a.png", "images/ui/old/x.png", "images/ui/oldbutton.png",
              "anim/walk.png", "anim/walk_mask.png"}) {
            std::filesystem::create_directories(
                std::filesystem::path(UserPath(image)).parent_path());
            WriteImage(image, MakeTagged(4, 4, 1));
        }
        WriteAnimation("walk", "walk.png", {{0, 0, 2, 2}});
        WriteUserFile("images/readme.txt", "not an asset");
    }

    // Writes the list and indexes the user folder, so the masks see every file written.
    void WriteList(const std::string& text) {
        std::filesystem::create_directories(UserPath("lists"));
        WriteUserFile("lists/ui.lua", text);
        ClearFileIndex();
        IndexFolder((root_ + "/user").c_str(), "user:");
    }

    // The names, among `candidates`, under which the registry holds an asset the loader keeps.
    std::set<std::string> Kept(const TAssetLoader& loader,
                               std::initializer_list<const char*> candidates) {
        std::set<std::string> kept;
        for (const char* name : candidates) {
            TAssetPtr asset = manager_->FindAsset(name);
            for (const TAssetPtr& held : loader.GetLoadedAssets()) {
                if (asset != nullptr && asset == held) {
                    kept.insert(name);
                }
            }
        }
        return kept;
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
};

TEST_F(AssetLoaderTest, MasksExclusionsFlagsAndDescribedFilesPickTheFiles) {
    WriteList(
        "SetFlags('user:images/', 'slow')\n"
        "SetFlags('user:images/ui/', 'alpha')\n"
        "SetFlags('user:images/a', 'noalpha')\n"  // a neighbour that begins no listed name
        "SetFlags('user:anim/', 'alpha')\n"
        "ui = { 'user:images/*', { '-user:images/ui/old*' }, 'user:anim/' }\n");
    TAssetLoader loader;
    ASSERT_TRUE(loader.RunListScript("user:lists/ui.lua", "ui"));
    loader.Start();

    EXPECT_EQ(Kept(loader, {"user:images/b.png?slow", "user:images/ui/a.png?alpha,slow",
                            "user:anim/walk.xml?alpha"}),
              (std::set<std::string>{"user:images/b.png?slow", "user:images/ui/a.png?alpha,slow",
                                     "user:anim/walk.xml?alpha"}));
    EXPECT_EQ(loader.GetLoadedAssets().size(), 3u);
    for (const char* gone : {"user:images/ui/old/x.png", "user:images/ui/oldbutton.png",
                             "user:anim/walk.png", "user:anim/walk_mask.png"}) {
        EXPECT_FALSE(Logged(gone)) << gone;
    }
    // Listed, but no kind of asset is made of it.
    EXPECT_TRUE(Logged("TAssetLoader Failed to load user:images/readme.txt?slow"));
    EXPECT_TRUE(loader.GetAtlases().empty());
}

TEST_F(AssetLoaderTest, ExcludingAFileLeavesOutItsFlaggedForm) {
    WriteList(
        "SetFlags('user:images/', 'slow')\n"
        "AddTree('user:images/ui/')\n"
        "ExcludeTree('user:images/ui/old')\n"
        "Exclude('user:images/ui/a*')\n");
    TAssetLoader loader;
    ASSERT_TRUE(loader.RunListScript("user:lists/ui.lua", ""));
    loader.Start();
    EXPECT_TRUE(loader.GetLoadedAssets().empty());
    EXPECT_FALSE(Logged("TAssetLoader Failed"));
}

TEST_F(AssetLoaderTest, NestedGroupsBuildOneAtlasUnderTheOuterName) {
    WriteList(
        "nested = { AsAtlas{ name = 'outer', 'user:images/ui/a.png',\n"
        "                    AsAtlas{ name = 'inner', 'user:images/b.png' } } }\n"
        "emptied = { AsAtlas{ name = 'first', 'user:images/b.png', '-user:images/b.png' },\n"
        "            AsAtlas{ 'user:images/ui/a.png' }, 'user:images/b.png' }\n");
    TAssetLoader nested;
    ASSERT_TRUE(nested.RunListScript("user:lists/ui.lua", "nested"));
    nested.Start();
    ASSERT_EQ(nested.GetAtlases().size(), 1u);
    EXPECT_EQ(nested.GetAtlases()[0]->GetName(), "outer");
    EXPECT_TRUE(nested.GetLoadedAssets().empty());

    // A group whose files were all left out builds nothing; its name goes to the next group.
    TAssetLoader emptied;
    ASSERT_TRUE(emptied.RunListScript("user:lists/ui.lua", "emptied"));
    emptied.Start();
    ASSERT_EQ(emptied.GetAtlases().size(), 1u);
    EXPECT_EQ(emptied.GetAtlases()[0]->GetName(), "first");
    EXPECT_EQ(emptied.GetLoadedAssets().size(), 1u);
}

TEST_F(AssetLoaderTest, StartClosesAGroupTheListLeftOpen) {
    WriteList(
        "_StartAtlas('open'); Add('user:images/b.png'); _EndAtlas(); _EndAtlas()\n"
        "_StartAtlas('left'); Add('user:images/ui/a.png')\n");
    TAssetLoader loader;
    ASSERT_TRUE(loader.RunListScript("user:lists/ui.lua", ""));
    loader.Start();
    ASSERT_EQ(loader.GetAtlases().size(), 2u);
    EXPECT_EQ(loader.GetAtlases()[1]->GetName(), "left");
    EXPECT_TRUE(loader.GetLoadedAssets().empty());
}

TEST_F(AssetLoaderTest, BadListsAreLoggedAndKeepWhatWasListed) {
    WriteList(
        "notATable = 3\nbroken = { 'user:images/b.png', function() error('list broke') end,"
        " 'user:images/ui/a.png' }\n");
    TAssetLoader loader;
    EXPECT_FALSE(loader.RunListScript("user:lists/none.lua", "ui"));
    EXPECT_TRUE(Logged("TAssetLoader: no asset list user:lists/none.lua"));
    EXPECT_FALSE(loader.RunListScript("user:lists/ui.lua", "missing"));
    EXPECT_TRUE(Logged("TAssetLoader: missing names no table in user:lists/ui.lua"));
    EXPECT_FALSE(loader.RunListScript("user:lists/ui.lua", "notATable"));

    EXPECT_TRUE(loader.RunListScript("user:lists/ui.lua", "broken"));
    EXPECT_TRUE(Logged("list broke"));
    loader.Start();
    ASSERT_EQ(loader.GetLoadedAssets().size(), 1u);
    EXPECT_EQ(loader.GetLoadedAssets()[0], manager_->FindAsset("user:images/b.png"));

    WriteUserFile("lists/bad.lua", "ui = {");
    IndexFolder((root_ + "/user").c_str(), "user:");
    EXPECT_FALSE(loader.RunListScript("user:lists/bad.lua", "ui"));
}

// A list that guards its globals (reading an undeclared one raises) is read after
// it ran, outside any protected call: the loader still finds its table, and one it names no
// table for is logged as such instead of ending the program.
TEST_F(AssetLoaderTest, AListThatGuardsItsGlobalsIsReadAndAMissingTableLogged) {
    WriteList(
        "ui = { 'user:images/b.png' }\n"
        "setmetatable(_G, {"
        " __index = function(_, name) error('undeclared global ' .. tostring(name), 2) end})\n");
    TAssetLoader missing;
    EXPECT_FALSE(missing.RunListScript("user:lists/ui.lua", "missing"));
    EXPECT_TRUE(Logged("TAssetLoader: missing names no table in user:lists/ui.lua"));
    TAssetLoader listed;
    ASSERT_TRUE(listed.RunListScript("user:lists/ui.lua", "ui"));
    listed.Start();
    ASSERT_EQ(listed.GetLoadedAssets().size(), 1u);
    EXPECT_EQ(listed.GetLoadedAssets()[0], manager_->FindAsset("user:images/b.png"));
}

TEST_F(AssetLoaderTest, AWindowScriptKeepsAListUntilItUnloadsIt) {
    WriteList("ui = { 'user:images/ui/a.png', 'user:images/b.png' }\n");
    TWindowScript script;
    script.DoLuaString("Load('user:lists/ui.lua', 'ui'); Load('user:lists/ui.lua', 'ui')");
    std::weak_ptr<TAsset> a = manager_->FindAsset("user:images/ui/a.png");
    std::weak_ptr<TAsset> b = manager_->FindAsset("user:images/b.png");
    ASSERT_FALSE(a.expired());
    ASSERT_FALSE(b.expired());

    script.DoLuaString("Unload('user:lists/ui.lua', 'other')");
    manager_->ClearPendingLoads();
    manager_->FlushReleaseList();
    EXPECT_FALSE(a.expired());

    script.DoLuaString("Unload('user:lists/ui.lua', 'ui')");
    manager_->ClearPendingLoads();
    // A load under way keeps its asset until it is done and handed back: waited for, not timed.
    { TLoaderHold betweenLoads; }
    manager_->FlushReleaseList();
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
}

}  // namespace
}  // namespace testing_atlas
}  // namespace KS50
