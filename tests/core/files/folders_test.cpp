#include "core/files/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "port/shell/special_folders.h"
#include "tests/core/files/temp_tree.h"
#include "tests/scoped_environment.h"

using namespace KS50;
using KS50::testing_files::TTempTree;

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A private home with the XDG folders pointed into a temporary tree; the environment, the
// shared-folder candidate and the settings store are put back afterwards.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Set("HOME", tree_.MakeFolder("home"));
        env_.Set("XDG_DATA_HOME", tree_.Path("data"));
        env_.Set("XDG_CONFIG_HOME", tree_.Path("config"));
        env_.Set("XDG_DESKTOP_DIR", tree_.Path("desk top"));
        port::shell::SetSharedDataCandidate(tree_.MakeFolder("shared"));
        TSettings::Clear();
    }
    void TearDown() override {
        port::shell::SetSharedDataCandidate("/var/games");
        TSettings::Clear();
    }

    TTempTree tree_;
    ks50_testing::TScopedEnvironment env_;
};

// A buffer with guard bytes after `size`, to show that nothing lands beyond it.
class TGuardedBuffer {
public:
    explicit TGuardedBuffer(int size) : size_(size), bytes_(static_cast<size_t>(size) + 16, '#') {}
    char* Data() { return bytes_.data(); }
    int Size() const { return size_; }
    std::string Text() const { return std::string(bytes_.data()); }
    bool GuardsIntact() const {
        return std::string(bytes_.begin() + size_, bytes_.end()) == std::string(16, '#');
    }

private:
    int size_;
    std::vector<char> bytes_;
};

}  // namespace

TEST(FullPath, ResolvesAgainstTheWorkingFolder) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const std::string here = std::string(cwd) == "/" ? "" : cwd;
    const struct {
        const char* name;
        std::string full;
    } cases[] = {
        {"", ""},
        {"file.txt", here + "/file.txt"},
        {"a/./b/../c.txt", here + "/a/c.txt"},
        {"a\\b\\c.txt", here + "/a/b/c.txt"},
        {"/x/y/../z", "/x/z"},
        {"/x/y/", "/x/y/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(GetFullPath(c.name).CStr()), c.full) << c.name;
        EXPECT_EQ(std::string(GetFullPath(TString(c.name)).CStr()), c.full) << c.name;
    }
    EXPECT_EQ(std::string(GetFullPath(u"/\u00E9t\u00E9/\U0001F600").CStr()),
              "/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80");
    // Far longer than the 260 units a Windows path allowed.
    const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(300, 'e');
    EXPECT_EQ(std::string(GetFullPath(deep.c_str()).CStr()), deep);
}

TEST_F(FoldersTest, DesktopIsCreatedAndEndsWithASeparator) {
    const std::string expected = tree_.Path("desk top") + "/";
    TGuardedBuffer buffer(260);
    EXPECT_EQ(GetDesktopFolder(buffer.Data(), buffer.Size()), 0);
    EXPECT_EQ(buffer.Text(), expected);
    EXPECT_TRUE(IsFolder(expected));
    EXPECT_EQ(GetDesktopFolder(nullptr, 260), -1);
}

TEST_F(FoldersTest, TooSmallBuffersGetTheNeededSizeAndNothingBeyondTheirEnd) {
    const int needed = static_cast<int>(tree_.Path("desk top").size()) + 2;
    for (int size : {0, 1, needed - 1}) {
        TGuardedBuffer buffer(size);
        EXPECT_EQ(GetDesktopFolder(buffer.Data(), size), needed) << size;
        EXPECT_TRUE(buffer.GuardsIntact()) << size;
    }
    TGuardedBuffer exact(needed);
    EXPECT_EQ(GetDesktopFolder(exact.Data(), needed), 0);
    EXPECT_TRUE(exact.GuardsIntact());
}

TEST_F(FoldersTest, PublisherFolderByTheSetting) {
    const struct {
        std::optional<std::string> publisher;
        bool common;
        std::string expected;
    } cases[] = {
        {std::nullopt, false, tree_.Path("data/Larkhollow/Game/")},
        {std::nullopt, true, tree_.Path("shared/Larkhollow/Game/")},
        {std::string("Acme"), false, tree_.Path("data/Acme/Game/")},
        {std::string("Acme\\"), false, tree_.Path("data/Acme/Game/")},
        // Present but empty: the game directly in the base folder.
        {std::string(""), false, tree_.Path("data/Game/")},
    };
    for (const auto& c : cases) {
        TSettings::Clear();
        if (c.publisher) {
            TSettings::Set(kPublisherSettingKey, c.publisher->c_str());
        }
        TGuardedBuffer buffer(1024);
        EXPECT_EQ(GetPublisherFolder(c.common, "Game", buffer.Data(), buffer.Size()), 0);
        EXPECT_EQ(buffer.Text(), c.expected);
        EXPECT_TRUE(IsFolder(c.expected)) << c.expected;
    }
}

TEST_F(FoldersTest, PublisherFolderFailures) {
    TGuardedBuffer buffer(1024);
    EXPECT_EQ(GetPublisherFolder(false, nullptr, buffer.Data(), buffer.Size()), -1);
    EXPECT_EQ(GetPublisherFolder(false, "Game", nullptr, 1024), -1);

    // The result needs the final separator and the terminator as well; a buffer one byte
    // short is refused before anything is written or created.
    const std::string expected = tree_.Path("data/Larkhollow/Game/");
    const int needed = static_cast<int>(expected.size()) + 1;
    TGuardedBuffer shortBuffer(needed - 1);
    EXPECT_EQ(GetPublisherFolder(false, "Game", shortBuffer.Data(), shortBuffer.Size()), needed);
    EXPECT_TRUE(shortBuffer.GuardsIntact());
    EXPECT_FALSE(IsFolder(tree_.Path("data/Larkhollow")));
    TGuardedBuffer exact(needed);
    EXPECT_EQ(GetPublisherFolder(false, "Game", exact.Data(), exact.Size()), 0);
    EXPECT_EQ(exact.Text(), expected);
    EXPECT_TRUE(exact.GuardsIntact());
}

// A data home that cannot be made (a link to a folder that is not there, a file in its place)
// still names the game's folder below it, so that its writes fail there and the player can be
// told which folder that is; nothing is made on the way, at the link's target least of all.
TEST_F(FoldersTest, AnUnmakeableDataHomeStillNamesTheGamesFolder) {
    const std::string link = tree_.Path("link");
    ASSERT_EQ(symlink(tree_.Path("missing").c_str(), link.c_str()), 0);
    tree_.Write("file", "x");
    for (const std::string& home : {link, tree_.Path("file")}) {
        env_.Set("XDG_DATA_HOME", home);
        TGuardedBuffer buffer(1024);
        EXPECT_EQ(GetPublisherFolder(false, "Game", buffer.Data(), buffer.Size()), 0) << home;
        EXPECT_EQ(buffer.Text(), home + "/Larkhollow/Game/");
        EXPECT_FALSE(IsFolder(buffer.Text())) << home;
    }
    EXPECT_FALSE(std::filesystem::exists(tree_.Path("missing")));
}
