/*
 * Checks that a shared library opens only from below the running program's folder. The tests load
 * the prebuilt fixture in place, or copy, link or fake a library in scratch folders, then pass a
 * path to DynamicLibrary::Open and expect either a library or a null pointer. ScratchFolder
 * removes what a test created, including what it put into the program folder itself.
 */
#include "port/dynlib/dynamic_library.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* kFixture = "test_fixtures/lhlocale.so";

// A scratch folder made under the given parent and removed with its contents afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& parent) {
        std::string pattern = parent + "/dynlib_test_XXXXXX";
        // mkdtemp overwrites the X's in place. On failure path_ stays empty, which the tests
        // assert against before using the folder.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string Name() const { return fs::path(path_).filename().string(); }

private:
    std::string path_;
};

std::string FixturePath() {
    return std::string(KS50_TEST_BINARY_DIR) + "/" + kFixture;
}

}  // namespace

TEST(DynamicLibrary, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = port::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "ks50_port_tests"));
}

TEST(DynamicLibrary, LoadsFromBelowTheProgramFolderAndFindsSymbols) {
    std::string error;
    std::unique_ptr<port::DynamicLibrary> library = port::DynamicLibrary::Open(kFixture, &error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_NE(library->FindSymbol("lhCollate"), nullptr);
    EXPECT_EQ(library->FindSymbol("noSuchSymbol"), nullptr);
    EXPECT_EQ(library->FindSymbol(nullptr), nullptr);
    auto collate =
        reinterpret_cast<int (*)(const char*, const char*)>(library->FindSymbol("lhCollate"));
    // strcmp would give a negative result here, so a positive one shows that the library's own
    // function was called.
    EXPECT_GT(collate("a", "b"), 0);

    // An absolute path is fine as long as it lies inside the folder.
    EXPECT_NE(port::DynamicLibrary::Open(fs::canonical(FixturePath()).string()), nullptr);
}

TEST(DynamicLibrary, RefusesPathsThatLeaveTheProgramFolder) {
    ScratchFolder outside(fs::temp_directory_path().string());
    ASSERT_FALSE(outside.Path().empty());
    const std::string copied = outside.Path() + "/lhlocale.so";
    // The copy is the loadable fixture, so its refusal comes from where it lies, not from its
    // contents.
    ASSERT_TRUE(fs::copy_file(FixturePath(), copied));

    // The two paths with .. in them lead back to the real fixture inside the folder and are
    // refused all the same.
    const std::string refused[] = {
        copied,  // absolute, elsewhere
        "../" + fs::path(port::ProgramFolder()).parent_path().filename().string() + "/" + kFixture,
        "test_fixtures/../" + std::string(kFixture),
        "",
    };
    for (const std::string& path : refused) {
        std::string error;
        EXPECT_EQ(port::DynamicLibrary::Open(path, &error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

TEST(DynamicLibrary, RefusesALinkThatPointsOutside) {
    ScratchFolder outside(fs::temp_directory_path().string());
    ScratchFolder inside(port::ProgramFolder());
    ASSERT_FALSE(outside.Path().empty());
    ASSERT_FALSE(inside.Path().empty());
    const std::string target = outside.Path() + "/lhlocale.so";
    ASSERT_TRUE(fs::copy_file(FixturePath(), target));
    // The link's own path lies inside the program folder and has no .. in it, so only following it
    // to its target reveals that it leaves.
    fs::create_symlink(target, inside.Path() + "/link.so");
    EXPECT_EQ(port::DynamicLibrary::Open(inside.Name() + "/link.so"), nullptr);
}

TEST(DynamicLibrary, MissingOrBrokenFilesGiveNoLibrary) {
    ScratchFolder inside(port::ProgramFolder());
    ASSERT_FALSE(inside.Path().empty());
    std::string error;
    EXPECT_EQ(port::DynamicLibrary::Open(inside.Name() + "/absent.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
    {
        FILE* garbage = fopen((inside.Path() + "/garbage.so").c_str(), "wb");
        ASSERT_NE(garbage, nullptr);
        fputs("not a library", garbage);
        fclose(garbage);
    }
    // Cleared so that the message from the absent file cannot satisfy the check for the broken
    // one.
    error.clear();
    EXPECT_EQ(port::DynamicLibrary::Open(inside.Name() + "/garbage.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
}
