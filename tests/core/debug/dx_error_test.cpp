/*
 * Checks that DxErrorText turns a Direct3D result code into a name, a colon and a description, and
 * that different codes give different texts, unlisted ones included.
 */
#include "core/debug/dx_error.h"

#include <gtest/gtest.h>

#include <string>

namespace KS50 {
namespace {

TEST(DxErrorTextTest, NamesAndDescribesEachCode) {
    struct TCase {
        long code;
        const char* name;
    };
    const TCase cases[] = {
        {static_cast<long>(static_cast<int>(0x88760868u)), "D3DERR_DEVICELOST: "},
        {static_cast<long>(0x88760868u), "D3DERR_DEVICELOST: "},  // either sign extension
        {static_cast<long>(static_cast<int>(0x8876086Cu)), "D3DERR_INVALIDCALL: "},
        {0, "D3D_OK: "},
        {0x1234, "Unknown: "},
    };
    for (const TCase& test : cases) {
        std::string text = DxErrorText(test.code);
        EXPECT_EQ(text.rfind(test.name, 0), 0u) << text;
        // The text must run on past the prefix, so an empty description fails.
        EXPECT_GT(text.size(), std::string(test.name).size()) << text;
    }
    std::string lost = DxErrorText(static_cast<long>(0x88760868u));
    std::string notReset = DxErrorText(static_cast<long>(0x88760869u));
    EXPECT_NE(lost, notReset);
    // Comparing from the colon on makes the descriptions differ, not just the names.
    EXPECT_NE(lost.substr(lost.find(':')), notReset.substr(notReset.find(':')));
    std::string unknown = DxErrorText(0x1234);
    EXPECT_NE(unknown, DxErrorText(0x1235));
}

}  // namespace
}  // namespace KS50
