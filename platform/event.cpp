/*
 * Carries input and window events to the game's callback, and messages from a host channel to the
 * game state. An event is either dispatched at once or left in eventQueue until a pump drains it
 * in order. Activation and device changes each keep a flag on the record, and both flags feed a
 * single sound pause state.
 */
#include "platform/event.h"

#include <string>

#include "core/debug/log.h"
#include "core/sound/sound_manager.h"
#include "port/host/host_channel.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/platform_data.h"

namespace KS50 {

namespace {
constexpr const char* kNoEventFunction = "No event function registered! ERROR! Abort!";
}

bool DispatchEvent(TEventCallback callback, TEvent& event) {
    if (!callback) {
        Log(kNoEventFunction);
        return false;
    }
    TPlatformData* record = TPlatformData::Attached();
    if (!record || !record->windowManager)
        return false;
    return callback(event);
}

void TPlatformData::PostEvent(int kind, int detail, int modifiers, bool queued) {
    TEvent event;
    event.kind = kind;
    event.detail = detail;
    // Passing -1 means "use the held keys", reduced to Shift and Ctrl; other values go through
    // unmasked.
    event.modifiers = modifiers == -1 ? heldModifiers & (kModShift | kModCtrl) : modifiers;
    event.x = pointerX;
    event.y = pointerY;
    if (queued) {
        eventQueue.push_back(std::move(event));
        return;
    }
    // An immediate event that gets false quits the program, and that includes a missing callback
    // or window manager.
    if (!DispatchEvent(eventCallback, event))
        PostQuitMessage(0);
}

void TPlatformData::PostKeyEvent(int keyCode, bool down, int modifiers, bool queued) {
    PostEvent(down ? kEventKeyDown : kEventKeyUp, keyCode, modifiers, queued);
}

void TPlatformData::PumpEvents() {
    // The callback may queue more events; they are delivered in the same drain. The event
    // leaves the queue before delivery so that the callback never sees a moved deque slot.
    while (!eventQueue.empty()) {
        TEvent event = std::move(eventQueue.front());
        eventQueue.pop_front();
        // The answer is dropped here, so a queued event cannot quit the program by returning
        // false.
        DispatchEvent(eventCallback, event);
    }
}

void TPlatformData::PumpEventsNow() {
    if (TPlatformData* record = Attached()) {
        // Host messages go first, so events queued while handling them are delivered in this same
        // call.
        record->PumpHostMessages();
        record->PumpEvents();
    }
}

namespace {
// The host's window-message numbers.
constexpr uint32_t kHostUserMessage = 0x400;
// These are 1026 and 1124: accepted as handled, with no action.
constexpr uint32_t kHostIgnoredMessages[] = {kHostUserMessage + 2, kHostUserMessage + 100};
}  // namespace

bool TPlatformData::HostMessage(uint32_t kind, int64_t word) {
    if (!Attached())
        return false;
    if (kind == kHostUserMessage) {
        if (FrameworkServices().setGameStateValue)
            FrameworkServices().setGameStateValue("windowmessage", std::to_string(word).c_str());
        return true;
    }
    for (uint32_t ignored : kHostIgnoredMessages)
        if (kind == ignored)
            return true;
    return false;
}

void TPlatformData::PumpHostMessages() {
    if (!parentWindow)
        return;
    port::HostRecord message;
    // Any status other than kRecord ends the loop.
    while (parentWindow->Receive(&message) == port::HostChannel::Status::kRecord)
        HostMessage(message.kind, message.word);
}

void TPlatformData::SetActive(bool nowActive) {
    if (!Attached() || nowActive == active)
        return;
    // Queued, so the game hears of the change at a later pump, when active already holds the new
    // value.
    PostEvent(kEventActivate, nowActive ? 1 : 0, -1, true);
    active = nowActive;
    UpdateSoundPause();
}

void TPlatformData::SetDevicePause(bool pause) {
    if (pause == deviceChangePause)
        return;
    deviceChangePause = pause;
    UpdateSoundPause();
}

namespace {
TPlatformData::TSoundPauseHandler g_soundPause = nullptr;
}

void TPlatformData::SetSoundPauseHandler(TSoundPauseHandler handler) {
    g_soundPause = handler;
}

// Either reason alone keeps the sound paused: ending a device change while the window is inactive
// still gives pause = true. Callers must update their flag first. An installed handler replaces
// the sound manager call.
void TPlatformData::UpdateSoundPause() {
    const bool pause = !active || deviceChangePause;
    if (g_soundPause)
        g_soundPause(pause);
    else if (TSoundManager* sound = TSoundManager::Get())
        sound->SetSystemPause(pause);
}

}  // namespace KS50
