// The requesters from their descriptions: the title on a text only, Enter pressing "button1"
// as a command without its sound, and the two process-wide set-up records.
#include "game/windows/win_requester.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "core/window/button.h"
#include "core/window/image_control.h"
#include "core/input/event.h"
#include "core/window/text_control.h"
#include "core/window/text_edit.h"
#include "platform/sound_manager_data.h"
#include "tests/game/windows/dialog_world.h"
#include "tools/vorbis_writer.h"

namespace {

struct Requester : ::testing::Test, dialog_test::DialogWorld {};

TEST_F(Requester, TheTitleGoesOnATextOnly) {
    auto* plain = Open<win_requester>(
        "win_requester{ name = 'req', w = 300, h = 200,\n"
        "  Window{ name = 'frame', w = 300, h = 200,\n"
        "    Text{ name = 'requester_title', w = 200, h = 20, label = 'old' } } }()\n",
        "req");
    ASSERT_NE(plain, nullptr);
    plain->title_set("Saved");
    EXPECT_STREQ(plain->find_child_as<KS50::TText>("requester_title")->GetText().CStr(), "Saved");

    // A picture of that name, or none at all: nothing changes and nothing breaks.
    auto* pictured = Open<win_requester>(
        "win_requester{ name = 'req2', w = 300, h = 200,\n"
        "  Bitmap{ name = 'requester_title', w = 10, h = 10 } }()\n",
        "req2");
    pictured->title_set("ignored");
    EXPECT_EQ(pictured->find_child_as<KS50::TText>("requester_title"), nullptr);
    auto* bare = Open<win_req_edit>("win_req_edit{ name = 'req3', w = 300, h = 200 }()\n", "req3");
    bare->title_set("ignored");
    EXPECT_STREQ(bare->GetClassName(), "win_req_edit");
    EXPECT_TRUE(bare->IsKindOf(win_base_fx::ClassId()));
}

TEST_F(Requester, EnterWithoutAButtonOneIsNotTaken) {
    auto* none = Open<win_req_edit>(
        "win_req_edit{ name = 'none', w = 300, h = 200,\n"
        "  Button{ name = 'button2', w = 10, h = 10 } }()\n",
        "none");
    EXPECT_FALSE(none->OnKeyDown(win_req_edit::kEnterKey, 0));
    auto* picture = Open<win_req_edit>(
        "win_req_edit{ name = 'pic', w = 300, h = 200,\n"
        "  Bitmap{ name = 'button1', w = 10, h = 10 } }()\n",
        "pic");
    EXPECT_FALSE(picture->OnKeyDown(win_req_edit::kEnterKey, 0));
}

TEST_F(Requester, ALetterItsFieldRefusesIsToldNotDropped) {
    auto* request = Open<win_req_edit>(
        "win_req_edit{ name = 'req', w = 300, h = 200,\n"
        "  TextEdit{ name = 'name_edit', w = 200, h = 30, length = 3, label = '' },\n"
        "  Text{ name = 'requester_reason', y = 40, w = 200, h = 20, label = '' } }()\n",
        "req");
    ASSERT_NE(request, nullptr);
    auto* field = request->find_child_as<KS50::TTextEdit>("name_edit");
    auto* reason = request->find_child_as<KS50::TText>("requester_reason");
    ASSERT_TRUE(scripted.manager.SetFocus(field));
    auto type = [this](KS50::TCodePoint c) {
        KS50::TEvent event;
        event.kind = KS50::kEventChar;
        event.detail = static_cast<std::int32_t>(c);
        scripted.manager.HandleEvent(event);
    };
    // Without a string table a text is its own label.
    type(0x4E2D);  // a letter the game's font has no picture of
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(reason->GetText(), "name_req_bad_letter");
    for (KS50::TCodePoint c : {'A', 'n', 'n'}) {
        type(c);
    }
    reason->SetText("");
    type('a');
    EXPECT_EQ(field->GetText(), "Ann");
    EXPECT_EQ(reason->GetText(), "name_req_too_long");
    // Control keys are no refused letters.
    reason->SetText("");
    type(8);
    type(27);
    EXPECT_EQ(field->GetText(), "An");
    EXPECT_EQ(reason->GetText(), "");
}

// Real sounds on SDL's dummy driver, so that a played click is seen as a voice: each play
// adds one to the manager's voices. Only the sound thread drops a voice that has played to its
// end, and this manager's thread never starts, so the voices counted are the plays started,
// however short the click and however long the machine stalls before the count.
struct RequesterSound : Requester {
    RequesterSound() {
        KS50::RegisterOggDataSourceBuilder();
        sounds =
            std::make_unique<KS50::TSoundManager>(KS50::TAudioSoundManagerData::Create(), false);
        assets.Write(
            "sounds/click.ogg",
            vorbis_writer::Encode(vorbis_writer::Tone(0.2, 1, 8000, 440.0, 0.1), 1, 8000, 0.0f));
    }
    ~RequesterSound() override {
        scripted.manager.Shutdown();
        sounds.reset();
        loader.StopLoader();
    }
    KS50::TAssetManager loader;
    std::unique_ptr<KS50::TSoundManager> sounds;
};

TEST_F(RequesterSound, EnterRunsACloseButtonOneWithoutItsSoundOrToggle) {
    const char* script =
        "win_req_edit{ name = 'ask', w = 300, h = 200,\n"
        "  Button{ name = 'button1', w = 10, h = 10, close = true, type = 1,\n"
        "          sound = 'sounds/click.ogg' } }()\n";
    auto* ask = Open<win_req_edit>(script, "ask");
    ASSERT_NE(ask, nullptr);
    auto* button = ask->find_child_as<KS50::TButton>("button1");
    KS50::TModalWindow* modal = scripted.manager.GetTopModal();
    EXPECT_FALSE(ask->OnKeyDown('A', 0));
    EXPECT_TRUE(ask->OnKeyDown(win_req_edit::kEnterKey, 0));
    EXPECT_FALSE(button->IsOn());
    EXPECT_EQ(sounds->GetInstanceCount(), 0u);
    scripted.manager.DispatchQueuedMessages();
    EXPECT_NE(scripted.manager.GetTopModal(), modal);  // closed
    EXPECT_STREQ(scripted.script->GetGlobalString("gReturnValue").CStr(), "button1");
    scripted.manager.FlushPendingDestroys();

    // The same button pressed plays its click.
    ask = Open<win_req_edit>(script, "ask");
    ask->find_child_as<KS50::TButton>("button1")->Press();
    EXPECT_EQ(sounds->GetInstanceCount(), 1u);
}

TEST(RequesterRecords, TheFatalRecordQuitsWithOneAndTheInformationRecordDoesNothing) {
    KS50::FakePlatformServices platform;
    fatal_requester().req_run();
    info_requester().req_run();
    EXPECT_EQ(platform.quitCodes, std::vector<int>{1});
    EXPECT_EQ(&fatal_requester(), &fatal_requester());
}

}  // namespace
