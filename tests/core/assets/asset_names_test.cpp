/*
 * Checks the functions that cut, parse, merge, remove and look up the options written after the
 * question mark of an asset name. Most tests walk a table of names and print the failing name.
 * Parsed options are compared as sets, edited names as whole strings, so order and separators
 * count there.
 */
#include "core/assets/asset_names.h"

#include <gtest/gtest.h>

namespace KS50 {
namespace {

TEST(AssetNames, StripCutsBeforeTheFirstQuestionMark) {
    EXPECT_EQ(StripAssetOptions("a.png"), "a.png");
    EXPECT_EQ(StripAssetOptions("a.png?x?y"), "a.png");
    EXPECT_EQ(StripAssetOptions("?x"), "");
}

TEST(AssetNames, ParseReadsPiecesBetweenSeparators) {
    struct Case {
        const char* name;
        std::set<std::string> expected;
    };
    // A later question mark separates like a comma. An empty piece counts when a separator follows
    // it, as in "a?,x", but not at the end of the name.
    const Case cases[] = {
        {"a?x?y", {"x", "y"}},
        {"a?x,y", {"x", "y"}},
        {"a?,x", {"", "x"}},
        {"a?x,", {"x"}},
        {"a?", {}},
        {"a", {}},
        {"a?y,x,y", {"x", "y"}},
    };
    for (const Case& c : cases) {
        TAssetOptionSet options;
        ParseAssetOptions(c.name, options);
        std::set<std::string> got;
        for (const TString& option : options) {
            got.insert(option.CStr());
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(AssetNames, MergeAndRemoveGiveSortedDistinctOptions) {
    struct Case {
        bool merge;
        const char* name;
        const char* options;
        const char* expected;
    };
    // Merging nothing still sorts "y,x" into "x,y", and removing the last option drops the
    // question mark too.
    const Case cases[] = {
        {true, "a.png?slow", "alpha,slow", "a.png?alpha,slow"},
        {true, "a.png?y,x", "", "a.png?x,y"},
        {true, "a.png", "", "a.png"},
        {true, "a.png", "mipmap", "a.png?mipmap"},
        {false, "a.xml?noqueue,alpha", "noqueue", "a.xml?alpha"},
        {false, "a.png?x", "x", "a.png"},
        {false, "a.png", "x", "a.png"},
        {false, "a.png?x,y", "z", "a.png?x,y"},
    };
    for (const Case& c : cases) {
        const TString got =
            c.merge ? MergeAssetOptions(c.name, c.options) : RemoveAssetOptions(c.name, c.options);
        EXPECT_EQ(got, c.expected) << c.name << (c.merge ? " + " : " - ") << c.options;
    }
}

TEST(AssetNames, HasOptionMatchesWholeOptions) {
    EXPECT_TRUE(HasAssetOption("a.png?slow,alpha", "alpha"));
    // A plain substring search would find "alpha" inside "noalpha".
    EXPECT_FALSE(HasAssetOption("a.png?noalpha", "alpha"));
    EXPECT_FALSE(HasAssetOption("a.png", "alpha"));
}

}  // namespace
}  // namespace KS50
