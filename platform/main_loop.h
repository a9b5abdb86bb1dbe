// The framework's hooks on the window-and-device layer: which device is acceptable, what
// happens when it is created, reset, lost and destroyed, and what a frame does.
#pragma once

#include "port/gfx/types.h"

namespace port::gfx {
class Device;
}

namespace KS50 {

class TDeviceHost;
class TPlatformData;
struct TDeviceSettings;

// What the hooks need of the renderer, the asset loader and the sound manager. Each of those
// installs its entries when it starts; an empty entry is skipped (and a missing texture-format
// choice accepts the device).
struct TDeviceServices {
    bool (*chooseTextureFormats)(const port::gfx::Device& device) = nullptr;
    // Device events by the renderer back end's numbers (2 created, 1 reset begins, 0 reset
    // finished, 4 lost, 3 destroyed).
    void (*deviceEvent)(int event) = nullptr;
    // Sets the asset loader's device-reset flag under the loader's own mutex.
    void (*setLoaderDeviceReset)() = nullptr;
    void (*lockRenderer)() = nullptr;
    void (*unlockRenderer)() = nullptr;
    void (*restoreAssets)() = nullptr;
    void (*releaseAssets)() = nullptr;
    // The application object's own task list, stepped once in the update phase.
    void (*stepAppTasks)() = nullptr;
    void (*setRendererOption)(const char* key, const char* value) = nullptr;
    void (*calibrateText)() = nullptr;
    // The record's cursor picture applied again.
    void (*applyCursor)() = nullptr;
    void (*reportOutOfVideoMemory)() = nullptr;
    // The renderer's texture-statistics query (TTextureStatsAction).
    void (*textureStatsQuery)(int action) = nullptr;
};

enum TTextureStatsAction { kTextureStatsStart = 0, kTextureStatsStop = 1, kTextureStatsDump = 2 };

void SetDeviceServices(const TDeviceServices& services);
TDeviceServices& DeviceServices();

bool IsDeviceAcceptable(const port::gfx::Device& device, port::gfx::Format backBuffer,
                        bool windowed);
// Forgets the last pixel-shader version logged (a new process starts with none).
void ForgetLoggedPixelShaderVersion();
bool ModifyDeviceSettings(TDeviceSettings& settings);
port::gfx::Result OnDeviceCreated(port::gfx::Device& device, void* record);
port::gfx::Result OnDeviceReset(port::gfx::Device& device, void* record);
void OnDeviceLost(void* record);
void OnDeviceDestroyed(void* record);
void OnDeviceChanging();
void MarkShutdown();
void OnFrameMove(double time, float elapsed, void* record);
void OnFrameRender(port::gfx::Device& device, double time, float elapsed, void* record);

// Registers every hook with the layer, the record as their context.
void RegisterDeviceHooks(TDeviceHost& host, TPlatformData* record);

// "DX Error: %s (0x%x), File %s, Line %d" for a failed device call.
void LogDxError(port::gfx::Result result, const char* source, int line);

}  // namespace KS50
