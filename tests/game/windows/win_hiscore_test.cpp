// The high-score window over the real high-score client and a loopback service: the local
// view, the online tables fetched and scrolled, categories, game modes, the outcome of a
// submission, names fitted to their rows, failures, and the script's Lua functions.
#include "game/windows/win_hiscore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/text/string_table.h"
#include "core/text/text_graphic.h"
#include "core/window/modal_window.h"
#include "game/model/game_string.h"
#include "game/windows/win_server_submit.h"
#include "tests/game/windows/hiscore_world.h"

namespace {

using KS50::TString;

constexpr const char* kStrings =
    "<Workbook><Worksheet><Table>"
    "<Row><Cell><Data>yourrank</Data></Cell><Cell><Data>Your rank: %1%</Data></Cell></Row>"
    "<Row><Cell><Data>hiscore_asterisk</Data></Cell><Cell><Data>*</Data></Cell></Row>"
    "</Table></Worksheet></Workbook>";

// Ten rows of 200 x 30 (name, score, rank, badge), the panels, headings, notes and buttons.
// `UpdateButtons` counts its calls in `buttons`.
constexpr const char* kLayout = R"(
buttons = 0
function UpdateButtons() buttons = buttons + 1 end
local font = { 'fonts/default.mvec', 20, { 1, 1, 1 } }
local t = { name = 'hiscore', w = 800, h = 600 }
local function add(child) t[#t + 1] = child end
for i = 1, 10 do
    add(Text{ name = 'name' .. i, x = 40, y = i * 40, w = 200, h = 30, font = font })
    add(Text{ name = 'score' .. i, x = 260, y = i * 40, w = 100, h = 30, font = font })
    add(Text{ name = tostring(i), x = 0, y = i * 40, w = 40, h = 30, font = font })
    add(Bitmap{ name = 'p1_' .. i, x = 380, y = i * 40, w = 20, h = 20 })
end
for _, name in ipairs({ 'rightpanel', 'rightpanelsmall', 'local', 'global', 'topplayers',
                        'eligible', 'eligibleasterisk', 'info', 'server', 'congratulations',
                        'dnq', 'yourrankglobalinfo', 'rankvalue' }) do
    add(Window{ name = name, x = 500, y = 0, w = 10, h = 10 })
end
for _, name in ipairs({ 'error', 'category', 'yourrank' }) do
    add(Text{ name = name, x = 500, y = 100, w = 280, h = 30, font = font })
end
add(Button{ name = 'scrollup', x = 420, y = 40, w = 20, h = 20 })
add(Button{ name = 'scrolldown', x = 420, y = 400, w = 20, h = 20 })
win_hiscore(t)()
)";

struct Hiscore : ::testing::Test, hiscore_test::HiscoreWorld {
    Hiscore() {
        strings.ParseMemory(kStrings, std::char_traits<char>::length(kStrings), "strings.xml");
        game_string_table_set(&strings);
    }
    ~Hiscore() override { game_string_table_set(nullptr); }

    THiscore* OpenHiscore(const std::string& layout = kLayout) {
        window = Open<THiscore>(layout, "hiscore");
        return window;
    }
    // Steps the window's animation until it shows a table or an error.
    bool Settle() {
        return poll_until([this] { window->OnTaskAnimate(); },
                          [this] { return window->state() == 4 || window->state() == 5; });
    }
    bool Online() {
        press(window, "view");
        return Settle() && window->state() == THiscore::kOnline;
    }
    // The texts of the ten rows: "rank name score", "-" for a hidden row.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 1; i <= 10; ++i) {
            const std::string name = shown_text(window, "name" + std::to_string(i));
            rows.push_back(name == "-" ? "-"
                                       : shown_text(window, std::to_string(i)) + " " + name + " " +
                                             shown_text(window, "score" + std::to_string(i)));
        }
        return rows;
    }
    std::vector<bool> Badges() {
        std::vector<bool> badges;
        for (int i = 1; i <= 10; ++i) {
            badges.push_back(Shown(window, ("p1_" + std::to_string(i)).c_str()));
        }
        return badges;
    }
    int ButtonsUpdated() { return Lua("result = buttons"); }
    // The file read into a new modal window, as the game reads a dialog; the window named.
    KS50::TWindow* Read(const char* file, const char* name) {
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, file);
        return modal->FindChild(name, -1);
    }

    KS50::TStringTable strings;
    THiscore* window = nullptr;
};

