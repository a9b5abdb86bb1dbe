/*
 * Stores text values under one key and checks that settings_flag answers true just when the
 * integer at the start of the text is nonzero.
 */
#include "core/settings/settings_flag.h"

#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "core/text/string.h"

namespace KS50 {
namespace {

TEST(SettingsFlagTest, ReadsTheLeadingInteger) {
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {
        {"1", true},     {"0", false},   {"", false},  {"-3", true},   {"+0", false},
        {"12abc", true}, {"abc", false}, {" 7", true}, {"0x1", false}, {"00", false},
    };
    for (const Case& c : cases) {
        TSettings::Set("flagtest", c.value);
        EXPECT_EQ(settings_flag("flagtest"), c.expected) << "value '" << c.value << "'";
    }
    // An absent key reads as false, the same as an empty value.
    TSettings::Clear();
    EXPECT_FALSE(settings_flag("flagtest"));
}

}  // namespace
}  // namespace KS50
