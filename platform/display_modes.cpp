// Display modes and the game window: the first display-mode request makes the window, every
// request makes or changes the device, and the record keeps the requested and actual sizes.
#include "platform/display_modes.h"

#include "core/debug/log.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/device_services.h"
#include "platform/renderer_impl.h"
#include "platform/platform_data.h"
#include "port/gfx/device.h"
#include "port/window/display_modes.h"
#include "port/window/letterbox.h"
#include "port/window/window.h"

namespace KS50 {

namespace {

constexpr const char* kDefaultWindowTitle = "Kelpstone Application";

// The framework counts 2, 4 and 6 samples; anything else means none.
int NormalizeMultisample(int samples) {
    return samples == 2 || samples == 4 || samples == 6 ? samples : 0;
}

}  // namespace

long long DisplayModeOrder(const TDisplayMode& mode) {
    return static_cast<long long>(mode.width) * mode.height * mode.bitsPerPixel;
}

bool TDisplayModeList::ByProduct::operator()(const std::unique_ptr<TDisplayMode>& a,
                                             const std::unique_ptr<TDisplayMode>& b) const {
    return DisplayModeOrder(*a) < DisplayModeOrder(*b);
}

void TDisplayModeList::Add(TDisplayMode* mode) {
    // The set owns the record from here, or deletes it when an equal one is already kept.
    modes_.insert(std::unique_ptr<TDisplayMode>(mode));
}

const TDisplayMode* TDisplayModeList::Next(const TDisplayMode* mode) const {
    if (!mode)
        return modes_.empty() ? nullptr : modes_.begin()->get();
    for (auto it = modes_.begin(); it != modes_.end(); ++it) {
        if (DisplayModeOrder(**it) == DisplayModeOrder(*mode)) {
            ++it;
            return it == modes_.end() ? nullptr : it->get();
        }
    }
    return nullptr;
}

void TDisplayModeList::Clear() {
    modes_.clear();
}

int ChangeDeviceWithMultisample(int multisample, const std::function<int(int samples)>& change) {
    // The request is mapped like every count (2, 4, 6, else none) before the first attempt, not
    // only inside it: stepping down by 2 from an odd or negative count would never reach 0 and
    // never end, and a count above 6 would first try without multisampling and then fall back
    // to fewer samples than it asked for. Such a request gets no multisampling.
    int samples = NormalizeMultisample(multisample);
    for (;;) {
        if (change(samples) == samples || samples == 0)
            return samples;
        samples -= 2;
    }
}

bool CanFitWindowOn(int desktopWidth, int desktopHeight, int frameWidth, int frameHeight, int width,
                    int height) {
    // Unsigned on purpose, as the Windows build compared: a frame wider than the desktop leaves
    // room for everything, which never happens on a real desktop.
    return unsigned(desktopWidth - frameWidth) > unsigned(width) &&
           unsigned(desktopHeight - frameHeight) > unsigned(height);
}

bool CanFitWindow(int width, int height) {
    port::DisplayMode desktop;
    if (!port::GetDesktopMode(&desktop))
        return false;
    TDeviceHost* host = TDeviceHost::Get();
    const port::Size frame = port::WindowFrameAllowance(host ? host->GetWindow() : nullptr);
    return CanFitWindowOn(desktop.width, desktop.height, frame.width, frame.height, width, height);
}

void TPlatformData::SetDisplayMode(int width, int height, bool fullScreen, bool letterboxOn,
                                   int multisample) {
    if (!fullScreen && !CanFitWindow(width, height))
        fullScreen = true;
    requestedWidth = backBufferWidth = width;
    requestedHeight = backBufferHeight = height;
    letterbox = letterboxOn;

    if (!deviceHost)
        deviceHost = std::make_unique<TDeviceHost>();
    TDeviceSettings settings = deviceHost->GetSettings();
    settings.adapter = 0;

    if (fullScreen && letterboxOn) {
        port::DisplayMode desktop;
        if (port::GetDesktopMode(&desktop, settings.adapter)) {
            const port::Size buffer =
                port::LetterboxBackBuffer({desktop.width, desktop.height}, {width, height});
            backBufferWidth = buffer.width;
            backBufferHeight = buffer.height;
        }
    }

    if (!deviceHost->GetWindow()) {
        const TString title = TSettings::Get("windowtitle", kDefaultWindowTitle);
        // Made at the mode's size: a window's surface need not follow a later change of size
        // (an offscreen one does not), and one that does not is drawn through a copy.
        // A game without a window cannot run: the loop ends at its first message.
        if (!deviceHost->CreateGameWindow(title.CStr(), backBufferWidth, backBufferHeight))
            PostQuitMessage(-1);
    }

    settings.backBufferWidth = uint32_t(backBufferWidth);
    settings.backBufferHeight = uint32_t(backBufferHeight);
    settings.windowed = !fullScreen;
    settings.presentationInterval = fullScreen || settings_flag("vsyncwinmode") ? 1 : 0;

    TRendererImpl* renderer = TRendererImpl::Instance();
    if (renderer)
        renderer->SetScreenSize(width, height);

    if (deviceHost->GetWindow()) {
        deviceHost->GetWindow()->SetGameSize({width, height});
        TDeviceHost* host = deviceHost.get();
        ChangeDeviceWithMultisample(multisample, [&](int samples) {
            settings.multisample = samples;
            return host->ChangeDevice(settings) == port::gfx::Result::Ok
                       ? NormalizeMultisample(host->GetSettings().multisample)
                       : -1;
        });
        // The next draw sends every state again.
        if (TGfxRendererImpl* impl = TGfxRendererImpl::Get())
            impl->InvalidateStateCaches();
        if (renderer)
            renderer->SetScreenSize(width, height);
        const port::Size client = deviceHost->GetWindow()->ClientSize();
        backBufferWidth = client.width;
        backBufferHeight = client.height;
        deviceHost->StartTimer(TDeviceHost::kTimerMilliseconds);
    }
    SyncRendererView(*this);
}

namespace {
TPlatformData::TDisplayModeEntry g_displayModeEntry = nullptr;
}

void TPlatformData::SetDisplayModeEntry(TDisplayModeEntry entry) {
    g_displayModeEntry = entry;
}

void TPlatformData::RequestDisplayMode(int width, int height, bool fullScreen, bool letterboxOn,
                                       int multisample) {
    if (g_displayModeEntry)
        g_displayModeEntry(width, height, fullScreen, letterboxOn, multisample);
    else
        SetDisplayMode(width, height, fullScreen, letterboxOn, multisample);
}

bool TPlatformData::SetFullScreen(bool fullScreen) {
    int width = 0, height = 0, samples = 0;
    bool current = false, letterboxOn = false;
    GetDisplayMode(&width, &height, &current, &letterboxOn, &samples);
    if (current == fullScreen)
        return true;
    if (!fullScreen) {
        if (!CanFitWindow(requestedWidth, requestedHeight))
            return false;
        backBufferWidth = requestedWidth;
        backBufferHeight = requestedHeight;
    }
    // Multisampling is dropped on a switch.
    RequestDisplayMode(requestedWidth, requestedHeight, fullScreen, letterbox, 0);
    return true;
}

void TPlatformData::GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterboxOn,
                                   int* multisample) const {
    if (width)
        *width = requestedWidth;
    if (height)
        *height = requestedHeight;
    if (fullScreen)
        *fullScreen = IsFullScreen();
    if (letterboxOn)
        *letterboxOn = letterbox;
    if (multisample) {
        const port::gfx::Device* device = deviceHost ? deviceHost->GetDevice() : nullptr;
        *multisample =
            device ? NormalizeMultisample(int(device->GetPresentParameters().multiSampleCount)) : 0;
    }
}

bool TPlatformData::IsFullScreen() const {
    if (IsPortalHostedMode())
        return false;
    return deviceHost && deviceHost->GetDevice() && !deviceHost->GetSettings().windowed;
}

bool TPlatformData::CanRunWindowed() const {
    return CanFitWindow(requestedWidth, requestedHeight);
}

void TPlatformData::GetDisplayModes(TDisplayModeList* list) const {
    if (!list)
        return;
    const int adapter = deviceHost ? deviceHost->GetSettings().adapter : 0;
    for (const port::DisplayMode& mode : port::ListDisplayModes(adapter))
        list->Add(new TDisplayMode{mode.width, mode.height, mode.bitsPerPixel});
}

void TPlatformData::SetDialogBoxMode(bool on) {
    // Child windows over a full-screen device need nothing of an OpenGL device: the flag is
    // kept for the code that asks.
    if (!deviceHost)
        deviceHost = std::make_unique<TDeviceHost>();
    deviceHost->SetDialogBoxMode(on);
}

}  // namespace KS50