TEST_F(Hiscore, TwentyThreeEntriesScrolledTwice) {
    documents.count = 23;
    ASSERT_NE(OpenHiscore(), nullptr);
    ASSERT_TRUE(Online());
    EXPECT_EQ(actions(), (std::vector<std::string>{"tables", "get"}));
    EXPECT_NE(server.Requests()[1].body.find("table=t1"), std::string::npos);
    EXPECT_EQ(shown_text(window, "category"), "Daily");
    EXPECT_TRUE(Shown(window, "global"));
    EXPECT_TRUE(Shown(window, "rightpanelsmall"));
    EXPECT_FALSE(Shown(window, "rightpanel"));
    EXPECT_EQ(Rows()[0], "1. p1 230");
    EXPECT_EQ(Rows()[9], "10. p10 140");
    EXPECT_FALSE(Shown(window, "scrollup"));
    EXPECT_TRUE(Shown(window, "scrolldown"));

    EXPECT_FALSE(press(window, "scrolldown"));
    EXPECT_EQ(window->scroll(), 10);
    EXPECT_FALSE(press(window, "scrolldown"));
    EXPECT_EQ(window->scroll(), 18);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"19. p19 50", "20. p20 40", "21. p21 30", "22. p22 20",
                                        "23. p23 10", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(Shown(window, "scrollup"));
    EXPECT_FALSE(Shown(window, "scrolldown"));
    press(window, "scrollup");
    EXPECT_EQ(window->scroll(), 8);
    EXPECT_EQ(Rows()[0], "9. p9 150");
}

TEST_F(Hiscore, ThreeEntriesStayPutAndBadgesMarkAccounts) {
    documents.count = 3;
    documents.anonymous = {2};
    ASSERT_NE(OpenHiscore(), nullptr);
    ASSERT_TRUE(Online());
    EXPECT_EQ(window->scroll(), 0);
    press(window, "scrolldown");
    EXPECT_EQ(window->scroll(), 0);
    EXPECT_FALSE(Shown(window, "scrollup"));
    EXPECT_FALSE(Shown(window, "scrolldown"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1. p1 30", "2. p2 20", "3. p3 10", "-", "-", "-",
                                                "-", "-", "-", "-"}));
    EXPECT_EQ(Badges(), (std::vector<bool>{true, false, true, false, false, false, false, false,
                                           false, false}));
    KS50::TSettings::Set("hiscoreanon", "1");
    window->UpdateText();
    EXPECT_EQ(Badges(), std::vector<bool>(10, false));
}

