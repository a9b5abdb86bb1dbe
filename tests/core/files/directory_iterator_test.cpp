/*
 * Lists small temporary trees with TDirectoryIterator and compares the names as sets, so the order
 * in which the disk returns them does not matter. The iterator gives one entry per Next call until
 * Next returns false, and Reset points the same object at another folder.
 */
#include "core/files/directory_iterator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/core/files/temp_tree.h"

using namespace KS50;
using KS50::testing_files::TTempTree;

namespace {

// Every entry the iterator gives, with "/" after folders.
std::set<std::string> ListAll(TDirectoryIterator& it, bool withFolders) {
    std::set<std::string> names;
    TString name;
    bool isFolder = false;
    // A null folder flag asks for files only; with a flag, folders come too and the flag tells
    // them apart.
    while (it.Next(name, withFolders ? &isFolder : nullptr)) {
        names.insert(std::string(name.CStr()) + (withFolders && isFolder ? "/" : ""));
    }
    return names;
}

}  // namespace

TEST(DirectoryIterator, FilesOnlyOrFilesAndFoldersNeverDots) {
    TTempTree tree;
    tree.Write("a.txt", "x");
    tree.Write("\xC3\xA9t\xC3\xA9.dat", "y");
    tree.MakeFolder("sub");
    tree.Write("sub/inner.txt", "z");

    TDirectoryIterator files(tree.Root().c_str());
    EXPECT_EQ(ListAll(files, false), (std::set<std::string>{"a.txt", "\xC3\xA9t\xC3\xA9.dat"}));
    TDirectoryIterator all(tree.Root().c_str());
    EXPECT_EQ(ListAll(all, true),
              (std::set<std::string>{"a.txt", "\xC3\xA9t\xC3\xA9.dat", "sub/"}));
    // Over is over: further calls keep saying so.
    TString name;
    bool isFolder = false;
    EXPECT_FALSE(all.Next(name, &isFolder));
}

TEST(DirectoryIterator, FolderSpellingsAndEmptyListings) {
    TTempTree tree;
    tree.Write("one", "1");
    tree.MakeFolder("empty");
    const std::set<std::string> expected{"one", "empty/"};
    for (const std::string& folder : {tree.Root(), tree.Root() + "/", tree.Root() + "\\"}) {
        TDirectoryIterator it(folder.c_str());
        EXPECT_EQ(ListAll(it, true), expected) << folder;
    }
    // An empty name, an empty folder, a missing one and a plain file all give an empty listing
    // rather than an error.
    for (const std::string& folder :
         {std::string(), tree.Path("empty"), tree.Path("missing"), tree.Path("one")}) {
        TDirectoryIterator it(folder.c_str());
        EXPECT_TRUE(ListAll(it, true).empty()) << folder;
    }
}

TEST(DirectoryIterator, ResetStartsOverOnAnotherFolder) {
    TTempTree tree;
    tree.Write("a/first", "1");
    tree.Write("a/second", "2");
    tree.Write("b/third", "3");
    TDirectoryIterator it(tree.Path("a").c_str());
    TString name;
    // One of the two files is taken and the other left pending, so Reset comes in the middle of a
    // listing and must not let a name from the old folder through.
    ASSERT_TRUE(it.Next(name));
    it.Reset(tree.Path("b").c_str());
    EXPECT_EQ(ListAll(it, false), (std::set<std::string>{"third"}));
    it.Reset(tree.Path("a").c_str());
    EXPECT_EQ(ListAll(it, false), (std::set<std::string>{"first", "second"}));
    it.Reset("");
    EXPECT_FALSE(it.Next(name));
}
