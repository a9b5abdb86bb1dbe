/*
 * Tests how raw window input becomes game events, and when those events reach the game. Most tests
 * hand a port::InputEvent to WindowProc of an attached record and then inspect SeenEvents(), the
 * fixture's log of delivered events. Mouse, key and text input is delivered inside that call,
 * while close and activation wait in eventQueue until PumpEvents drains it. The delivery tests
 * call PostEvent directly to cover refusal, reposting and a null callback, and the last test sends
 * host records through a socket pair. SeenEvents() and PublishedValues() are shared between tests,
 * so each check relies on the list starting empty.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/sound/sound_manager.h"
#include "core/window/window_manager.h"
#include "platform/device_host.h"
#include "platform/event.h"
#include "platform/framework_main.h"
#include "platform/platform_data.h"
#include "port/host/host_channel.h"
#include "port/input/input_event.h"
#include "port/input/key_codes.h"
#include "tests/platform/shell/shell_fixture.h"

namespace {

using KS50::TEvent;
using port::EventKind;
using port::InputEvent;
using port::MouseButton;
using shell_test::SeenEvents;

// The fixed position lets the table test check that every delivered event, key events included,
// carries the message's point.
InputEvent Message(EventKind kind, int modifiers = 0) {
    InputEvent m;
    m.kind = kind;
    m.modifiers = modifiers;
    m.position = {12, 34};
    return m;
}
InputEvent Key(EventKind kind, int key, int modifiers = 0) {
    InputEvent m = Message(kind, modifiers);
    m.key = key;
    return m;
}
// A double click is a kMouseDown with clicks set to 2, not an event kind of its own.
InputEvent Button(EventKind kind, MouseButton button, int modifiers = 0, int clicks = 1) {
    InputEvent m = Message(kind, modifiers);
    m.button = button;
    m.clicks = clicks;
    return m;
}

// Expected modifiers are plain sums: Shift 1, Control 2, Alt 4, extended key 8. Shift with an
// extended Insert therefore expects 1 + 8 = 9.
struct ProcCase {
    const char* name;
    InputEvent message;
    // The event delivered at once: kind, detail, modifiers; kind -1 for none.
    int kind, detail, modifiers;
};

TEST(WindowProc, InputBecomesEventsDeliveredAtOnce) {
    const int shift = port::modifier::kShift, ctrl = port::modifier::kControl;
    const int alt = port::modifier::kAlt, ext = port::modifier::kExtended;
    // A second click counts as another press for the left and right buttons but yields nothing for
    // the middle one. Alt survives on key events only, so a move with Shift and Alt reports 1.
    // Insert passes only with Shift and without Control, and F1 is dropped in both directions
    // while Alt is held.
    const ProcCase cases[] = {
        {"left down", Button(EventKind::kMouseDown, MouseButton::kLeft, shift), 1, 0, 1},
        {"left double", Button(EventKind::kMouseDown, MouseButton::kLeft, 0, 2), 1, 0, 0},
        {"left up", Button(EventKind::kMouseUp, MouseButton::kLeft, ctrl), 3, 0, 2},
        {"right down", Button(EventKind::kMouseDown, MouseButton::kRight), 2, 1, 0},
        {"right double", Button(EventKind::kMouseDown, MouseButton::kRight, 0, 2), 2, 1, 0},
        {"right up", Button(EventKind::kMouseUp, MouseButton::kRight), 2, 0, 0},
        {"middle down", Button(EventKind::kMouseDown, MouseButton::kMiddle), 2, 3, 0},
        {"middle double", Button(EventKind::kMouseDown, MouseButton::kMiddle, 0, 2), -1, 0, 0},
        {"middle up", Button(EventKind::kMouseUp, MouseButton::kMiddle), 2, 2, 0},
        {"extra 1 down", Button(EventKind::kMouseDown, MouseButton::kExtra1), 2, 4, 0},
        {"extra 2 down", Button(EventKind::kMouseDown, MouseButton::kExtra2), 2, 5, 0},
        {"extra up", Button(EventKind::kMouseUp, MouseButton::kExtra1), -1, 0, 0},
        {"move", Message(EventKind::kMouseMove, shift | alt), 4, 0, 1},
        {"leave", Message(EventKind::kMouseLeave), 5, 0, 0},
        {"hover", Message(EventKind::kMouseHover, ctrl), 6, 0, 2},
        {"key down", Key(EventKind::kKeyDown, 'A', shift), 7, 'A', 1},
        {"key up", Key(EventKind::kKeyUp, port::key::kLeft, ext), 8, -126, 8},
        {"alt key", Key(EventKind::kKeyDown, 'X', alt), 7, 'X', 4},
        {"insert alone", Key(EventKind::kKeyDown, port::key::kPaste, ext), -1, 0, 0},
        {"ctrl insert", Key(EventKind::kKeyDown, port::key::kPaste, ctrl), -1, 0, 0},
        {"shift ctrl insert", Key(EventKind::kKeyDown, port::key::kPaste, shift | ctrl), -1, 0, 0},
        {"shift insert", Key(EventKind::kKeyDown, port::key::kPaste, shift | ext), 7, -124, 9},
        {"alt f1 down", Key(EventKind::kKeyDown, port::key::kF1, alt), -1, 0, 0},
        {"alt f1 up", Key(EventKind::kKeyUp, port::key::kF1, alt), -1, 0, 0},
        {"f1", Key(EventKind::kKeyDown, port::key::kF1), 7, -100, 0},
    };
    for (const ProcCase& c : cases) {
        // A new record per case keeps one case's events out of the next one's count.
        shell_test::AttachedRecord record;
        record->WindowProc(c.message);
        if (c.kind < 0) {
            EXPECT_TRUE(SeenEvents().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(SeenEvents().size(), 1u) << c.name;
        const TEvent& e = SeenEvents()[0];
        EXPECT_EQ(e.kind, c.kind) << c.name;
        EXPECT_EQ(e.detail, c.detail) << c.name;
        EXPECT_EQ(e.modifiers, c.modifiers) << c.name;
        EXPECT_EQ(e.x, 12) << c.name;
        EXPECT_EQ(e.y, 34) << c.name;
        EXPECT_FALSE(e.object) << c.name;
        // An empty queue shows the event went straight to the callback and will not arrive a
        // second time at the next drain.
        EXPECT_TRUE(record->eventQueue.empty()) << c.name;
    }
}

TEST(WindowProc, WheelBackIncludesAZeroDelta) {
    // Only a positive delta gives detail 6; zero falls in with the negative ones and gives 7.
    for (const auto& [wheel, detail] : {std::pair{1, 6}, {-1, 7}, {0, 7}}) {
        shell_test::AttachedRecord record;
        InputEvent m = Message(EventKind::kMouseWheel);
        m.wheel = wheel;
        record->WindowProc(m);
        ASSERT_EQ(SeenEvents().size(), 1u);
        EXPECT_EQ(SeenEvents()[0].kind, 2);
        EXPECT_EQ(SeenEvents()[0].detail, detail) << wheel;
    }
}

TEST(WindowProc, TypedTextGivesOneCharacterEventPerCodePoint) {
    shell_test::AttachedRecord record;
    InputEvent m = Message(EventKind::kText, port::modifier::kShift | port::modifier::kAlt);
    m.text = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, e acute, an emoji beyond the basic plane
    record->WindowProc(m);
    // Seven UTF-8 bytes make three events. Delivery by UTF-16 unit would give four, because
    // 0x1F600 needs a surrogate pair.
    ASSERT_EQ(SeenEvents().size(), 3u);
    EXPECT_EQ(SeenEvents()[0].detail, 'a');
    EXPECT_EQ(SeenEvents()[1].detail, 0xE9);
    EXPECT_EQ(SeenEvents()[2].detail, 0x1F600);
    for (const TEvent& e : SeenEvents()) {
        EXPECT_EQ(e.kind, 9);
        EXPECT_EQ(e.modifiers, 1);  // Alt belongs to keys, not to typed characters
    }
}

TEST(WindowProc, CloseIsQueuedAndConsumedUntilTheDrain) {
    shell_test::AttachedRecord record;
    // The true result says the close was handled even though the game has not seen it yet. The
    // modifiers are stored with the queued event, so Control still reads as 2 after the drain.
    EXPECT_TRUE(record->WindowProc(Message(EventKind::kClose, port::modifier::kControl)));
    EXPECT_TRUE(SeenEvents().empty());
    ASSERT_EQ(record->eventQueue.size(), 1u);
    record->PumpEvents();
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].kind, 0);
    EXPECT_EQ(SeenEvents()[0].modifiers, 2);
    EXPECT_TRUE(record->eventQueue.empty());
}

TEST(WindowProc, BlockedClicksDropButtonsButNotMoves) {
    shell_test::AttachedRecord record;
    record->windowManager->SetBlockClicks(true);
    record->WindowProc(Button(EventKind::kMouseDown, MouseButton::kLeft));
    record->WindowProc(Button(EventKind::kMouseUp, MouseButton::kRight));
    // Even a zero wheel delta normally gives an event, so the empty list below is due to the
    // block.
    record->WindowProc(Message(EventKind::kMouseWheel));
    EXPECT_TRUE(SeenEvents().empty());
    record->WindowProc(Message(EventKind::kMouseMove));
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].kind, 4);
}

TEST(WindowProc, NothingHappensWithoutAnAttachedRecord) {
    // Built directly instead of through AttachedRecord, so the callback has to be set and the
    // shared log cleared by hand.
    KS50::TPlatformData record(nullptr, nullptr, "", 1, true);
    record.eventCallback = &shell_test::RecordEvent;
    shell_test::SeenEvents().clear();
    EXPECT_FALSE(record.WindowProc(Message(EventKind::kClose)));
    record.WindowProc(Button(EventKind::kMouseDown, MouseButton::kLeft));
    EXPECT_TRUE(SeenEvents().empty());
    EXPECT_TRUE(record.eventQueue.empty());
}

TEST(Activation, OnlyChangesAreQueuedAndTheSoundFollows) {
    // Declared before the record, so it is destroyed after it and is there for every pause change
    // the record makes.
    KS50::TSoundManager sound;
    shell_test::AttachedRecord record;

    InputEvent active = Message(EventKind::kActivate);
    active.active = true;
    InputEvent inactive = Message(EventKind::kActivate);
    inactive.active = false;

    record->WindowProc(active);  // starts active: nothing to report
    EXPECT_TRUE(record->eventQueue.empty());
    record->WindowProc(inactive);
    // The repeat must add nothing: three messages after the start leave two queued events, details
    // 0 and then 1.
    record->WindowProc(inactive);
    record->WindowProc(active);
    record->PumpEvents();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(SeenEvents()[0].kind, 12);
    EXPECT_EQ(SeenEvents()[0].detail, 0);
    EXPECT_EQ(SeenEvents()[1].detail, 1);
    EXPECT_FALSE(sound.GetSystemPause());
    record->WindowProc(inactive);
    // No PumpEvents comes between, so the sound pauses on the message itself and does not wait for
    // the queued event.
    EXPECT_TRUE(sound.GetSystemPause());
    record->WindowProc(active);

    // The device-change pause holds the sound even while active.
    record->SetDevicePause(true);
    // Either cause is enough to pause: inactivity did it above, and here the device pause does it
    // alone.
    EXPECT_TRUE(sound.GetSystemPause());
    record->SetDevicePause(false);
    EXPECT_FALSE(sound.GetSystemPause());
}

TEST(EventDelivery, RefusedInputQuitsButARefusedQueuedEventNever) {
    KS50::TDeviceHost host;
    shell_test::AttachedRecord record;
    // Makes the fixture's callback refuse every event from here on.
    shell_test::EventAnswer() = false;

    // The last argument of PostEvent picks the route: true queues the event, false delivers it at
    // once. Only a refusal on the direct route asks the host to quit.
    record->PostEvent(KS50::kEventClose, 0, -1, true);
    record->PumpEvents();
    EXPECT_EQ(SeenEvents().size(), 1u);
    EXPECT_FALSE(host.IsQuitPending());

    record->PostEvent(KS50::kEventMouseMove, 0, 0, false);
    EXPECT_EQ(SeenEvents().size(), 2u);
    EXPECT_TRUE(host.IsQuitPending());
    EXPECT_EQ(host.GetExitCode(), 0);
}

TEST(EventDelivery, EventsQueuedWhileDrainingAreDeliveredInTheSameDrain) {
    // Static so that the lambda can reach the record without a capture.
    static KS50::TPlatformData* target = nullptr;
    shell_test::AttachedRecord record;
    target = &*record;
    record->eventCallback = [](TEvent& event) {
        shell_test::SeenEvents().push_back(event);
        // Reposting only on close lets the drain end, since the activation event adds nothing
        // further.
        if (event.kind == KS50::kEventClose)
            target->PostEvent(KS50::kEventActivate, 0, 0, true);
        return true;
    };
    record->PostEvent(KS50::kEventClose, 0, 0, true);
    record->PumpEvents();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(SeenEvents()[1].kind, KS50::kEventActivate);
    EXPECT_TRUE(record->eventQueue.empty());
}

TEST(EventDelivery, WithoutCallbackTheLineIsLoggedAndInputQuits) {
    shell_test::LogCapture log;
    KS50::TDeviceHost host;
    shell_test::AttachedRecord record;
    // A missing callback counts as a refusal, so direct input quits here as well.
    record->eventCallback = nullptr;
    record->PostEvent(KS50::kEventLeftButtonDown, 0, 0, false);
    EXPECT_EQ(log.Count("No event function registered! ERROR! Abort!"), 1u);
    EXPECT_TRUE(host.IsQuitPending());
}

}  // namespace

namespace {

// Holds std::string copies, so the entries outlive the TString passed to the service. The list
// lasts for the whole run, hence the clear before use.
std::vector<std::pair<std::string, std::string>>& PublishedValues() {
    static std::vector<std::pair<std::string, std::string>> values;
    return values;
}

TEST(HostMessages, TheUserMessagePublishesItsWordAndTwoOthersAreSwallowed) {
    KS50::TFrameworkServices services;
    services.setGameStateValue = [](const char* key, const KS50::TString& value) {
        PublishedValues().emplace_back(key, value.CStr());
    };
    KS50::SetFrameworkServices(services);
    PublishedValues().clear();
    shell_test::AttachedRecord record;

    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // The channel gets one end of the pair; the test writes to the other and closes only that one.
    record->parentWindow = port::HostChannel::Adopt(ends[0]);
    ASSERT_NE(record->parentWindow, nullptr);
    // The first pair spells out the type for the bare ones after it. Only the two 0x400 records
    // may publish, and -7 checks that the word keeps its sign across the wire.
    for (const auto& [kind, word] : {std::pair<uint32_t, int64_t>{0x400, 42},
                                     {0x402, 1},
                                     {0x464, 2},
                                     {0x401, 3},
                                     {0x400, -7}}) {
        port::HostRecord message;
        message.kind = kind;
        message.word = word;
        const std::string wire = port::EncodeHostRecord(message);
        ASSERT_EQ(write(ends[1], wire.data(), wire.size()), ssize_t(wire.size()));
    }
    // All five records are already waiting in the socket, so one call has to read them all and
    // keep their order.
    KS50::TPlatformData::PumpEventsNow();
    EXPECT_EQ(PublishedValues(), (std::vector<std::pair<std::string, std::string>>{
                                     {"windowmessage", "42"}, {"windowmessage", "-7"}}));
    // True means the message was swallowed, false that it was left unhandled; the published list
    // cannot tell these apart.
    EXPECT_TRUE(record->HostMessage(0x402, 0));
    EXPECT_FALSE(record->HostMessage(0x401, 0));
    close(ends[1]);
    // Removes the lambda so that later tests do not publish into this list.
    KS50::SetFrameworkServices({});
}

}  // namespace
