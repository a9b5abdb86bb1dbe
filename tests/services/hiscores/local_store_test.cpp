#include "services/hiscores/local_store.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/settings/xml_document.h"
#include "services/hiscores/hiscore_documents.h"
#include "tests/core/files/file_roots.h"
#include "tests/port/support/temp_folder.h"

namespace KS50 {
namespace {

TScoreTable TableOf(std::initializer_list<std::pair<const char*, int>> rows) {
    TScoreTable table;
    table.name = "classic";
    int i = 0;
    for (const auto& row : rows) {
        TScoreRow entry;
        entry.name = row.first;
        entry.score = row.second;
        entry.guid = TString("g") + TString(std::to_string(i++).c_str());
        table.rows.push_back(entry);
    }
    RenumberRanks(table);
    return table;
}

std::string Describe(const TScoreTable& table) {
    std::string text;
    for (const TScoreRow& row : table.rows) {
        text += std::string(row.name.CStr()) + ":" + std::to_string(row.score) + "#" +
                std::to_string(row.rank) + " ";
    }
    return text;
}

TEST(LocalScoresTest, InsertionPlacesAndRanks) {
    const struct {
        TScoreTable before;
        const char* player;
        int score;
        bool keepBest;
        const char* after;
    } cases[] = {
        {TableOf({{"a", 100}, {"b", 90}, {"c", 80}}), "p", 90, false,
         "a:100#1 b:90#2 p:90#2 c:80#4 "},
        {TableOf({{"a", 100}, {"p", 80}}), "p", 70, true, "a:100#1 p:80#2 "},
        {TableOf({{"a", 100}, {"p", 80}}), "p", 80, true, "a:100#1 p:80#2 "},
        {TableOf({{"a", 100}, {"p", 80}, {"b", 60}}), "p", 85, true, "a:100#1 p:85#2 b:60#3 "},
        {TableOf({{"p", 50}, {"a", 40}}), "p", 60, false, "p:60#1 p:50#2 a:40#3 "},
        {TableOf({{"a", 10}, {"b", 10}}), "p", 10, false, "a:10#1 b:10#1 p:10#1 "},
    };
    for (const auto& c : cases) {
        THiscoreLocalData data;
        data.tables["classic"] = c.before;
        InsertLocalScore(data, c.player, "classic", "1.2", c.score, c.keepBest, "gd", "new");
        EXPECT_EQ(Describe(data.tables["classic"]), c.after) << c.player << c.score;
    }
}

TEST(LocalScoresTest, KeepBestReplacementKeepsTheGuidAndNewRowsAreComplete) {
    THiscoreLocalData data;
    data.tables["classic"] = TableOf({{"a", 100}, {"p", 80}});
    InsertLocalScore(data, "p", "classic", "1.2", 85, true, "gd", "fresh");
    const TScoreRow& row = data.tables["classic"].rows[1];
    EXPECT_EQ(row.guid, "g1");
    EXPECT_EQ(row.version, "1.2");
    EXPECT_EQ(row.gameData, "gd");
    EXPECT_TRUE(row.anonymous);
    EXPECT_FALSE(row.submitted);

    InsertLocalScore(data, "p", "timed", "1.2", 5, true, "", "first");
    ASSERT_EQ(data.tables["timed"].rows.size(), 1u);
    EXPECT_EQ(data.tables["timed"].rows[0].rank, 1);
    EXPECT_EQ(data.tables["timed"].name, "timed");
    EXPECT_EQ(data.tables["timed"].rows[0].guid, "first");
}

TEST(LocalScoresTest, FullTableDropsItsLastRowOrRefusesAWorseScore) {
    THiscoreLocalData data;
    TScoreTable& table = data.tables["classic"];
    for (int i = 0; i < kMaxLocalRows; ++i) {
        TScoreRow row;
        row.name = "x";
        row.score = 1000 - i;
        table.rows.push_back(row);
    }
    InsertLocalScore(data, "p", "classic", "", 1, false, "", "low");
    EXPECT_EQ(table.rows.size(), std::size_t(kMaxLocalRows));
    EXPECT_EQ(table.rows.back().score, 501);

    InsertLocalScore(data, "p", "classic", "", 2000, false, "", "high");
    EXPECT_EQ(table.rows.size(), std::size_t(kMaxLocalRows));
    EXPECT_EQ(table.rows.front().name, "p");
    EXPECT_EQ(table.rows.back().score, 502);
}

TEST(LocalScoresTest, MedalsAreStoredOncePerGameOrPerMode) {
    THiscoreLocalData data;
    EXPECT_TRUE(AddLocalMedal(data, "p", "classic", "gold", false, ""));
    EXPECT_FALSE(AddLocalMedal(data, "p", "timed", "gold", false, ""));
    EXPECT_TRUE(AddLocalMedal(data, "p", "classic", "star", true, ""));
    EXPECT_TRUE(AddLocalMedal(data, "p", "timed", "star", true, ""));
    EXPECT_FALSE(AddLocalMedal(data, "p", "timed", "star", true, ""));
    EXPECT_EQ(data.medals["p"].size(), 3u);
}

TEST(HiscoreDocumentsTest, MedalTextEscapesItsValues) {
    TMedalList list(2);
    list[0].medalName = "gold";
    list[0].per = "game";
    list[0].mode = "classic";
    list[1].medalName = "a\"/><x y=\"";
    list[1].per = "type";
    list[1].mode = "t&<";
    EXPECT_EQ(BuildMedalRequestText(list, false),
              "<medal name=\"gold\" per=\"game\"/>"
              "<medal name=\"a&quot;/&gt;&lt;x y=&quot;\" per=\"type\"/>");
    EXPECT_EQ(BuildMedalRequestText(list, true),
              "<medal name=\"gold\" per=\"game\"/>"
              "<medal name=\"a&quot;/&gt;&lt;x y=&quot;\" per=\"type\" type=\"t&amp;&lt;\"/>");
}

TEST(HiscoreDocumentsTest, ScoreDocumentAttributesInOrder) {
    TScoreRow row;
    row.guid = "abc";
    row.score = 42;
    row.version = "1.0";
    const TString anonymous = BuildScoreDocument(row, "", "", "classic", "qn", "");
    EXPECT_EQ(anonymous,
              "<?xml version=\"1.0\"?>\n<score guid=\"abc\" type=\"classic\" game=\"qn\" "
              "score=\"42\" ver=\"1.0\" />\n");
    TMedalList medals(1);
    medals[0].medalName = "gold";
    medals[0].per = "game";
    const TString account =
        BuildScoreDocument(row, "me", "pw", "classic", "", BuildMedalRequestText(medals, false));
    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document, account));
    const TiXmlElement* score = document.RootElement();
    EXPECT_STREQ(score->Attribute("password"), "pw");
    EXPECT_EQ(score->Attribute("game"), nullptr);
    ASSERT_NE(score->FirstChildElement("medal"), nullptr);
    EXPECT_STREQ(score->FirstChildElement("medal")->Attribute("name"), "gold");
}

