/*
 * Links the game to a portal page: game-state changes go out as text messages packed into host
 * records, and numbered page messages come back as "windowmessage" changes. Both directions meet
 * in one shared TPortalState, which the handlers read and write. Outside zylom, a message sent
 * with wait set stops the play clock until the page answers. Page requests for a restart or the
 * menu are kept as flags until the game polls the Query methods. Changes to a wait, pause, mute or
 * running flag are followed by UpdatePortalMute, which derives the sound state from them.
 */
#include "services/portal/portal_bridge.h"

#include <cstring>

#include "core/sound/sound_manager.h"
#include "core/text/format.h"
#include "core/window/clock.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "port/host/host_channel.h"
#include "port/time/clock.h"
#include "services/game_state/game_state.h"

namespace KS50 {

namespace {

// Milliseconds between two score broadcasts, measured with Tick.
constexpr std::uint32_t kBroadcastInterval = 5000;
constexpr int kChunkBytes = 8;

// Times taken from Tick are in milliseconds, while restartInterval is in seconds of play and
// negative when none is set. The msn and zylom flags are set by the Create functions, so the state
// describes the portal and not one handler object.
struct TPortalState {
    bool msn = false;
    bool zylom = false;
    bool pageHosted = false;
    bool sessionReadySent = false;
    bool menuRequest = false;
    bool restartRequest = false;
    bool hostMute = false;
    bool gameMute = false;
    bool muted = false;
    float savedVolume = 0.0f;
    bool waiting = false;
    std::uint32_t waitStart = 0;
    std::int32_t totalWait = 0;
    bool running = false;
    bool paused = false;
    bool scoreSubmitted = false;
    std::int32_t breakCounter = 0;
    std::uint32_t lastBroadcast = 0;
    std::int32_t level = 0;
    std::int32_t sublevel = 0;
    std::shared_ptr<TClock> clock;
    std::int32_t restartInterval = -1;
    // True at the start and after a jump to the menu: the next page message 7 then starts play
    // without also asking for a restart.
    bool backToMenu = true;