TEST_F(Hiscore, CategoriesWrapAtBothEnds) {
    documents.categories = {"Daily", "Weekly", "All time"};
    ASSERT_NE(OpenHiscore(), nullptr);
    ASSERT_TRUE(Online());
    EXPECT_TRUE(press(window, "categoryleft"));
    EXPECT_EQ(window->category(), 2);
    EXPECT_EQ(window->state(), THiscore::kWaitScores);
    EXPECT_TRUE(Shown(window, "server"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(shown_text(window, "category"), "All time");
    EXPECT_NE(server.Requests().back().body.find("table=t3"), std::string::npos);
    EXPECT_TRUE(press(window, "categoryright"));
    EXPECT_EQ(window->category(), 0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(shown_text(window, "category"), "Daily");
}

TEST_F(Hiscore, GameModeButtonsOnlyInTheTables) {
    ASSERT_NE(OpenHiscore(), nullptr);
    // The local view: the one mode is chosen again and only the texts change.
    EXPECT_TRUE(press(window, "gamemoderight"));
    EXPECT_EQ(window->state(), THiscore::kLocal);
    EXPECT_EQ(score()->mode_get(), 0);
    press(window, "view");
    EXPECT_EQ(window->state(), THiscore::kWaitCategories);
    const int updates = ButtonsUpdated();
    EXPECT_FALSE(press(window, "gamemodeleft"));
    EXPECT_EQ(window->state(), THiscore::kWaitCategories);
    EXPECT_EQ(ButtonsUpdated(), updates);
    ASSERT_TRUE(Settle());
    // In a table: the scores of the mode are fetched again.
    EXPECT_TRUE(press(window, "gamemodeleft"));
    EXPECT_EQ(window->state(), THiscore::kWaitScores);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(actions(), (std::vector<std::string>{"tables", "get", "get"}));
}

TEST_F(Hiscore, ASubmissionThatDidNotQualify) {
    ASSERT_NE(OpenHiscore(), nullptr);
    Lua("SubmissionDone(false)");
    EXPECT_EQ(window->state(), THiscore::kWaitCategories);
    EXPECT_EQ(window->submission(), THiscore::kNotQualified);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown(window, "dnq"));
    EXPECT_FALSE(Shown(window, "congratulations"));
    EXPECT_FALSE(Shown(window, "yourrankglobalinfo"));
    EXPECT_FALSE(Shown(window, "yourrank"));
    // Looking again forgets the outcome.
    ASSERT_TRUE(Online());
    EXPECT_FALSE(Shown(window, "dnq"));
    EXPECT_TRUE(Shown(window, "yourrankglobalinfo"));
    // The player's own entry in the table gives the rank instead of the hint.
    documents.own = 2;
    ASSERT_TRUE(Online());
    EXPECT_EQ(shown_text(window, "yourrank"), "Your rank: 2");
    EXPECT_FALSE(Shown(window, "yourrankglobalinfo"));
    Lua("SubmissionDone(true)");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Shown(window, "congratulations"));
}

TEST_F(Hiscore, ALongNameShrinksUntilItFits) {
    documents.long_name = "Bartholomew_Fitzgerald_Wolfenstein";
    ASSERT_NE(OpenHiscore(), nullptr);
    ASSERT_TRUE(Online());
    auto* row = window->find_child_as<KS50::TText>("name1");
    KS50::TTextGraphic* graphic = row->GetGraphic();
    ASSERT_NE(graphic, nullptr);
    const int size = graphic->GetFontSize();
    EXPECT_LT(size, 20);
    EXPECT_GT(size, 1);
    auto fits = [&] {
        const KS50::TRect bounds = graphic->GetExtents(1.0f);
        return bounds.right < row->GetWidth() && bounds.top >= 0 &&
               bounds.bottom <= row->GetHeight();
    };
    EXPECT_TRUE(fits());
    // One size larger did not fit: the sizes went down one by one.
    graphic->SetFontSize(size + 1);
    EXPECT_FALSE(fits());
    // A short name keeps the size the row was given.
    EXPECT_EQ(window->find_child_as<KS50::TText>("name2")->GetGraphic()->GetFontSize(), 20);
}

// A name from the server that looks like markup is shown as the characters it is: it neither
// grows the row's text past the row nor changes how the row reads.
TEST_F(Hiscore, NamesAreShownAsTextNeverAsMarkup) {
    documents.long_name = "&lt;font size=500&gt;A\\n";
    ASSERT_NE(OpenHiscore(), nullptr);
    ASSERT_TRUE(Online());
    auto* row = window->find_child_as<KS50::TText>("name1");
    KS50::TTextGraphic* graphic = row->GetGraphic();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->GetText(), "\\<font size=500>A\\\\n");
    const KS50::TRect bounds = graphic->GetExtents(1.0f);
    EXPECT_LE(bounds.bottom, row->GetHeight());
    EXPECT_LT(bounds.right, row->GetWidth());
}

TEST_F(Hiscore, TheLocalView) {
    local_score("Zed", 900);
    score()->AddLocalScore(1200, false, TString());
    ASSERT_NE(OpenHiscore(), nullptr);
    EXPECT_EQ(window->state(), THiscore::kLocal);
    // The current player's unsent score is the one the note's asterisk marks.
    EXPECT_EQ(Rows()[0], "*1. Ann 1200");
    EXPECT_EQ(Rows()[1], "2. Zed 900");
    EXPECT_EQ(Rows()[2], "-");
    // Local rows are anonymous.
    EXPECT_EQ(Badges(), std::vector<bool>(10, false));
    for (const char* name : {"local", "info", "eligible", "eligibleasterisk", "rightpanel"}) {
        EXPECT_TRUE(Shown(window, name)) << name;
    }
    for (const char* name : {"topplayers", "rightpanelsmall", "scrollup", "scrolldown"}) {
        EXPECT_FALSE(Shown(window, name)) << name;
    }
    EXPECT_EQ(Lua("result = (EligibleScoreAvailable() and 1 or 0) + "
                  "(ScoreAvailable() and 2 or 0) + 10 * HSGetState()"),
              3);

    KS50::TSettings::Set("hiscorelocal", "1");
    Lua("UpdateText()");
    EXPECT_TRUE(Shown(window, "topplayers"));
    for (const char* name :
         {"local", "info", "eligible", "eligibleasterisk", "rightpanel", "rightpanelsmall"}) {
        EXPECT_FALSE(Shown(window, name)) << name;
    }
    EXPECT_EQ(Rows()[0], "1. Ann 1200");
    // Back from an online table, the view is the local one again.
    ASSERT_TRUE(Online());
    EXPECT_FALSE(Shown(window, "global"));
    EXPECT_FALSE(press(window, "viewlocal"));
    EXPECT_EQ(window->state(), THiscore::kLocal);
    EXPECT_EQ(Rows()[1], "2. Zed 900");
}

