/*
 * Builds a folder holding a file, a subfolder and two symbolic links, reads it through one
 * DirectoryListing, and then checks what that object answers past the end, after Close and for
 * paths it cannot open. The entries are gathered in a map, so the order in which they are read
 * does not matter.
 */
#include "port/shell/directory_listing.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace port {
namespace shell {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryListingTest, ReadsEveryEntryWithItsKindFollowingLinks) {
    char pattern[] = "/tmp/ks50_listing_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    std::ofstream(root + "/a.txt") << "a";
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (root + "/link").c_str()), 0);
    // A link without a target cannot be followed, yet it must still be listed, as something other
    // than a folder.
    ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);

    DirectoryListing listing;
    ASSERT_TRUE(listing.Open(root));
    std::map<std::string, bool> found;
    std::string name;
    bool isFolder = false;
    while (listing.Read(name, isFolder)) {
        found[name] = isFolder;
    }
    std::map<std::string, bool> expected = {{".", true},   {"..", true},   {"a.txt", false},
                                            {"sub", true}, {"link", true}, {"dangling", false}};
    EXPECT_EQ(found, expected);
    // Reading past the end keeps giving false, while the listing is still open.
    EXPECT_FALSE(listing.Read(name, isFolder));
    listing.Close();
    EXPECT_FALSE(listing.IsOpen());
    EXPECT_FALSE(listing.Read(name, isFolder));
    EXPECT_FALSE(listing.Open(root + "/missing"));
    EXPECT_FALSE(listing.Open(root + "/a.txt"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace shell
}  // namespace port
