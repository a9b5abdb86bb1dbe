// The per-process platform record: the game's callbacks, the event queue, the folders, the
// window and display state, the single-instance lock, the random generator and the managers
// the record creates. Exactly one exists; FrameworkMain creates it and the application object
// holds the only pointer to it and destroys it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/math/random.h"
#include "core/text/string.h"
#include "core/thread/task_list.h"
#include "platform/event.h"

namespace port {
class InstanceLock;
class HostChannel;
struct InputEvent;
}  // namespace port

namespace KS50 {

class TWindowManager;
class TAssetManager;
class TStringTable;
class TTexture;
class TDisplayModeList;
class TDeviceHost;

using TInitCallback = bool (*)(const char* commandLine);
using TDrawCallback = void (*)();
using TUpdateCallback = void (*)(float elapsedSeconds);
using TShutdownCallback = void (*)();

// Owned through a deleter captured where the type is complete, so that this header needs only
// the managers' names.
template <typename T>
using TOwnedManager = std::unique_ptr<T, void (*)(T*)>;

// The record. Its fields are public: the application object, the window procedure, the hooks
// and the display-mode code all work on it, as on the one shared state of the platform side.
class TPlatformData {
public:
    // Runs the record's start-up: command line kept, managers created,
    // folders and names derived, single instance enforced (a second start asks the first to
    // come forward and ends the process with code 0; allowMultiple skips the check).
    TPlatformData(void* instance, void* previousInstance, const char* commandLine, int showCommand,
                  bool allowMultiple);
    ~TPlatformData();
    TPlatformData(const TPlatformData&) = delete;
    TPlatformData& operator=(const TPlatformData&) = delete;

    // The application object attaches its record once it is built (and detaches it before it
    // goes): from then on the window procedure and the event dispatch act, and the record hears
    // of every settings write.
    void Attach();
    void Detach();
    // The attached record; null before the application object holds it and after.
    static TPlatformData* Attached();

    // --- Identity ---
    TString GetGameName() const { return gameName; }
    TString GetVersionText() const { return versionText; }
    void ReadFileVersion();
    // The hosted flag; the viewport scale through `scale`.
    bool GetViewportScale(float* scale) const;
    // Half the difference between back-buffer and requested size, never negative.
    void GetLetterboxOffset(int* x, int* y) const;

    // --- Events (window procedure) ---
    // Turns one desktop event into framework events and the record's reactions: the window
    // procedure of the desktop. True when the event was consumed.
    bool WindowProc(const port::InputEvent& message);
    // modifiers -1: Ctrl and Shift from the keyboard now. queued false: delivered at once, and
    // the program quits when the game's callback answers false.
    void PostEvent(int kind, int detail, int modifiers, bool queued);
    void PostKeyEvent(int keyCode, bool down, int modifiers, bool queued = false);
    void SetActive(bool active);
    void SetDevicePause(bool pause);
    void UpdateSoundPause();
    // The host's messages in hosted mode ("-wnd="): records whose kind is a window-message
    // number. The user message publishes its word as the game-state value "windowmessage";
    // two others are known and ignored. True when the message was one of those.
    bool HostMessage(uint32_t kind, int64_t word);
    // Handles every record waiting on the host channel.
    void PumpHostMessages();
    // Delivers every queued event, also the ones queued while draining.
    void PumpEvents();
    // PumpEvents, when an application object with its record exists.
    static void PumpEventsNow();

    // --- Display modes and the game window ---
    void SetDisplayMode(int width, int height, bool fullScreen, bool letterbox, int multisample);
    bool SetFullScreen(bool fullScreen);
    void GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox,
                        int* multisample) const;
    bool IsFullScreen() const;
    bool CanRunWindowed() const;
    // A display-mode change from the record's own code (the full-screen switch): through the
    // application object when it has installed its entry point, so that the renderer and the
    // root screen follow, else straight to SetDisplayMode.
    void RequestDisplayMode(int width, int height, bool fullScreen, bool letterbox,
                            int multisample);
    using TDisplayModeEntry = void (*)(int width, int height, bool fullScreen, bool letterbox,
                                       int multisample);
    static void SetDisplayModeEntry(TDisplayModeEntry entry);
    void GetDisplayModes(TDisplayModeList* list) const;
    void SetDialogBoxMode(bool on);

    // --- Cursor ---
    // The record's half of the application object's cursor calls: a texture becomes the
    // device's cursor through the renderer, no texture the system's arrow; either way the
    // record keeps the picture and hot spot and the device cursor follows the visible flag.
    // Also what a device reset runs to put the kept picture back.
    void SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
    // Shows or hides the device cursor when the flag changes.
    void ShowCursor(bool visible);

    // --- Settings ---
    // The reactions to settings that are commands (TSettings' change listener).
    void OnSettingChanged(const TString& key, const TString& value);

    // Where the sound's system pause goes when not straight to the sound manager (the
    // application object may install its own; null restores the default).
    using TSoundPauseHandler = void (*)(bool pause);
    static void SetSoundPauseHandler(TSoundPauseHandler handler);

    // --- Fields ---
    bool hosted = false;
    bool hostedTest = false;
    float viewportScale = 1.0f;
    bool cursorVisible = true;
    std::shared_ptr<TTexture> cursorImage;
    int cursorHotX = 0;
    int cursorHotY = 0;
    bool active = true;
    bool deviceChangePause = false;
    TString assetsFolder;
    TString programFolder;
    TString programFile;
    TString userDataFolder;
    TString commonDataFolder;
    TString desktopFolder;
    TString systemFolder;
    TString startupFolder;
    uint32_t startTime = 0;
    int32_t timeAdjustment = 0;
    // Shift and Ctrl as last seen, and the pointer in game space: what an event built now
    // carries.
    int heldModifiers = 0;
    int pointerX = 0;
    int pointerY = 0;
    bool hoverTracking = false;
    bool leaveTracking = false;
    TOwnedManager<TWindowManager> windowManager{nullptr, nullptr};
    TOwnedManager<TAssetManager> assetManager{nullptr, nullptr};
    std::unique_ptr<TStringTable> stringTable;
    TRandom random;
    bool letterbox = false;
    int requestedWidth = 0;
    int requestedHeight = 0;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    TTaskList taskList;
    TDrawCallback drawCallback = nullptr;
    TUpdateCallback updateCallback = nullptr;
    TEventCallback eventCallback = nullptr;
    TShutdownCallback shutdownCallback = nullptr;
    void* instance = nullptr;
    // The host's channel from "-wnd=" (the parent window on Windows).
    std::unique_ptr<port::HostChannel> parentWindow;
    std::deque<TEvent> eventQueue;
    TString gameName;
    TString versionText;
    TString internalName;
    std::unique_ptr<port::InstanceLock> instanceLock;
    // The game window and the graphics device; made by the first SetDisplayMode.
    std::unique_ptr<TDeviceHost> deviceHost;
};

// Builds the record: seeds the runtime generator first (Part of FrameworkMain's start-up).
std::unique_ptr<TPlatformData> CreatePlatformData(void* instance, void* previousInstance,
                                                  const char* commandLine, int showCommand,
                                                  bool allowMultiple);

// The command line FrameworkMain was given, kept for the whole run.
const TString& GetCommandLineText();
void SetCommandLineText(const TString& text);
// The window class name and single-instance name derived from the program file.
const TString& GetWindowClassName();
// The base of both: the program's short path in lower case without "\" and ":".
TString DeriveInstanceBaseName(const TString& programPath);

}  // namespace KS50
