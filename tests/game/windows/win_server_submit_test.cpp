// The score submission window over the real high-score client and a loopback service: the
// submit button following the edits, anonymous, account and medal submissions, the starting
// values handed to the script, and a failed submission.
#include "game/windows/win_server_submit.h"

#include <gtest/gtest.h>

#include <string>

#include "core/window/modal_window.h"
#include "core/window/text_edit.h"
#include "game/flow/profiles.h"
#include "tests/game/windows/hiscore_world.h"

namespace {

using KS50::TString;

// `SwitchModes` records its argument in `switched`.
constexpr const char* kLayout = R"(
function SwitchModes(on) switched = on end
win_server_submit{ name = 'submit', w = 400, h = 300,
    TextEdit{ name = 'nameedit', x = 10, y = 10, w = 200, h = 30 },
    TextEdit{ name = 'accountedit', x = 10, y = 50, w = 200, h = 30 },
    Button{ name = 'submittoserver', x = 10, y = 100, w = 100, h = 30 },
    Text{ name = 'submitconnect', x = 10, y = 150, w = 300, h = 30, label = 'connecting' },
    Text{ name = 'submiterror', x = 10, y = 200, w = 300, h = 30 },
    Button{ name = 'submiterrorok', x = 10, y = 250, w = 100, h = 30 },
}()
)";

struct ServerSubmit : ::testing::Test, hiscore_test::HiscoreWorld {
    TServerSubmit* OpenSubmit() {
        window = Open<TServerSubmit>(kLayout, "submit");
        modal = window != nullptr ? window->GetModalParent() : nullptr;
        return window;
    }
    // Polls until the window stops polling; false when it never did.
    bool Finish() {
        bool polling = true;
        return poll_until([&] { polling = window->OnTaskAnimate(); }, [&] { return !polling; });
    }
    // Types into an edit as the player does: the edit's change message reaches the window.
    void Type(const char* edit, const char* text) {
        win_base::find_child_as<KS50::TTextEdit>(window, edit)->SetText(text);
        KS50::TMessage changed(KS50::TMessage::kTextEditChanged, edit, nullptr);
        EXPECT_TRUE(window->OnMessage(&changed));
    }
    std::string Global(const char* name) {
        scripted.script->DoLuaString((std::string("text = tostring(") + name + ")").c_str());
        return scripted.script->GetGlobalString("text").CStr();
    }
    bool ModalOpen() { return scripted.manager.GetTopModal() == modal; }
    // An account the client remembers for the player, as a submission with "remember" left it.
    void Remember(const char* account, const char* password) {
        score()->Submit(account, password, true, -1);
        TString error;
        ASSERT_TRUE(poll_until([] {}, [&] { return score()->Poll(&error, nullptr) != 1; }));
    }

    TServerSubmit* window = nullptr;
    KS50::TModalWindow* modal = nullptr;
};

TEST_F(ServerSubmit, TheButtonShowsWhileANameOrAccountIsEntered) {
    ASSERT_NE(OpenSubmit(), nullptr);
    Type("nameedit", "A");
    EXPECT_TRUE(Shown(window, "submittoserver"));
    Type("accountedit", "acc");
    Type("nameedit", "");
    EXPECT_TRUE(Shown(window, "submittoserver"));
    Type("accountedit", "");
    EXPECT_FALSE(Shown(window, "submittoserver"));
    KS50::TMessage other(KS50::TMessage::kButtonPress, "submittoserver", nullptr);
    EXPECT_FALSE(window->OnMessage(&other));
}

TEST_F(ServerSubmit, AnAnonymousSubmissionQualifies) {
    score()->AddLocalScore(1200, false, TString());
    ASSERT_NE(OpenSubmit(), nullptr);
    scripted.script->DoLuaString("SubmitToServer('Annie', '', 'ignored', true, false)");
    EXPECT_EQ(profiles::get_user_str("_anonusername", ""), "Annie");
    EXPECT_EQ(Global("switched"), "true");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(actions(), std::vector<std::string>{"submit"});
    EXPECT_EQ(Global("gReturnValue"), "qualified");
    EXPECT_FALSE(ModalOpen());
    // Submitted anonymously: no account, so none remembered.
    EXPECT_FALSE(score()->GetUserCredentials(nullptr, nullptr));
    EXPECT_FALSE(score()->FindPlayerScore(0, nullptr, nullptr, nullptr));
}

