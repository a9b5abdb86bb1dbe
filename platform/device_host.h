// The window-and-device layer the framework's hooks sit on: it makes the game window and the
// graphics device, changes and resets the device, notices a lost device, times the frames and
// runs the message loop, calling the hooks in the order the framework expects. One exists per
// process, owned by the platform record; the renderer reaches the device through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/gfx/types.h"
#include "port/input/input_event.h"

namespace port {
class Window;
class EventPump;
class InputScript;
}  // namespace port
namespace port::gfx {
class Device;
}
namespace port::gfx::gl {
class SdlGlContext;
}

namespace KS50 {

class TBackBufferReader;

struct TDeviceSettings {
    int adapter = 0;
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    bool windowed = true;
    uint32_t presentationInterval = 0;  // 0 immediate, 1 wait for the vertical retrace
    int multisample = 0;
};

// The hooks, each with the context given at registration (the platform record).
struct TDeviceHooks {
    bool (*isDeviceAcceptable)(const port::gfx::Device& device, port::gfx::Format backBuffer,
                               bool windowed) = nullptr;
    bool (*modifyDeviceSettings)(TDeviceSettings& settings) = nullptr;
    port::gfx::Result (*onDeviceCreated)(port::gfx::Device& device, void* context) = nullptr;
    port::gfx::Result (*onDeviceReset)(port::gfx::Device& device, void* context) = nullptr;
    void (*onFrameRender)(port::gfx::Device& device, double time, float elapsed,
                          void* context) = nullptr;
    void (*onDeviceLost)(void* context) = nullptr;
    void (*onDeviceDestroyed)(void* context) = nullptr;
    // True when the message was consumed (the layer's own handling is skipped).
    bool (*messageProc)(const port::InputEvent& message, void* context) = nullptr;
    void (*onFrameMove)(double time, float elapsed, void* context) = nullptr;
    // Inside a device change, before the old device state goes.
    void (*onDeviceChanging)() = nullptr;
    // Delivers the framework's queued events; the loop calls it before taking each message.
    void (*pumpEventsNow)() = nullptr;
    // First thing at shutdown.
    void (*markShutdown)() = nullptr;
    void* context = nullptr;
};

// One message the loop takes: the desktop's events, the periodic tick and the quit request.
struct TLoopMessage {
    enum Kind { kQuit, kTimer, kOther };
    Kind kind = kOther;
    port::InputEvent event;
};

// What the message loop needs, apart from its rules: a place to take messages from and the
// steps it runs. Tests drive the loop with a scripted source.
class TLoopDriver {
public:
    virtual ~TLoopDriver() = default;
    // Takes the next message without waiting; false when none is waiting.
    virtual bool TakeMessage(TLoopMessage* message) = 0;
    virtual void DispatchMessage(const TLoopMessage& message) = 0;
    virtual void RenderFrame() = 0;
    virtual void PumpEventsNow() = 0;
};

// The loop: non-timer messages are dispatched one per pass while they keep coming; a frame is
// rendered whenever no message waits, and at the latest after two timer messages in a row.
// Returns when a quit message was taken.
void RunMessageLoop(TLoopDriver& driver);

// Ends the message loop with this exit code once the messages already waiting are taken.
void PostQuitMessage(int exitCode);

class TDeviceHost {
public:
    static constexpr int kTimerMilliseconds = 250;
    static constexpr int kLostDeviceSleepMilliseconds = 50;

    TDeviceHost();
    ~TDeviceHost();
    TDeviceHost(const TDeviceHost&) = delete;
    TDeviceHost& operator=(const TDeviceHost&) = delete;

    // The one host; null before its construction and after its destruction.
    static TDeviceHost* Get();

    void SetHooks(const TDeviceHooks& hooks) { hooks_ = hooks; }
    const TDeviceHooks& Hooks() const { return hooks_; }

    // The game window, of the given size (640 x 480 when none is given) until the device is
    // made. False, with the exit code set, when no window could be made.
    bool CreateGameWindow(const std::string& title, int width = 0, int height = 0);
    // Makes the device, or changes it in place (reset with the new settings). The hooks run as
    // described with them. A device the acceptance hook refuses is not kept.
    port::gfx::Result ChangeDevice(const TDeviceSettings& settings);
    // The default windowed device, for a loop entered without one.
    port::gfx::Result CreateDefaultDevice();

    port::Window* GetWindow() const { return window_.get(); }
    port::gfx::Device* GetDevice() const { return device_.get(); }
    const TDeviceSettings& GetSettings() const { return settings_; }
    bool IsDeviceLost() const { return deviceLost_; }

    // Frame move, frame render and present; a lost device is reset first.
    void RenderFrame();
    // Runs the message loop until a quit message; the result is the exit code.
    int MainLoop();
    bool IsInMainLoop() const { return inMainLoop_; }
    // Asks the loop to end with this code (the desktop's quit message).
    void PostQuit(int exitCode);
    bool IsQuitPending() const { return quitPending_; }
    int GetExitCode() const { return exitCode_; }
    void SetExitCode(int code) { exitCode_ = code; }

    // The periodic tick that keeps frames coming.
    bool StartTimer(int milliseconds);
    // Its interval; 0 while it does not run.
    int GetTimerInterval() const;
    // Dialog-box mode: child windows may show over a full-screen device.
    void SetDialogBoxMode(bool on) { dialogBoxMode_ = on; }
    bool IsDialogBoxMode() const { return dialogBoxMode_; }

    // Takes a message for the loop (desktop events first, then a pending quit).
    bool TakeMessage(TLoopMessage* message);
    void DispatchMessage(const TLoopMessage& message);

    // A mark of the program's own on the frame being drawn, for the input script that plays;
    // without one it goes nowhere.
    void MarkScriptFrame(const std::string& name);

    // Releases the device (lost and destroyed hooks) and the window.
    void Shutdown();
    // For tests: the device behaves as lost until the host resets it.
    void SimulateDeviceLoss();

private:
    void DestroyDevice();
    port::gfx::Result ResetDevice();
    void InstallCursorHandler();
    port::gfx::PresentParameters PresentParams() const;
    void CaptureScriptedFrames();

    TDeviceHooks hooks_;
    std::unique_ptr<port::Window> window_;
    std::unique_ptr<port::gfx::gl::SdlGlContext> context_;
    std::unique_ptr<port::gfx::Device> device_;
    std::unique_ptr<port::EventPump> pump_;
    // Present only while the environment names an input script (headless play tests).
    std::unique_ptr<port::InputScript> inputScript_;
    // The script's pictures and pixels, read from the back buffer; made at its first read.
    std::unique_ptr<TBackBufferReader> scriptFrames_;
    TDeviceSettings settings_;
    bool deviceLost_ = false;
    bool inMainLoop_ = false;
    bool quitPending_ = false;
    bool shutDown_ = false;
    bool dialogBoxMode_ = false;
    bool windowFailureTold_ = false;
    int exitCode_ = 0;
    double startSeconds_ = 0.0;
    double lastSeconds_ = -1.0;
};

}  // namespace KS50
