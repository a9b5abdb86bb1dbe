#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/settings/xml_document.h"
#include "core/text/string.h"
#include "tests/core/files/temp_tree.h"

namespace KS50 {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { TSettings::Clear(); }
    void TearDown() override {
        TSettings::SetChangeListener(nullptr);
        TSettings::SetPathStep(nullptr);
        TSettings::Clear();
    }
};

TEST_F(SettingsTest, GetFallsBackToTheDefaultOnlyForAbsentKeys) {
    EXPECT_EQ(TSettings::Get("width", "800"), TString("800"));
    TSettings::Set("width", "1024");
    EXPECT_EQ(TSettings::Get("width", "800"), TString("1024"));
    TSettings::Set("width", "");
    EXPECT_EQ(TSettings::Get("width", "800"), TString(""));
    // Keys differ by case.
    TSettings::Set("Height", "768");
    EXPECT_EQ(TSettings::Get("height", "600"), TString("600"));
    TSettings::Clear();
    EXPECT_EQ(TSettings::Get("width", "800"), TString("800"));
}

TEST_F(SettingsTest, DocumentChildElementsBecomeSettings) {
    const char* xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<anyroot>\n"
        "  <windowtitle></windowtitle>\n"
        "  <gamename kind=\"ignored\">Quennary &amp; Co</gamename>\n"
        "  <twice>first</twice>\n"
        "  <twice>second</twice>\n"
        "  <outer><inner>deep</inner>tail</outer>\n"
        "  <commented><!-- note -->after</commented>\n"
        "  <Width>1024</Width>\n"
        "  <unicode>caf\xc3\xa9</unicode>\n"
        "</anyroot>\n";
    ASSERT_TRUE(LoadSettingsText(xml));

    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"windowtitle", ""},        {"gamename", "Quennary & Co"},
        {"twice", "second"},        {"outer", ""},
        {"inner", "<absent>"},      {"commented", ""},
        {"Width", "1024"},          {"width", "<absent>"},
        {"unicode", "caf\xc3\xa9"}, {"anyroot", "<absent>"},
        {"cheatmode", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSettings::Get(c.key, "<absent>"), TString(c.expected)) << c.key;
}

TEST_F(SettingsTest, MalformedDocumentStoresNothing) {
    EXPECT_FALSE(LoadSettingsText("<root><a>1</a>"));
    EXPECT_FALSE(LoadSettingsText(""));
    EXPECT_EQ(TSettings::Get("a", "none"), TString("none"));
    EXPECT_EQ(TSettings::Get("cheatmode", "none"), TString("none"));
}

std::vector<std::pair<std::string, std::string>> g_notified;

void RecordChange(const TString& key, const TString& value) {
    g_notified.emplace_back(key.CStr(), value.CStr());
}

TEST_F(SettingsTest, WritesAreReportedExceptTheDeveloperSwitch) {
    g_notified.clear();
    TSettings::Set("before", "x");  // no listener yet
    TSettings::SetChangeListener(&RecordChange);
    TSettings::Set("viewportscale", "1.5");
    TSettings::Set("cheatcode", "abc");  // re-evaluates cheatmode, which is not reported
    TSettings::SetChangeListener(nullptr);
    TSettings::Set("after", "y");

    std::vector<std::pair<std::string, std::string>> expected = {{"viewportscale", "1.5"},
                                                                 {"cheatcode", "abc"}};
    EXPECT_EQ(g_notified, expected);
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));
}

TEST_F(SettingsTest, CheatModeFollowsTheDecipheredCode) {
    const TString key = "QUJDREVGR0hJSktM";
    const TString machine = "machine-42";
    TString code = TCipher(key).EncryptString(machine);
    ASSERT_TRUE(code.IsNotEmpty());

    // Without a key nothing is deciphered.
    TSettings::Set("cheatcode", code);
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));

    // A code that does not decipher must not match a machine id that is not there yet.
    TSettings::Set("encryptionkey", key);
    TSettings::Set("cheatcode", "not base64 at all!");
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));
    TSettings::Set("cheatcode", code);
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));

    TSettings::Set("computerid", machine);
    TSettings::Set("encryptionkey", key);
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("1"));

    TSettings::Set("computerid", "another-machine");
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));

    // A hand-written switch lasts only until the next evaluation.
    TSettings::Set("cheatmode", "1");
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("1"));
    UpdateCheatMode();
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));

    TSettings::Set("computerid", machine);
    TSettings::Set("cheatcode", "not base64 at all!");
    EXPECT_EQ(TSettings::Get("cheatmode", ""), TString("0"));
}

// The settings file is named relative to the working folder, which the test points at a folder
// of its own.
class SettingsFileTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        TFileSystemRoots roots;
        roots.working = m_tree.Root().c_str();
        SetFileSystemRoots(roots);
    }
    void TearDown() override {
        SetFileSystemRoots(TFileSystemRoots());
        SettingsTest::TearDown();
    }

    testing_files::TTempTree m_tree;
};

