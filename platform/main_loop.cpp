/*
 * Connects the device host to the game: it judges devices, reacts to their creation, reset and
 * loss, and runs the update and draw steps of each frame. RegisterDeviceHooks hands these
 * functions to the host together with the platform record, which comes back as their context. Work
 * that belongs to other layers goes through the shared g_services table, where an unset entry is
 * skipped. A reset brings assets back under the renderer lock, and loss or destruction releases
 * them.
 */
#include "platform/main_loop.h"

#include <cstdio>

#include "core/debug/dx_error.h"
#include "core/debug/log.h"
#include "core/render/renderer_impl.h"
#include "core/script/script_limits.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/settings/settings_flag.h"
#include "platform/device_host.h"
#include "platform/platform_data.h"
#include "platform/system_end.h"
#include "port/gfx/device.h"
#include "port/instance/instance_lock.h"

namespace KS50 {

namespace {

// The name LogDxError prints as the source of errors raised in this code.
constexpr const char* kSourceName = "platformdata";

// Read at the moment of each call, so a service installed after a device event is not called for
// that event.
TDeviceServices g_services;
// The version logged last; 0 means none yet. IsDeviceAcceptable logs only when the version differs
// from this.
uint32_t g_lastPixelShaderVersion = 0;

// The cast holds only because RegisterDeviceHooks stores a TPlatformData pointer as the context.
TPlatformData* Record(void* context) {
    return static_cast<TPlatformData*>(context);
}

void SendDeviceEvent(int event) {
    if (g_services.deviceEvent)
        g_services.deviceEvent(event);
}

void ReleaseAssets() {
    if (g_services.releaseAssets)
        g_services.releaseAssets();
}

// Whether the back-buffer format serves as a texture format with this usage.
bool Supports(const port::gfx::Device& device, uint32_t usage, port::gfx::Format format) {
    return device.CheckDeviceFormat(usage, port::gfx::ResourceType::Texture, format);
}

}  // namespace

void SetDeviceServices(const TDeviceServices& services) {
    g_services = services;
}

TDeviceServices& DeviceServices() {
    return g_services;
}

// Exhausted video memory is reported to its service first, and then logged like any other error.
void LogDxError(port::gfx::Result result, const char* source, int line) {
    if (result == port::gfx::Result::OutOfVideoMemory && g_services.reportOutOfVideoMemory)
        g_services.reportOutOfVideoMemory();
    char text[512];
    std::snprintf(text, sizeof text, "DX Error: %s (0x%x), File %s, Line %d",
                  DxErrorText(long(result)), unsigned(result), source, line);
    Log(text);
}

void ForgetLoggedPixelShaderVersion() {
    g_lastPixelShaderVersion = 0;
}

// The tests run in order and the first failure rejects the device. Most failures log their reason,
// but a refusal by chooseTextureFormats and the final format test add no line here.
bool IsDeviceAcceptable(const port::gfx::Device& device, port::gfx::Format backBuffer,
                        bool /*windowed*/) {
    using namespace port::gfx;
    const Caps& caps = device.GetCaps();
    // The "disablealphatest" setting waives this requirement, so a device without the comparison
    // can still pass.
    if (!settings_flag("disablealphatest") && !(caps.alphaCmpCaps & cmpcaps::GreaterEqual)) {
        Log("Device failed: No support for alpha test D3DCMP_GREATEREQUAL");
        return false;
    }
    if (g_services.chooseTextureFormats && !g_services.chooseTextureFormats(device))
        return false;
    if (!Supports(device, usage::QueryPostPixelShaderBlending, backBuffer)) {
        Log("Device failed: No support for alpha blending.");
        return false;
    }
    if (!Supports(device, usage::QueryWrapAndMip, backBuffer)) {
        Log("Device failed: No support for texture wrapping and mipmapping.");
        return false;
    }
    if (!Supports(device, usage::RenderTarget, backBuffer)) {
        Log("Device failed: No support for render target textures.");
        return false;
    }
    if (!(caps.caps2 & caps2::DynamicTextures)) {
        Log("Device failed: No support for dynamic textures.");
        return false;
    }
    // Checking several times with the same version logs it once; ForgetLoggedPixelShaderVersion
    // makes the next check log a nonzero version again.
    if (caps.pixelShaderVersion != g_lastPixelShaderVersion) {
        char text[64];
        std::snprintf(text, sizeof text, "Pixel Shader Version: %x", caps.pixelShaderVersion);
        Log(text);
        g_lastPixelShaderVersion = caps.pixelShaderVersion;
    }
    // Shader versions matter only when this setting is on. Exactly 1.4 and 1.1 are enough, as only
    // lower versions fail.
    if (settings_flag("needshaders")) {
        if (caps.pixelShaderVersion < PixelShaderVersion(1, 4)) {
            Log("Device failed: No support for pixel shader 1.4.");
            return false;
        }
        if (caps.vertexShaderVersion < VertexShaderVersion(1, 1)) {
            Log("Device failed: No support for vertex shader 1.1.");
            return false;
        }
    }
    // Even a device that passed everything above is accepted with this one back-buffer format
    // only.
    return backBuffer == Format::X8R8G8B8;
}

bool ModifyDeviceSettings(TDeviceSettings& /*settings*/) {
    // A multithreaded device and a lockable back buffer are what every device here is.
    return true;
}

port::gfx::Result OnDeviceCreated(port::gfx::Device& device, void* /*record*/) {
    // Formats are chosen before the event goes out, so its receivers run with the choice made for
    // this device.
    if (g_services.chooseTextureFormats)
        g_services.chooseTextureFormats(device);
    SendDeviceEvent(kDeviceCreated);
    return port::gfx::Result::Ok;
}

port::gfx::Result OnDeviceReset(port::gfx::Device& device, void* record) {
    // The loader's flag is set under its own mutex, which is let go before the renderer mutex
    // is taken: the loader thread takes them in the other order.
    if (g_services.setLoaderDeviceReset)
        g_services.setLoaderDeviceReset();
    SendDeviceEvent(kDeviceReset);
    // The renderer lock is held from here to unlockRenderer at the end. Nothing between may return
    // early, and the two services have to be installed as a pair. The kDeviceReset receivers run
    // before the lock, those of kDeviceResetDone inside it.
    if (g_services.lockRenderer)
        g_services.lockRenderer();
    if (record)
        Record(record)->SetActive(true);
    // The choice is repeated before restoreAssets, so that assets come back with formats picked
    // for the device as it is now.
    if (g_services.chooseTextureFormats)
        g_services.chooseTextureFormats(device);
    if (g_services.restoreAssets)
        g_services.restoreAssets();
    if (g_services.stepAppTasks)
        g_services.stepAppTasks();
    SendDeviceEvent(kDeviceResetDone);
    if (g_services.setRendererOption)
        g_services.setRendererOption("initcache", "1");
    if (g_services.calibrateText)
        g_services.calibrateText();
    if (g_services.applyCursor)
        g_services.applyCursor();
    if (g_services.unlockRenderer)
        g_services.unlockRenderer();
    return port::gfx::Result::Ok;
}

void OnDeviceLost(void* record) {
    // Lifts the device pause that OnDeviceChanging may have set.
    if (record)
        Record(record)->SetDevicePause(false);
    // The event precedes the release, so its receivers still run while the assets are held.
    SendDeviceEvent(kDeviceLost);
    ReleaseAssets();
}

void OnDeviceDestroyed(void* /*record*/) {
    SendDeviceEvent(kDeviceDestroyed);
    // OnDeviceLost releases too, so the service can be asked again when little or nothing is left
    // to release.
    ReleaseAssets();
}

void OnDeviceChanging() {
    // This hook gets no context, so it looks up the attached record itself. With no record, or an
    // inactive one, no pause is set.
    TPlatformData* record = TPlatformData::Attached();
    if (record && record->active)
        record->SetDevicePause(true);
}

void MarkShutdown() {
    TSettings::Set("shutdown", "1");
    TSystemEnd::MainLoopEnded();
}

// The context must not be null here, unlike in the reset and lost hooks. Events are pumped before
// the update, so the game's step follows the input of its own frame.
void OnFrameMove(double /*time*/, float elapsed, void* context) {
    // Scripts have given the frame back: each starts a new run of its time limit.
    MarkScriptFrame();
    TSystemEnd::MainLoopCameBack();
    TPlatformData* record = Record(context);
    record->PumpEvents();
    // From the first frame on, a later start's request is taken here; until then the listener
    // tells it this copy is still starting, and in the first frames, which run the game's first
    // scripts, it tells so a request this loop is slow to take.
    if (record->instanceLock)
        record->instanceLock->FrameBegun();
    if (record->updateCallback)
        record->updateCallback(elapsed);
    // Sound is serviced after the update, so changes the update made are handled in the same
    // frame.
    if (TSoundManager* sound = TSoundManager::Get())
        sound->Service();
}

void OnFrameRender(port::gfx::Device& device, double /*time*/, float /*elapsed*/, void* context) {
    using namespace port::gfx;
    TPlatformData* record = Record(context);
    Viewport saved;
    device.GetViewport(saved);
    const PresentParameters& params = device.GetPresentParameters();
    // Clear reaches only as far as the viewport, so it is widened to the whole back buffer first.
    // With a 1440x1080 picture centred in 1920x1080, the saved viewport would leave the 240-pixel
    // bars on both sides uncleared. Copying the saved one keeps its remaining fields.
    Viewport whole = saved;
    whole.x = 0;
    whole.y = 0;
    whole.width = params.backBufferWidth;
    whole.height = params.backBufferHeight;
    device.SetViewport(whole);
    if (record->IsFullScreen() && record->letterbox) {
        const Result result = device.Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
        // A failed clear is only logged; the frame is still drawn.
        if (result != Result::Ok)
            LogDxError(result, kSourceName, __LINE__);
    }
    // The game's own viewport has to be back before the draw callback, or the picture would be
    // laid out over the bars too.
    device.SetViewport(saved);
    if (record->drawCallback)
        record->drawCallback();
}

// The host receives the record as a plain pointer, so the record must outlive the hooks' use.
void RegisterDeviceHooks(TDeviceHost& host, TPlatformData* record) {
    TDeviceHooks hooks;
    hooks.isDeviceAcceptable = &IsDeviceAcceptable;
    hooks.onDeviceCreated = &OnDeviceCreated;
    hooks.onDeviceReset = &OnDeviceReset;
    hooks.onFrameRender = &OnFrameRender;
    hooks.onDeviceLost = &OnDeviceLost;
    hooks.onDeviceDestroyed = &OnDeviceDestroyed;
    // Captures nothing and finds the record through the context, as the frame hooks do.
    hooks.messageProc = [](const port::InputEvent& message, void* context) {
        return Record(context)->WindowProc(message);
    };
    hooks.onFrameMove = &OnFrameMove;
    hooks.modifyDeviceSettings = &ModifyDeviceSettings;
    hooks.onDeviceChanging = &OnDeviceChanging;
    hooks.markShutdown = &MarkShutdown;
    hooks.pumpEventsNow = &TPlatformData::PumpEventsNow;
    hooks.context = record;
    host.SetHooks(hooks);
}

}  // namespace KS50