TEST_F(ServerSubmit, MedalsOnlyOrEverything) {
    score()->AddLocalScore(1200, false, TString());
    score()->keep_medal(0);
    documents.submit_reply = "<hiscore><medals/></hiscore>";
    ASSERT_NE(OpenSubmit(), nullptr);
    scripted.script->DoLuaString("SubmitToServer('', 'acc', 'pw', false, true)");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Global("gReturnValue"), "success");
    EXPECT_EQ(score()->CountUnsubmittedMedals(), 0);
    // The score is still to be sent.
    EXPECT_TRUE(score()->FindPlayerScore(0, nullptr, nullptr, nullptr));
    // The window closed its own modal window.
    EXPECT_FALSE(ModalOpen());
    scripted.manager.FlushPendingDestroys();
    documents.submit_reply = "<hiscore/>";
    ASSERT_NE(OpenSubmit(), nullptr);
    scripted.script->DoLuaString("SubmitToServer('', 'acc', 'pw', false, false)");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(actions(), (std::vector<std::string>{"medals", "submit"}));
    EXPECT_EQ(Global("gReturnValue"), "success");
}

TEST_F(ServerSubmit, SetUpValuesAsTextAndAsGlobals) {
    score()->AddLocalScore(1200, false, TString());
    ASSERT_NE(OpenSubmit(), nullptr);
    profiles::set_user_str("_anonusername", "Ann");
    EXPECT_EQ(window->GetLuaServerSubmitSetupVars(false),
              "gNameEdit='Ann'; gAccountEdit=''; gPassEdit=''; gRemember=false; "
              "gMedalsMode=false;gEligibleScore=1200");
    // A quote in the name stays inside its value, as text and as a global.
    profiles::set_user_str("_anonusername", "O'Neil\\'; x=1 --");
    const TString text = window->GetLuaServerSubmitSetupVars(true);
    scripted.script->DoLuaString(text);
    EXPECT_EQ(Global("gNameEdit"), "O'Neil\\'; x=1 --");
    EXPECT_EQ(Global("x"), "nil");
    EXPECT_EQ(Global("gMedalsMode"), "true");
    scripted.script->DoLuaString("gNameEdit = nil; GetLuaServerSubmitSetupVars(false)");
    EXPECT_EQ(Global("gNameEdit"), "O'Neil\\'; x=1 --");
    EXPECT_EQ(Global("gEligibleScore"), "1200");
    EXPECT_EQ(Global("gRemember"), "false");
}

TEST_F(ServerSubmit, TheRememberedPasswordStaysOutOfLua) {
    score()->AddLocalScore(1200, false, TString());
    Remember("acc", "secret");
    ASSERT_NE(OpenSubmit(), nullptr);
    // No name sent yet: the form offers the current player's.
    EXPECT_EQ(window->GetLuaServerSubmitSetupVars(false),
              "gNameEdit='Ann'; gAccountEdit='acc'; gPassEdit=''; gRemember=true; "
              "gMedalsMode=false;gEligibleScore=1200");
    scripted.script->DoLuaString("GetLuaServerSubmitSetupVars(false)");
    EXPECT_EQ(Global("gPassEdit"), "");
    EXPECT_EQ(Global("gAccountEdit"), "acc");
    EXPECT_EQ(Global("gRemember"), "true");
    // "Remember" with the password left empty sends the remembered one, which stays.
    scripted.script->DoLuaString("SubmitToServer('', gAccountEdit, gPassEdit, gRemember, false)");
    ASSERT_TRUE(Finish());
    TString password;
    EXPECT_TRUE(score()->GetUserCredentials(nullptr, &password));
    EXPECT_EQ(password, "secret");
    EXPECT_FALSE(world.logged("secret"));
}

TEST_F(ServerSubmit, AFailedSubmissionShowsTheErrorAndStays) {
    score()->AddLocalScore(1200, false, TString());
    documents.failing_status = 503;
    ASSERT_NE(OpenSubmit(), nullptr);
    EXPECT_TRUE(Shown(window, "submitconnect"));
    scripted.script->DoLuaString("SubmitToServer('Ann', '', '', false, false)");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(shown_text(window, "submiterror"),
              "Unable to connect to server. Please try again later.");
    EXPECT_FALSE(Shown(window, "submitconnect"));
    EXPECT_TRUE(Shown(window, "submiterrorok"));
    EXPECT_EQ(Global("gReturnValue"), "nil");
    EXPECT_TRUE(ModalOpen());
}

TEST_F(ServerSubmit, NothingToSubmitIsAFailureNotAnEarlierReply) {
    // An earlier request's reply is still in the client.
    score()->AddLocalScore(1200, false, TString());
    Remember("acc", "secret");
    ASSERT_NE(OpenSubmit(), nullptr);
    scripted.script->DoLuaString("SubmitToServer('Ann', '', '', false, true)");
    EXPECT_FALSE(window->OnTaskAnimate());
    EXPECT_EQ(shown_text(window, "submiterror"), "submit_refused");
    EXPECT_EQ(Global("gReturnValue"), "nil");
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