    // False for an AOL handler on its own, since its Create function sets neither flag; the paths
    // that test this then do nothing.
    bool Active() const { return msn || zylom; }
};

TPortalState& State() {
    static TPortalState state;
    return state;
}

TPortalServices& Services() {
    static TPortalServices services;
    return services;
}

// Returns the pointer by reference so that SetPortalHost can assign it. The channel is not owned
// here and must outlive its use by the bridge.
port::HostChannel*& HostOverride() {
    static port::HostChannel* host = nullptr;
    return host;
}

// The channel given to the bridge, else the "-wnd=" channel of the platform record.
port::HostChannel* Host() {
    if (HostOverride()) {
        return HostOverride();
    }
    TPlatformData* record = TPlatformData::Attached();
    return record ? record->parentWindow.get() : nullptr;
}

std::uint32_t Tick() {
    return Services().tickCount ? Services().tickCount() : port::SystemMilliseconds();
}

// Created on first use, and again after ResetPortalState has dropped the old one.
TClock& Clock() {
    TPortalState& s = State();
    if (!s.clock) {
        s.clock = TClock::Create();
    }
    return *s.clock;
}

// Whole seconds, rounded down: 61,999 ms gives 61.
int PlaySeconds() {
    return Clock().GetTime() / 1000;
}

// Each service falls back on the program's own parts when none was given.
TString GameStateValue(const char* name) {
    if (Services().getGameStateValue) {
        return Services().getGameStateValue(name);
    }
    TGameState* state = TGameState::Get();
    return state ? state->GetValue(name) : TString();
}

float MasterVolume() {
    if (Services().getMasterVolume) {
        return Services().getMasterVolume();
    }
    TSoundManager* sound = TSoundManager::Get();
    return sound ? sound->GetVolume(TSoundManager::kAllGroups) : 0.0f;
}

void SetMasterVolume(float volume) {
    if (Services().setMasterVolume) {
        Services().setMasterVolume(volume);
    } else if (TSoundManager* sound = TSoundManager::Get()) {
        sound->SetVolume(volume);
    }
}

void ShowGameCursor(bool show) {
    if (Services().showGameCursor) {
        Services().showGameCursor(show);
    } else if (TPlatform* platform = TPlatform::Get()) {
        platform->ShowCursor(show);
    }
}

int ToNumber(const TString& value) {
    return value.ToInt();
}

// Several causes share one mute, and only a change of the combined result touches the volume. At
// volume 0.8, a host mute saves 0.8 and sets 0; a pause added then saves nothing, so the 0 is not
// taken for the volume to restore. Lifting the host mute changes nothing while the pause lasts,
// and ending the pause brings back 0.8. Outside zylom the sound is also off while no game is
// running.
void UpdatePortalMute() {
    TPortalState& s = State();
    const bool off = s.hostMute || s.paused || s.waiting || s.gameMute || (!s.zylom && !s.running);
    if (off && !s.muted) {
        s.muted = true;
        s.savedVolume = MasterVolume();
        SetMasterVolume(0.0f);
    } else if (!off && s.muted) {
        s.muted = false;
        SetMasterVolume(s.savedVolume);
        s.savedVolume = 0.0f;
    }
}

// Waits do not nest: a second call keeps the first start time, and a single EndWait ends the wait.
// When the game is already paused, the clock has been stopped by SetPaused and is left alone.
void BeginWait() {
    Clock();
    TPortalState& s = State();
    if (s.waiting) {
        return;
    }
    s.waiting = true;
    s.waitStart = Tick();
    if (!s.paused) {
        Clock().Pause();
        ShowGameCursor(false);
        if (Services().showArrowCursor) {
            Services().showArrowCursor();
        }
    }
}

void EndWait() {
    Clock();
    TPortalState& s = State();
    if (!s.waiting) {
        return;
    }
    s.waiting = false;
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFF00 and an
    // end of 0x00000100 give 512 ms.
    s.totalWait += std::int32_t(Tick() - s.waitStart);
    s.waitStart = 0;
    // A game paused during the wait keeps its clock stopped; SetPaused(false) starts it later.
    if (!s.paused) {
        Clock().Start();
        if (Services().restoreGameCursor) {
            Services().restoreGameCursor();
        }
        ShowGameCursor(true);
    }
}

void SetPaused(bool paused) {
    TPortalState& s = State();
    // Repeated pause values stop here, so the clock is switched and the page told once per change.
    if (!s.Active() || paused == s.paused) {
        return;
    }
    s.paused = paused;
    // During a wait only the flag is recorded, as the clock is already stopped; EndWait reads the
    // flag to decide whether to start it.
    if (!s.waiting) {
        if (paused) {
            Clock().Pause();
        } else {
            Clock().Start();
        }
        // The wait argument has no effect here, because SendPortalMessage does not begin a wait
        // for zylom.
        if (s.zylom) {
            SendPortalMessage(
                paused ? "GamePause(\"<data>true</data>\")" : "GamePause(\"<data>false</data>\")",
                true);
        }
    }
    UpdatePortalMute();
}

// Carries out a numbered request from the page. Numbers 2 and 3 switch the host mute, 4 begins a
// wait, four others end it, and 7 begins play. Requests for the menu or a restart are only noted
// here and answered by the Query methods.
void HandlePageMessage(int number) {
    TPortalState& s = State();
    if (!s.Active()) {
        return;
    }
    switch (number) {
        case 1:
            s.menuRequest = true;
            break;
        case 2:
            s.hostMute = true;
            break;
        case 3:
            s.hostMute = false;
            break;
        case 4:
            if (s.pageHosted && Services().releaseMouseCapture) {
                Services().releaseMouseCapture();
            }
            BeginWait();
            break;
        case 5:
        case 6:
        case 9:
        case 10:
            EndWait();
            break;
        case 7:
            s.running = true;
            s.lastBroadcast = 0;
            // Cleared before EndWait, which would otherwise take the game for paused and leave the
            // clock and cursor as they are.
            s.paused = false;
            EndWait();
            Clock().Stop();
            Clock().Start();
            s.breakCounter = 0;
            // The first 7 after the start or after a jump to the menu only uses up this flag. A
            // further 7 asks the game to restart.
            if (s.backToMenu) {
                s.backToMenu = false;
            } else {
                s.restartRequest = true;
            }
            break;
        case 8:
            s.restartRequest = true;
            break;
        default:
            // An unknown number changes nothing, so the mute need not be worked out again.
            return;
    }
    UpdatePortalMute();
}

// The interval must be exceeded: with 60, second 60 gives false and second 61 gives true. A
// negative interval never passes.
bool RestartIntervalPassed() {
    const TPortalState& s = State();
    return s.restartInterval >= 0 && s.restartInterval < PlaySeconds();
}

// Sends the final score and then the end of the game. Only the zylom form carries level and
// sublevel, and only there is scoreSubmitted set, which the "Restart" message requires.
void SendGameOver() {
    TPortalState& s = State();
    if (!s.Active()) {
        return;
    }
    const long score = GameStateValue("score").ToInt();
    const long time = PlaySeconds();
    if (s.zylom) {
        SendPortalMessage(Format("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d"
                                 "</level><sublevel>%d</sublevel></game>\")",
                                 score, time, s.level, s.sublevel),
                          false);
        s.scoreSubmitted = true;
    } else {
        SendPortalMessage(
            Format("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")", score, time),
            false);
    }
    // Cleared before GameEnd is sent, so that outside zylom the sound stays off after the page
    // ends the wait, until play runs again.
    s.running = false;
    SendPortalMessage("GameEnd(\"<gamedata></gamedata>\")", true);
}

// A score that comes too early is dropped, not queued. After a broadcast at tick 12,000, a change
// at 16,999 is lost and one at 17,000 goes out with the value it brings.
void SendScoreBroadcast(const TString& value) {
    TPortalState& s = State();
    const std::uint32_t now = Tick();
    if (!s.Active() || !s.running || now - s.lastBroadcast < kBroadcastInterval) {
        return;
    }
    s.lastBroadcast = now;
    SendPortalMessage(Format("ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")",
                             long(ToNumber(value)), long(PlaySeconds())),
                      false);
}

}  // namespace