TEST_F(Hiscore, AFailedRequestShowsTheError) {
    documents.failing_status = 500;
    ASSERT_NE(OpenHiscore(), nullptr);
    const int updates = ButtonsUpdated();
    press(window, "view");
    EXPECT_TRUE(Shown(window, "server"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(window->state(), THiscore::kFailed);
    EXPECT_EQ(shown_text(window, "error"), "Unable to connect to server. Please try again later.");
    EXPECT_FALSE(Shown(window, "server"));
    EXPECT_EQ(ButtonsUpdated(), updates + 2);
    EXPECT_EQ(Lua("result = HSGetState()"), 5);
    // Polling goes on quietly until a button starts a new request.
    EXPECT_TRUE(window->OnTaskAnimate());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(Hiscore, PrivacyPolicyOpensOnlyAWebAddress) {
    ASSERT_NE(OpenHiscore(), nullptr);
    const struct {
        const char* url;
        bool available;
    } cases[] = {{"", false}, {"file:///etc/passwd", false}, {"https://example.org/privacy", true}};
    for (const auto& c : cases) {
        KS50::TSettings::Set("privacy_policy_url", c.url);
        EXPECT_EQ(Lua("result = PrivacyPolicyAvailable() and 1 or 0"), c.available ? 1 : 0)
            << c.url;
        Lua("LaunchPrivacyPolicy()");
    }
    EXPECT_EQ(platform.openedUrls, std::vector<TString>{"https://example.org/privacy"});
    KS50::TSettings::Set("privacy_policy_url", "");
}

TEST_F(Hiscore, MissingRowsAreLoggedAndSkipped) {
    ASSERT_NE(OpenHiscore("buttons = 0\nfunction UpdateButtons() end\n"
                          "win_hiscore{ name = 'hiscore', w = 100, h = 100 }()\n"),
              nullptr);
    EXPECT_TRUE(world.logged("High-score row 1 lacks a window"));
    EXPECT_TRUE(world.logged("lacks \"scrolldown\""));
    documents.count = 12;
    ASSERT_TRUE(Online());
    press(window, "scrolldown");
    EXPECT_EQ(window->scroll(), 7);
    Close();
    // The window's functions leave with it.
    EXPECT_EQ(Lua("result = (HSGetState == nil and SubmissionDone == nil) and 1 or 0"), 1);
}

// The demo game's two scripts build their windows with every child the classes look for, and
// the submission dialog starts from the values the window hands its script.
TEST_F(Hiscore, TheDemoScriptsBuildBothWindows) {
    KS50::TSettings::Set("privacy_policy_url", "");
    KS50::ClearFileIndex();
    KS50::TFileSystemRoots roots;
    roots.working = roots.assets = test_flow::assets_folder().c_str();
    roots.user = world.folder.Path().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::IndexFolder(test_flow::assets_folder().c_str(), "");
    score()->AddLocalScore(700, false, TString());
    profiles::set_user_str("_anonusername", "Ann");

    KS50::TWindow* hiscore = Read("windows/hiscore/hiscore.lua", "hiscore_window");
    ASSERT_NE(hiscore, nullptr);
    EXPECT_TRUE(hiscore->IsKindOf(THiscore::ClassId()));
    EXPECT_FALSE(world.logged("lacks"));
    EXPECT_EQ(shown_text(hiscore, "name1"), "Ann");
    // The script's buttons follow the state.
    EXPECT_TRUE(Shown(hiscore, "view"));
    EXPECT_FALSE(Shown(hiscore, "viewlocal"));
    EXPECT_TRUE(Shown(hiscore, "hiscore_submit"));
    // The demo names no privacy-policy page: its button would do nothing, so it is left out.
    EXPECT_FALSE(Shown(hiscore, "hiscore_privacy"));

    KS50::TWindow* submit = Read("windows/server_submit/server_submit.lua", "server_submit_window");
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->IsKindOf(TServerSubmit::ClassId()));
    EXPECT_FALSE(world.logged("lacks"));
    EXPECT_EQ(shown_text(submit, "nameedit"), "Ann");
    EXPECT_TRUE(Shown(submit, "submittoserver"));
    EXPECT_TRUE(Shown(submit, "submitform"));
    EXPECT_FALSE(Shown(submit, "submitconnect"));
    EXPECT_FALSE(Shown(submit, "submiterror"));
}

}  // namespace
