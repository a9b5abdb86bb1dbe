/*
 * Owns the game window, the graphics device, the event pump and an optional input script, and runs
 * the loop that turns waiting events into hook calls and frames. MainLoop() makes a window and
 * device if there is none and drives RunMessageLoop() through a small adapter, which takes
 * messages, dispatches them and renders. The program takes part through hooks_, and hooks left
 * unset are skipped. deviceLost_ is shared by the methods that change, reset, draw with and
 * destroy the device, so that the lost hook is not repeated for a device already lost. Quitting is
 * a flag that comes out of the message queue last.
 */
#include "platform/device_host.h"

#include "core/debug/log.h"
#include "platform/frame_capture.h"
#include "platform/framework_main.h"
#include "platform/script_window_probe.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "port/input/event_pump.h"
#include "port/input/input_script.h"
#include "port/time/clock.h"
#include "port/window/window.h"

namespace KS50 {

namespace {
// The host constructed last; PostQuitMessage() and Get() reach it through this pointer.
TDeviceHost* g_host = nullptr;
// The size a window has until the device is made.
constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 480;
}  // namespace

// Each pass of the outer loop ends in a frame, in a message that is not a timer, or in quit. Two
// timers in a row bring counter to 2 and force a frame before a third message is taken. Any other
// message restarts the count without a frame, so waiting input is worked off before drawing.
void RunMessageLoop(TLoopDriver& driver) {
    TLoopMessage message;
    message.kind = TLoopMessage::kOther;
    bool quit = false;
    while (!quit) {
        int counter = 0;
        for (;;) {
            // Two timer messages in a row: render now, even with messages still waiting,
            // so a steady stream of ticks cannot starve the frames.
            if (counter > 1) {
                driver.RenderFrame();
                break;
            }
            driver.PumpEventsNow();
            if (!driver.TakeMessage(&message)) {
                driver.RenderFrame();
                break;
            }
            // Quit leaves before the dispatch: it carries no event of its own, and no further
            // frame is drawn.
            if (message.kind == TLoopMessage::kQuit) {
                quit = true;
                break;
            }
            driver.DispatchMessage(message);
            ++counter;
            if (message.kind != TLoopMessage::kTimer)
                break;
        }
    }
}

// Does nothing when no host exists.
void PostQuitMessage(int exitCode) {
    if (g_host)
        g_host->PostQuit(exitCode);
}

TDeviceHost::TDeviceHost() {
    g_host = this;
    startSeconds_ = port::MonotonicSeconds();
}

TDeviceHost::~TDeviceHost() {
    // Runs while g_host still points here, so hooks called during the shutdown can still use
    // Get(). An earlier explicit Shutdown() makes this call do nothing.
    Shutdown();
    // A host constructed later may have taken the pointer over, and that one must keep it.
    if (g_host == this)
        g_host = nullptr;
}

TDeviceHost* TDeviceHost::Get() {
    return g_host;
}

bool TDeviceHost::CreateGameWindow(const std::string& title, int width, int height) {
    // A second call succeeds with the window already there; its title and size are ignored.
    if (window_)
        return true;
    port::WindowOptions options;
    options.title = title;
    // Both sides must be positive, or neither is used: 800 by 0 gives 640 by 480.
    options.size = width > 0 && height > 0 ? port::Size{width, height}
                                           : port::Size{kInitialWidth, kInitialHeight};
    std::string error;
    window_ = port::Window::Create(options, &error);
    if (!window_) {
        const TString line = ("Creating the game window failed: " + error).c_str();
        Log(line);
        // Also where a player who started the program from a terminal looks, once: the run
        // ends without a window, and the next try fails for the same reason.
        if (!windowFailureTold_) {
            windowFailureTold_ = true;
            ReportStartupProblem(line);
        }
        exitCode_ = -1;
        return false;
    }
    // Wraps handles that belong to the window, so the window must outlive it; Shutdown() keeps
    // that order.
    context_ = std::make_unique<port::gfx::gl::SdlGlContext>(window_->NativeHandle(),
                                                             window_->GlContext());
    pump_ = std::make_unique<port::EventPump>();
    pump_->SetWindow(window_.get());
    inputScript_ =
        port::InputScript::FromEnvironment([](const std::string& line) { Log(line.c_str()); });
    // Without a script the pointer stays null, and each later use tests it first.
    if (inputScript_) {
        inputScript_->SetWindowId(window_->Id());
        port::Window* window = window_.get();
        port::InputScript::SetWindowProbe(MakeScriptWindowProbe([window](int gameX, int gameY,
                                                                         int* x, int* y) {
            // The geometry is read at each call, so the answer follows a window that was resized.
            // Game coordinates are first moved into the back buffer, then mapped to the window:
            // with an offset of (80, 0), game point (10, 20) is buffer point (90, 20).
            const port::ViewGeometry geometry = window->Geometry();
            const port::Point offset = geometry.GameOffset();
            const port::Point point = geometry.BufferToWindow(gameX + offset.x, gameY + offset.y);
            *x = point.x;
            *y = point.y;
        }));
    }
    return true;
}

void TDeviceHost::MarkScriptFrame(const std::string& name) {
    if (inputScript_) {
        inputScript_->MarkFrame(name);
    }
}

// Reads settings_, so a caller must store new settings there before it resets or creates the
// device.
port::gfx::PresentParameters TDeviceHost::PresentParams() const {
    port::gfx::PresentParameters params;
    params.backBufferWidth = settings_.backBufferWidth;
    params.backBufferHeight = settings_.backBufferHeight;
    params.windowed = settings_.windowed;
    params.presentationInterval = settings_.presentationInterval;
    // Only counts above 1 ask for multisampling: 4 stays 4, while 1, 0 and negative values become
    // 0.
    params.multiSampleCount = settings_.multisample > 1 ? uint32_t(settings_.multisample) : 0;
    return params;
}

port::gfx::Result TDeviceHost::CreateDefaultDevice() {
    TDeviceSettings settings;
    settings.backBufferWidth = kInitialWidth;
    settings.backBufferHeight = kInitialHeight;
    // The window has to come first, as ChangeDevice() refuses to work without one.
    if (!CreateGameWindow("Kelpstone Application"))
        return port::gfx::Result::NotAvailable;
    return ChangeDevice(settings);
}

// Resets the device if there is one and creates it otherwise. Either way the hook may first adjust
// or refuse the settings, and a refusal returns before the window or settings_ has been touched.
port::gfx::Result TDeviceHost::ChangeDevice(const TDeviceSettings& requested) {
    using port::gfx::Result;
    if (!window_)
        return Result::InvalidCall;
    TDeviceSettings settings = requested;
    if (hooks_.modifyDeviceSettings && !hooks_.modifyDeviceSettings(settings))
        return Result::NotAvailable;

    window_->SetMode({int(settings.backBufferWidth), int(settings.backBufferHeight)},
                     !settings.windowed);
    window_->SetVsync(settings.presentationInterval != 0);

    if (device_) {
        // The order matters here: the hooks run while settings_ still describes the old device,
        // and the new values are stored just before ResetDevice() reads them.
        if (hooks_.onDeviceChanging)
            hooks_.onDeviceChanging();
        // A device already lost has had its lost hook.
        if (!deviceLost_ && hooks_.onDeviceLost)
            hooks_.onDeviceLost(hooks_.context);
        settings_ = settings;
        return ResetDevice();
    }

    settings_ = settings;
    // OpenGL calls act on the context current in the calling thread, so it is made current before
    // the device is built.
    window_->MakeCurrent();
    // Held locally until it is accepted. On a refusal device_ stays null, the created and
    // destroyed hooks are not called, and a later call can start afresh.
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    std::string error;
    Result result = port::gfx::gl::GlDevice::Create(*context_, PresentParams(), device, error);
    if (result != Result::Ok) {
        Log(("Creating the graphics device failed: " + error).c_str());
        exitCode_ = -1;
        return result;
    }
    if (hooks_.isDeviceAcceptable &&
        !hooks_.isDeviceAcceptable(*device, device->GetBackBufferFormat(), settings.windowed)) {
        Log("No acceptable graphics device was found.");
        exitCode_ = -1;
        return Result::NotAvailable;
    }
    device_ = std::move(device);
    InstallCursorHandler();
    // The device may have settled on another sample count: if 8 was asked for and it reports 4,
    // settings_ says 4 from here on.
    settings_.multisample = int(device_->GetPresentParameters().multiSampleCount);
    deviceLost_ = false;
    if (hooks_.onDeviceCreated) {
        result = hooks_.onDeviceCreated(*device_, hooks_.context);
        if (result != Result::Ok) {
            // Takes the normal way out, so the lost and destroyed hooks can release whatever the
            // failed hook had already made.
            DestroyDevice();
            return result;
        }
    }
    if (hooks_.onDeviceReset) {
        result = hooks_.onDeviceReset(*device_, hooks_.context);
        if (result != Result::Ok)
            return result;
    }
    return Result::Ok;
}

// Needs a device whose lost hook has already run. A failure sets deviceLost_, which makes
// RenderFrame() try again later; a success clears it before the reset hook is called, and that
// hook's result is returned.
port::gfx::Result TDeviceHost::ResetDevice() {
    using port::gfx::Result;
    Result result = device_->Reset(PresentParams());
    if (result != Result::Ok) {
        deviceLost_ = true;
        return result;
    }
    settings_.multisample = int(device_->GetPresentParameters().multiSampleCount);
    deviceLost_ = false;
    if (hooks_.onDeviceReset)
        result = hooks_.onDeviceReset(*device_, hooks_.context);
    return result;
}

void TDeviceHost::RenderFrame() {
    using port::gfx::Result;
    if (!device_)
        return;
    if (deviceLost_ || device_->TestCooperativeLevel() != Result::Ok) {
        // Reached with the flag still clear only when the loss is first noticed, so the hook runs
        // once and not in each frame of the loss.
        if (!deviceLost_) {
            deviceLost_ = true;
            if (hooks_.onDeviceLost)
                hooks_.onDeviceLost(hooks_.context);
        }
        // DeviceNotReset means the device can be reset now. If that works, this same call goes on
        // to draw a frame.
        if (device_->TestCooperativeLevel() == Result::DeviceNotReset)
            ResetDevice();
        if (deviceLost_) {
            // Nothing can be drawn until the device comes back: do not spin.
            port::SleepMilliseconds(kLostDeviceSleepMilliseconds);
            return;
        }
    }

    const double now = port::MonotonicSeconds() - startSeconds_;
    // The first frame gets 0, later ones the time since the last: 2.000 to 2.016 gives 0.016.
    // Frames skipped during a loss do not update lastSeconds_, so the first frame after a loss of
    // three seconds is told of all three.
    const float elapsed = lastSeconds_ < 0 ? 0.0f : float(now - lastSeconds_);
    lastSeconds_ = now;
    if (hooks_.onFrameMove)
        hooks_.onFrameMove(now, elapsed, hooks_.context);
    // The frame move may have ended the program or changed the device.
    if (!device_ || deviceLost_)
        return;
    if (hooks_.onFrameRender)
        hooks_.onFrameRender(*device_, now, elapsed, hooks_.context);

    // Done before Present(), while the back buffer still holds the frame just drawn.
    if (inputScript_)
        CaptureScriptedFrames();
    const port::Rect area = window_->Geometry().PresentRect();
    // Turns position and size into edges: x 100 and width 800 give left 100 and right 900.
    const port::gfx::Rect destination{area.x, area.y, area.x + area.width, area.y + area.height};
    const Result presented = device_->Present(&destination);
    if (presented == Result::DeviceLost && !deviceLost_) {
        deviceLost_ = true;
        if (hooks_.onDeviceLost)
            hooks_.onDeviceLost(hooks_.context);
    }
    // Only a frame that was really presented counts for the script.
    if (inputScript_ && presented == Result::Ok)
        inputScript_->FramePresented();
    // A failed line ends the play and the program.
    if (inputScript_ && inputScript_->Failed() && !quitPending_)
        PostQuit(port::InputScript::kFailureExitCode);
}

void TDeviceHost::CaptureScriptedFrames() {
    uint32_t width = settings_.backBufferWidth;
    uint32_t height = settings_.backBufferHeight;
    // If either side is 0, both are replaced by the drawable size of the context.
    if (width == 0 || height == 0) {
        int w = 0, h = 0;
        context_->GetDrawableSize(w, h);
        width = uint32_t(w);
        height = uint32_t(h);
    }
    const std::vector<std::string> captures = inputScript_->CapturesAt();
    // The frame is read back once, and only when it is captured or a pixel of it is expected
    // or awaited.
    const bool wanted = inputScript_->WantsPixels();
    if (captures.empty() && !wanted)
        return;
    if (!scriptFrames_)
        scriptFrames_ = std::make_unique<TBackBufferReader>();
    // A frame that cannot be read (logged) is captured as nothing and shows no pixel.
    scriptFrames_->Read(*device_, width, height);
    for (const std::string& name : captures) {
        scriptFrames_->Save(CaptureFileName(name.c_str()));
    }
    if (!wanted)
        return;
    // Colours are unpacked from 8 bits each, red highest: 0xFF8040 gives 255, 128 and 64. A pixel
    // that cannot be read answers false and leaves the outputs alone.
    inputScript_->CheckFrame([&](int x, int y, int* r, int* g, int* b) {
        uint32_t xrgb = 0;
        if (!scriptFrames_->Pixel(x, y, &xrgb))
            return false;
        *r = int((xrgb >> 16) & 0xFF);
        *g = int((xrgb >> 8) & 0xFF);
        *b = int(xrgb & 0xFF);
        return true;
    });
}

void TDeviceHost::InstallCursorHandler() {
    // The device's hardware cursor is the window's pointer. The window outlives the device
    // (Shutdown destroys the device first), so the handler may keep its address.
    port::Window* window = window_.get();
    port::gfx::CursorHandler handler;
    handler.setImage = [window](uint32_t width, uint32_t height, const uint32_t* pixels, int hotX,
                                int hotY) {
        if (!window->SetCursorImage(pixels, int(width), int(height), hotX, hotY))
            Log("The cursor picture could not be made the pointer.");
    };
    handler.setPosition = [window](int x, int y) { window->WarpCursor({x, y}); };
    handler.show = [window](bool show) { window->SetCursorVisible(show); };
    // The handler belongs to one device, so each newly created device needs this call; a reset
    // does not repeat it.
    device_->SetCursorHandler(std::move(handler));
}

// Leaves deviceLost_ alone, since setting it here would make RenderFrame() skip the lost hook.
void TDeviceHost::SimulateDeviceLoss() {
    if (device_)
        device_->SimulateDeviceLoss();
}

// Timers live in the pump, which exists only once the window does; before that this answers false
// and the interval is 0.
bool TDeviceHost::StartTimer(int milliseconds) {
    return pump_ && pump_->StartTimer(milliseconds);
}

int TDeviceHost::GetTimerInterval() const {
    return pump_ ? pump_->TimerInterval() : 0;
}

// Only leaves a note for TakeMessage(), so the loop goes on until the waiting events are used up.
// When called twice, the later exit code stands.
void TDeviceHost::PostQuit(int exitCode) {
    quitPending_ = true;
    exitCode_ = exitCode;
}

bool TDeviceHost::TakeMessage(TLoopMessage* message) {
    if (pump_ && pump_->Poll(&message->event)) {
        message->kind = message->event.kind == port::EventKind::kTimer ? TLoopMessage::kTimer
                                                                       : TLoopMessage::kOther;
        return true;
    }
    // The quit message comes after the messages already waiting, as the desktop delivers it.
    if (quitPending_) {
        // Cleared on delivery, so one request ends one loop and a later MainLoop() does not stop
        // at once.
        quitPending_ = false;
        message->kind = TLoopMessage::kQuit;
        return true;
    }
    return false;
}

void TDeviceHost::DispatchMessage(const TLoopMessage& message) {
    // A hook that returns true has consumed the event, and the handling below is skipped. This is
    // how a program can keep a close from ending it.
    if (hooks_.messageProc && hooks_.messageProc(message.event, hooks_.context))
        return;
    // The layer's own handling: a close that nobody consumed closes the program, a second
    // start's request brings the window forward.
    switch (message.event.kind) {
        case port::EventKind::kClose:
            PostQuit(0);
            break;
        case port::EventKind::kRaise:
            if (window_)
                window_->Raise();
            break;
        default:
            break;
    }
}

namespace {
// Lets RunMessageLoop() work on the TLoopDriver interface alone, without knowing the host. It
// holds a reference, so the host must outlive it; MainLoop() keeps it on the stack.
class THostLoopDriver final : public TLoopDriver {
public:
    explicit THostLoopDriver(TDeviceHost& host) : host_(host) {}
    bool TakeMessage(TLoopMessage* message) override { return host_.TakeMessage(message); }
    void DispatchMessage(const TLoopMessage& message) override { host_.DispatchMessage(message); }
    void RenderFrame() override { host_.RenderFrame(); }
    void PumpEventsNow() override {
        if (host_.Hooks().pumpEventsNow)
            host_.Hooks().pumpEventsNow();
    }

private:
    TDeviceHost& host_;
};
}  // namespace

int TDeviceHost::MainLoop() {
    // A call from inside the running loop, such as from a hook, returns instead of starting a
    // second loop.
    if (inMainLoop_)
        return exitCode_;
    if (!device_ && CreateDefaultDevice() != port::gfx::Result::Ok) {
        // A hook that fails or refuses leaves ChangeDevice() without an exit code, so a 0 is
        // turned into a failure here.
        if (exitCode_ == 0)
            exitCode_ = -1;
        return exitCode_;
    }
    if (!window_ || !device_)
        return exitCode_;
    inMainLoop_ = true;
    THostLoopDriver driver(*this);
    RunMessageLoop(driver);
    inMainLoop_ = false;
    // A failed script overrides whatever exit code the quit brought, so a close in the same run
    // cannot hide the failure.
    if (inputScript_ && inputScript_->Failed())
        exitCode_ = port::InputScript::kFailureExitCode;
    return exitCode_;
}

void TDeviceHost::DestroyDevice() {
    if (!device_)
        return;
    // The hooks and the device release graphics objects, which needs the context current. The lost
    // hook comes before the destroyed hook, as after a normal loss, and both run while the device
    // still exists.
    if (window_)
        window_->MakeCurrent();
    if (!deviceLost_ && hooks_.onDeviceLost)
        hooks_.onDeviceLost(hooks_.context);
    if (hooks_.onDeviceDestroyed)
        hooks_.onDeviceDestroyed(hooks_.context);
    device_.reset();
}

void TDeviceHost::Shutdown() {
    if (shutDown_)
        return;
    // Set before the hooks run, so a hook that calls Shutdown() again returns at once.
    shutDown_ = true;
    if (hooks_.markShutdown)
        hooks_.markShutdown();
    // Users go before what they use: the device works on the context, and the pump and context
    // refer to the window, which is therefore freed last.
    DestroyDevice();
    inputScript_.reset();
    pump_.reset();
    context_.reset();
    window_.reset();
}

}  // namespace KS50
