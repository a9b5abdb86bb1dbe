#include "platform/device_services.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/render/renderer.h"
#include "core/text/mini_vec_draw.h"
#include "platform/device_host.h"
#include "platform/dx_texture_data.h"
#include "platform/main_loop.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "platform/renderer_impl.h"

namespace KS50 {

namespace {

void HandleDeviceEvent(int event) {
    TGfxRendererImpl* impl = TGfxRendererImpl::Get();
    if (!impl)
        return;
    // The renderer drives the layer's device from its creation to its destruction.
    if (event == kDeviceCreated) {
        TDeviceHost* host = TDeviceHost::Get();
        impl->SetDevice(host ? host->GetDevice() : nullptr);
    }
    impl->HandleDeviceEvent(event);
    if (event == kDeviceDestroyed)
        impl->SetDevice(nullptr);
}

void SetLoaderDeviceReset() {
    if (TLoader* loader = TLoader::Get())
        loader->SetDeviceReset(true);
}

void LockRenderer() {
    if (TRendererData* data = TRendererData::Get())
        data->mutex.Lock();
}

void UnlockRenderer() {
    if (TRendererData* data = TRendererData::Get())
        data->mutex.Unlock();
}

void RestoreAssets() {
    if (TAssetManager* assets = TAssetManager::Get())
        assets->RestoreAll();
}

void ReleaseAssets() {
    if (TAssetManager* assets = TAssetManager::Get())
        assets->ReleaseAll();
}

// The application object's own task list, once in the update phase.
void StepAppTasks() {
    if (TPlatform* platform = TPlatform::Get())
        platform->GetOwnTaskList().Run(kTaskPhaseUpdate);
}

// The cursor picture kept in the record, made the device's cursor again. The record's own
// call: the picture was loaded when it was first set, and nothing may wait for the loader
// while the reset holds the renderer.
void ApplyCursor() {
    TPlatform* platform = TPlatform::Get();
    if (!platform || !platform->GetPlatformData())
        return;
    TPlatformData& record = *platform->GetPlatformData();
    record.SetCursor(record.cursorImage, record.cursorHotX, record.cursorHotY);
}

// The drawer's line offsets depend on the device's rasterizer, so a new device is measured
// again (when the drawer draws lines). A drawer made here has just asked for that.
void CalibrateText() {
    const bool existed = TLhMiniVecDraw::Get() != nullptr;
    TLhMiniVecDraw* drawer = TLhMiniVecDraw::Instance();
    if (drawer && existed)
        drawer->RequestCalibration();
}

// The renderer's query of the device's resource statistics, as the settings command it.
void TextureStatsQuery(int action) {
    TRenderer* renderer = TRenderer::Get();
    TRendererImpl* impl = renderer ? renderer->GetImpl() : nullptr;
    if (!impl)
        return;
    if (action == kTextureStatsStart)
        impl->CreateResourceQuery(true);
    else if (action == kTextureStatsStop)
        impl->CreateResourceQuery(false);
    else if (action == kTextureStatsDump)
        impl->ReadResourceStats();
}

void ReportOutOfVideoMemory() {
    if (TPlatform* platform = TPlatform::Get())
        platform->ReportOutOfVideoMemory();
}

void SetRendererOption(const char* key, const char* value) {
    if (TRenderer* renderer = TRenderer::Get())
        renderer->SetOption(key, value);
}

}  // namespace

void InstallDeviceServices() {
    TDeviceServices services = DeviceServices();
    services.deviceEvent = &HandleDeviceEvent;
    services.setLoaderDeviceReset = &SetLoaderDeviceReset;
    services.lockRenderer = &LockRenderer;
    services.unlockRenderer = &UnlockRenderer;
    services.restoreAssets = &RestoreAssets;
    services.releaseAssets = &ReleaseAssets;
    services.setRendererOption = &SetRendererOption;
    services.stepAppTasks = &StepAppTasks;
    services.applyCursor = &ApplyCursor;
    services.calibrateText = &CalibrateText;
    services.reportOutOfVideoMemory = &ReportOutOfVideoMemory;
    services.textureStatsQuery = &TextureStatsQuery;
    SetDeviceServices(services);

    // The renderer pauses the asset loader with its default pause; only the report of a
    // device out of video memory is the application object's.
    if (TGfxRendererImpl* impl = TGfxRendererImpl::Get())
        impl->SetOutOfVideoMemoryHandler(&ReportOutOfVideoMemory);
    SetTextureOutOfVideoMemoryHandler(&ReportOutOfVideoMemory);
}

void SyncRendererView(const TPlatformData& record) {
    TGfxRendererImpl* impl = TGfxRendererImpl::Get();
    if (!impl)
        return;
    TRendererHostView& view = impl->HostView();
    record.GetLetterboxOffset(&view.letterboxX, &view.letterboxY);
    view.hosted = record.GetViewportScale(&view.viewportScale);
    view.clientWidth = record.backBufferWidth;
    view.clientHeight = record.backBufferHeight;
    int samples = 0;
    record.GetDisplayMode(nullptr, nullptr, nullptr, nullptr, &samples);
    view.multisample = samples;
}

}  // namespace KS50