void SetPortalServices(const TPortalServices& services) {
    Services() = services;
}

void SetPortalHost(port::HostChannel* host) {
    HostOverride() = host;
}

// Clears flags, counters and the clock. The services and the host channel are stored apart and
// stay as they were set.
void ResetPortalState() {
    State() = TPortalState();
}

// Milliseconds spent waiting for the page, with an open wait counted up to now: 3,000 ms of
// finished waits and one begun 700 ms ago give 3,700.
int GetPortalWaitTime() {
    const TPortalState& s = State();
    if (!s.Active()) {
        return 0;
    }
    return s.totalWait + (s.waiting ? std::int32_t(Tick() - s.waitStart) : 0);
}

// Sends the text with its terminating zero, eight bytes to a record. In page-hosted mode nothing
// is sent and no wait begins, since no answer would end it; the game just counts as running.
void SendPortalMessage(const TString& text, bool wait) {
    TPortalState& s = State();
    if (s.pageHosted) {
        s.running = true;
        return;
    }
    // The chunk that holds the terminating zero is the last; its bytes after the zero keep
    // what the chunk before had there.
    const char* bytes = text.CStr();
    // The zero is counted, so an empty text still takes one chunk, and a text of exactly eight
    // bytes takes a second one that starts with the zero.
    const int length = text.ByteLength() + 1;
    std::uint8_t chunk[kChunkBytes] = {0};
    for (int offset = 0; offset < length; offset += kChunkBytes) {
        std::memcpy(chunk, bytes + offset, std::size_t(std::min(kChunkBytes, length - offset)));
        // The first byte goes lowest whatever the byte order of the machine. "Restart" fills one
        // chunk: wParam is 0x74736552 ("Rest") and lParam 0x00747261 ("art" and the zero).
        const std::uint32_t wParam = std::uint32_t(chunk[0]) | std::uint32_t(chunk[1]) << 8 |
                                     std::uint32_t(chunk[2]) << 16 | std::uint32_t(chunk[3]) << 24;
        const std::uint32_t lParam = std::uint32_t(chunk[4]) | std::uint32_t(chunk[5]) << 8 |
                                     std::uint32_t(chunk[6]) << 16 | std::uint32_t(chunk[7]) << 24;
        if (port::HostChannel* host = Host()) {
            port::HostRecord record;
            record.kind = kPortalHostMessage;
            // lParam is widened before the shift, because shifting a 32-bit value by 32 is
            // undefined. The receiver finds wParam in the low half.
            record.word = std::int64_t(std::uint64_t(lParam) << 32 | wParam);
            host->Send(record);  // unchecked, like a posted window message
        }
    }
    // The wait begins even when there is no host channel to send to.
    if (!s.zylom && wait) {
        BeginWait();
    }
    UpdatePortalMute();
}

std::unique_ptr<TMsnZylomHandler> CreateMsnPortalHandler(bool pageHosted) {
    State().msn = true;
    State().pageHosted = pageHosted;
    Clock();
    return std::make_unique<TMsnZylomHandler>();
}

std::unique_ptr<TMsnZylomHandler> CreateZylomPortalHandler() {
    State().zylom = true;
    return std::make_unique<TMsnZylomHandler>();
}

std::unique_ptr<TMsnZylomHandler> CreateAolPortalHandler() {
    return std::make_unique<TMsnZylomHandler>();
}

// The option must match exactly; any other text registers no handler.
void CreatePortalBridge(const char* option) {
    if (TGameState::Get() == nullptr) {
        return;  // no application object: nobody would ever release the handler
    }
    const TString name(option);
    if (name == "-msn") {
        AddGameStateHandler(CreateMsnPortalHandler(IsPortalHostedMode()));
    } else if (name == "-zylom") {
        AddGameStateHandler(CreateZylomPortalHandler());
    } else if (name == "-aol") {
        AddGameStateHandler(CreateAolPortalHandler());
    }
}

