/*
 * Checks how a command line is taken apart: option pairs go into the shared TSettings, while the
 * cheat code and working directory go back to the caller. Tables of command lines are run through
 * each parser and compared with the expected result. The last test covers a loaded library that
 * may replace the whole text through the caller's pointer. Because TSettings outlives a test, the
 * options test clears it before each case and at the end.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/settings/settings.h"
#include "platform/framework_main.h"

namespace {

using KS50::TSettings;
using KS50::TString;

struct OptionsCase {
    const char* commandLine;
    std::map<std::string, std::string> stored;
};

TEST(CommandLine, OptionsStorePairsUntilATextWithoutEquals) {
    // In "a=1 b=2&c=3" the "&" cuts off "a=1 b=2" first, and its first "=" then splits it into "a"
    // and "1 b=2". In "options= a=1" the space ends an empty text without "=", so nothing is
    // stored.
    const OptionsCase cases[] = {
        {"options=width=800&verbosedebug=1 -x", {{"width", "800"}, {"verbosedebug", "1"}}},
        {"options=a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"options=a=1 b=2", {{"a", "1"}, {"b", "2"}}},
        {"options=a", {}},
        // "&" is searched before the space.
        {"options=a=1 b=2&c=3", {{"a", "1 b=2"}, {"c", "3"}}},
        {"options=url=x=y", {{"url", "x=y"}}},
        // A later option with "=" becomes one more pair; one without ends the list.
        {"options=a=1 -wd=/tmp -x", {{"a", "1"}, {"-wd", "/tmp"}}},
        {"options= a=1", {}},
        {"-x a=1", {}},
    };
    for (const OptionsCase& c : cases) {
        TSettings::Clear();
        KS50::ApplyCommandLineOptions(c.commandLine);
        for (const auto& [key, value] : c.stored)
            EXPECT_EQ(TSettings::Get(key.c_str(), "<absent>"), TString(value.c_str()))
                << c.commandLine << " key " << key;
        // No case may store any of these keys; they are what a wrong split or a flag taken for a
        // pair would leave.
        for (const char* key : {"x", "-x", "b=2", "options", ""})
            EXPECT_EQ(TSettings::Get(key, "<absent>"), "<absent>") << c.commandLine;
    }
    TSettings::Clear();
}

TEST(CommandLine, CheatCodeIsTheWordAfterTheOption) {
    const std::pair<const char*, const char*> cases[] = {
        {"--cheat letmein", "letmein"},
        {"-x --cheat letmein -y", "letmein"},
        {"--cheat", ""},
        {"--cheat ", ""},
        {"--multiple", ""},
    };
    for (const auto& [commandLine, code] : cases)
        EXPECT_EQ(KS50::ParseCheatCode(commandLine), code) << commandLine;
}

TEST(CommandLine, WorkingDirectoryIsQuotedOrEndsAtASpace) {
    // An open quote runs to the end of the text. "-wd=" with nothing after it still counts as
    // found, unlike a line without the option.
    const std::pair<const char*, const char*> cases[] = {
        {"-wd=/games/x -y", "/games/x"},
        {"-wd=\"/my games/x\" -y", "/my games/x"},
        {"-wd=\"/open quote", "/open quote"},
        {"-wd=", ""},
    };
    for (const auto& [commandLine, folder] : cases) {
        TString found;
        EXPECT_TRUE(KS50::ParseWorkingDirectory(commandLine, &found)) << commandLine;
        EXPECT_EQ(found, folder) << commandLine;
    }
    TString none;
    EXPECT_FALSE(KS50::ParseWorkingDirectory("-x", &none));
}

TEST(CommandLine, ModuleNamesAreFoundBySubstringButNeverTheFeedbackModule) {
    EXPECT_TRUE(KS50::IsModuleName("metrics.lhmod"));
    EXPECT_TRUE(KS50::IsModuleName("a.lhmod.so"));
    EXPECT_FALSE(KS50::IsModuleName("dawnsight.lhmod"));
    EXPECT_FALSE(KS50::IsModuleName("settings.xml"));
}

}  // namespace

namespace {

TEST(TestHarness, TheHookMayReplaceTheCommandLine) {
    const char* commandLine = "original";
    KS50::LoadTestHarnessFrom("test_fixtures/lhHarness.so", &commandLine);
    EXPECT_STREQ(commandLine, "--multiple --cheat fromhook");

    // No library, or one without the export: nothing happens.
    commandLine = "original";
    KS50::LoadTestHarness(&commandLine);
    KS50::LoadTestHarnessFrom("test_fixtures/no_collate.so", &commandLine);
    EXPECT_STREQ(commandLine, "original");
}

}  // namespace