TEST(HiscoreDocumentsTest, ScoreRepliesReadOnlyScoreElements) {
    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document,
                            "<scores><score rank=\"1\" score=\"9\" name=\"a\" guid=\"g\" "
                            "anonymous=\"true\"/><note/><score rank=\"2\" score=\"5\" name=\"b\" "
                            "account=\"true\" data=\"d\" ver=\"v\"/></scores>"));
    TScoreTable table;
    ASSERT_TRUE(ParseServerScores(document.RootElement(), table));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_TRUE(table.rows[0].anonymous);
    EXPECT_EQ(table.rows[1].name, "b");
    EXPECT_EQ(table.rows[1].gameData, "d");
    EXPECT_EQ(FindAccountRow(document.RootElement()), 1);
    EXPECT_FALSE(ParseServerScores(nullptr, table));
}

class LocalStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileIndex();
        testing_files::RootFilesIn(folder_.Path());
    }
    std::vector<char> FileBytes() {
        std::ifstream in(folder_ / "hiscore.dat", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    void PutFileBytes(const std::vector<char>& bytes) {
        std::ofstream(folder_ / "hiscore.dat", std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    static THiscoreLocalData Sample() {
        THiscoreLocalData data;
        data.accounts["p"] = TScoreAccount{"p", "", ""};
        InsertLocalScore(data, "p", "classic", "1.0", 90, false, "x<y", "guid1");
        InsertLocalScore(data, "q", "classic", "", 95, false, "", "");
        data.tables["classic"].rows[0].submitted = true;
        AddLocalMedal(data, "p", "classic", "gold", true, "d");
        data.medals["p"][0].submitted = true;
        return data;
    }
    port_test::TempFolder folder_;
};

TEST_F(LocalStoreFileTest, RoundTripKeepsEveryField) {
    TCipher cipher("key12");
    ASSERT_TRUE(SaveLocalStore(Sample(), cipher));
    const std::vector<char> bytes = FileBytes();
    EXPECT_EQ(bytes.size() % 8, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("classic"), std::string::npos);

    THiscoreLocalData loaded;
    ASSERT_TRUE(LoadLocalStore(loaded, cipher));
    EXPECT_EQ(BuildLocalStoreText(loaded), BuildLocalStoreText(Sample()));
    const TScoreRow& row = loaded.tables["classic"].rows[1];
    EXPECT_EQ(row.gameData, "x<y");
    EXPECT_EQ(row.guid, "guid1");
    EXPECT_TRUE(row.anonymous);
    EXPECT_TRUE(loaded.tables["classic"].rows[0].submitted);
    EXPECT_TRUE(loaded.medals["p"][0].submitted);
    EXPECT_EQ(loaded.medals["p"][0].per, "type");
    ASSERT_EQ(loaded.accounts.count("p"), 1u);
    EXPECT_EQ(loaded.accounts["p"].name, "");
}

TEST_F(LocalStoreFileTest, DamagedShortOrForeignStoresAreIgnored) {
    TCipher cipher("key12");
    ASSERT_TRUE(SaveLocalStore(Sample(), cipher));
    const std::vector<char> good = FileBytes();

    std::vector<char> tampered = good;
    tampered[3] ^= 0x20;
    PutFileBytes(tampered);
    THiscoreLocalData loaded;
    EXPECT_FALSE(LoadLocalStore(loaded, cipher));
    EXPECT_TRUE(loaded.tables.empty());

    PutFileBytes(std::vector<char>(good.begin(), good.begin() + 8));
    EXPECT_FALSE(LoadLocalStore(loaded, cipher));

    PutFileBytes(good);
    TCipher other("other");
    EXPECT_FALSE(LoadLocalStore(loaded, other));
    EXPECT_TRUE(loaded.accounts.empty());
    EXPECT_TRUE(LoadLocalStore(loaded, cipher));
}

TEST(StoreChecksumTest, FoldsBytesIntoFourLittleEndian) {
    const std::uint8_t bytes[] = {1, 2, 3, 4, 0x10, 0x20};
    EXPECT_EQ(StoreChecksum(bytes, 6), 0x04032211u);
    EXPECT_EQ(StoreChecksum(bytes, 0), 0u);
}

}  // namespace
}  // namespace KS50