// True takes the change, so handlers registered later do not see it. That holds for the names that
// concern only the portal, and for "mute", even when no portal is active. The other names are
// acted on and passed along.
bool TMsnZylomHandler::OnStateChange(const TString& name, const TString& value) {
    TPortalState& s = State();
    if (name == "windowmessage") {
        HandlePageMessage(ToNumber(value));
        return true;
    }
    if (name == "loadbroadcast") {
        // Load progress is of use only before the session is ready, so a later "loadbroadcast"
        // sends nothing.
        if (s.msn && !s.sessionReadySent) {
            SendPortalMessage(
                "LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")", true);
        }
        return true;
    }
    if (name == "sessionready") {
        if (s.Active() && !s.sessionReadySent) {
            s.sessionReadySent = true;
            SendPortalMessage("SessionReady(\"<data></data>\")", true);
        }
        return true;
    }
    if (name == "cmdline") {
        const TString& line = value;
        if (s.zylom) {
            const int at = line.Find("-com_interval");
            // "-com_interval" has 13 characters and one separator follows, so the number starts at
            // offset 14: "-com_interval 60" gives 60.
            s.restartInterval = at >= 0 ? line.ToInt(at + 14) : -1;
        } else {
            aol_ = line.Find("-aol") >= 0;
        }
        return false;
    }
    if (name == "level") {
        s.level = ToNumber(value);
        // The change brings only one of the pair; the other is read from the game state, so that
        // the game-over message has both up to date.
        s.sublevel = GameStateValue("sublevel").ToInt();
        return false;
    }
    if (name == "sublevel") {
        s.level = GameStateValue("level").ToInt();
        s.sublevel = ToNumber(value);
        return false;
    }
    if (name == "pause") {
        SetPaused(ToNumber(value) != 0);
        return false;
    }
    if (name == "mute") {
        if (s.Active()) {
            s.gameMute = ToNumber(value) != 0;
            UpdatePortalMute();
        }
        return true;
    }
    if (name == "breaknow") {
        if (s.Active()) {
            // Counted up before sending, so the first break after a page message 7 is number 1.
            ++s.breakCounter;
            SendPortalMessage(
                Format("GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")", s.breakCounter),
                true);
        }
        return false;
    }
    if (name == "score") {
        SendScoreBroadcast(value);
        return false;
    }
    if (name == "gamemode") {
        if (s.Active()) {
            SendPortalMessage(Format("GameReady(\"<data><mode>%s</mode></data>\")", value), true);
        }
        return false;
    }
    if (name == "gameover") {
        SendGameOver();
        return false;
    }
    if (name == "restartbutton") {
        // The page is asked for a restart only after the interval has passed and a score was
        // submitted.
        if (s.zylom && RestartIntervalPassed() && s.scoreSubmitted) {
            SendPortalMessage("Restart", false);
        }
        return false;
    }
    return false;
}

// For "systemmode" the later tests win: aol over msn, msn over zylom, and the incoming value stays
// when none applies.
TString TMsnZylomHandler::FilterState(const TString& name, const TString& value) {
    const TPortalState& s = State();
    if (name == "systemmode") {
        TString mode(value);
        if (s.zylom) {
            mode = "zylom";
        }
        if (s.msn) {
            mode = "msn";
        }
        if (aol_) {
            mode = "aol";
        }
        return mode;
    }
    if (name == "restartbutton") {
        // The incoming value is ignored. Without an interval the answer is "0".
        return Format("%d", RestartIntervalPassed() ? 1 : 0);
    }
    return value;
}

// Reading the request clears it, so one page message causes one restart. The game counts as
// running from here, which lifts that cause of the mute.
bool TMsnZylomHandler::QueryRestartMode() {
    TPortalState& s = State();
    if (!s.Active()) {
        return false;
    }
    const bool restart = s.restartRequest;
    s.restartRequest = false;
    if (restart) {
        s.running = true;
        UpdatePortalMute();
    }
    return restart;
}

bool TMsnZylomHandler::QueryJumpToMenu() {
    TPortalState& s = State();
    if (!s.Active()) {
        return false;
    }
    const bool menu = s.menuRequest;
    s.menuRequest = false;
    if (menu) {
        // Makes the next page message 7 count as a fresh start from the menu, not as a restart.
        s.backToMenu = true;
        s.running = false;
        UpdatePortalMute();
    }
    return menu;
}

// Reports the combined result of UpdatePortalMute, so a wait or a pause also counts as muted.
bool TMsnZylomHandler::QueryMuteGame() {
    return State().muted;
}

// Reports only waits for the page. The game's own pause came from the game and is not handed back
// to it.
bool TMsnZylomHandler::QueryPause() {
    return State().Active() && State().waiting;
}

}  // namespace KS50