void PublishPaths() {
    TSettings::Set("exepath", "/opt/game/quennary");
}

TEST_F(SettingsFileTest, LoadsTheAssetsSettingsFile) {
    m_tree.Write("assets/settings.xml",
                 "<settings><gamename>Quennary</gamename><version>1.2</version></settings>");
    TSettings::SetPathStep(&PublishPaths);
    ASSERT_TRUE(LoadSettingsFile());
    EXPECT_EQ(TSettings::Get("gamename", ""), TString("Quennary"));
    EXPECT_EQ(TSettings::Get("version", ""), TString("1.2"));
    EXPECT_EQ(TSettings::Get("exepath", ""), TString("/opt/game/quennary"));
}

TEST_F(SettingsFileTest, MissingOrMalformedFileKeepsOnlyThePaths) {
    TSettings::SetPathStep(&PublishPaths);
    EXPECT_FALSE(LoadSettingsFile());
    m_tree.Write("assets/settings.xml", "<settings><gamename>Quennary</settings>");
    EXPECT_FALSE(LoadSettingsFile());
    EXPECT_EQ(TSettings::Get("gamename", "none"), TString("none"));
    EXPECT_EQ(TSettings::Get("cheatmode", "none"), TString("none"));
    EXPECT_EQ(TSettings::Get("exepath", ""), TString("/opt/game/quennary"));
}

TEST(XmlDocumentTest, ParseStringReportsErrors) {
    TiXmlDocument good;
    EXPECT_TRUE(ParseString(good, "<a><b>text</b></a>"));
    ASSERT_NE(good.FirstChildElement("a"), nullptr);
    TiXmlDocument bad;
    EXPECT_FALSE(ParseString(bad, "<a><b>text</a>"));
}

// Bytes laid out so that the first byte after them lies on a page no one may read: a read
// past their end stops the test with a fault. (The parser is a system library the address
// sanitizer does not see into.)
class TGuardedBytes {
public:
    explicit TGuardedBytes(const std::string& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_ = (bytes.size() / page + 2) * page;
        void* base =
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(base, MAP_FAILED);
        base_ = static_cast<char*>(base);
        EXPECT_EQ(mprotect(base_ + size_ - page, page, PROT_NONE), 0);
        data_ = base_ + size_ - page - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~TGuardedBytes() { munmap(base_, size_); }
    TGuardedBytes(const TGuardedBytes&) = delete;
    TGuardedBytes& operator=(const TGuardedBytes&) = delete;
    const char* Data() const { return data_; }

private:
    char* base_ = nullptr;
    char* data_ = nullptr;
    size_t size_ = 0;
};

TEST(XmlDocumentTest, TextsEndingInsideAUtf8SequenceAreReadNoFurther) {
    // Each ends on a lead byte that promises more bytes than follow. Laid out as a string holds
    // it, zero byte last, right before the unreadable page.
    struct Case {
        const char* text;
        bool unfinished;  // an element left open: the parser must report it
    };
    const Case cases[] = {
        {"<a>\xE2", true},       {"<a>\xF0", true},        {"<a b='\xF0", true},
        {"<a b=\"x\xF3", true},  {"<a\xF0", true},         {"<a>&\xE2", true},
        {"<a>&#\xF0", true},     {"<a>\xE2\x82", true},    {"<settings><g>\xF4\x8F", true},
        {"<a>x</a>\xF0", false}, {"\xF0", false},          {"\xC3", false},
        {"<!--\xF0", false},     {"<![CDATA[\xF0", false}, {"<?xml \xE2", false},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const TGuardedBytes guarded(text + '\0');
        TiXmlDocument document;
        const bool parsed = ParseXml(document, guarded.Data(), text.size());
        if (c.unfinished) {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
    // The settings reader goes the same way.
    EXPECT_FALSE(LoadSettingsText(TString("<settings><g>\xF4\x8F")));
}

// The parser recurses once per level of nesting: a document from outside (a server's reply)
// nested a few hundred thousand deep would run the thread out of stack. Such a document is
// refused before it is parsed; one as deep as the limit still parses.
TEST(XmlDocumentTest, DocumentsNestedDeeperThanTheLimitAreRefused) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a x='>'>";
        text += "<!-- <b> --><![CDATA[<c>]]><d/>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    TiXmlDocument deep;
    EXPECT_FALSE(ParseString(deep, TString(nested(400000).c_str())));
    EXPECT_TRUE(deep.Error());
    EXPECT_EQ(deep.RootElement(), nullptr);
    TiXmlDocument limit;
    EXPECT_TRUE(ParseString(limit, TString(nested(kMaxXmlNesting).c_str())));
    TiXmlDocument over;
    EXPECT_FALSE(ParseString(over, TString(nested(kMaxXmlNesting + 1).c_str())));
}

}  // namespace
}  // namespace KS50
