#include "platform/device_services.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/render/renderer.h"
#include "platform/device_host.h"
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

// The cursor picture kept in the record, made the device's cursor again.
void ApplyCursor() {
    TPlatform* platform = TPlatform::Get();
    if (!platform || !platform->GetPlatformData())
        return;
    const TPlatformData& record = *platform->GetPlatformData();
    platform->SetCursor(record.cursorImage, record.cursorHotX, record.cursorHotY);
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
    SetDeviceServices(services);

    if (TGfxRendererImpl* impl = TGfxRendererImpl::Get()) {
        TLoaderPause pause;
        pause.pause = [] {
            TLoader* loader = TLoader::Get();
            if (!loader)
                return false;
            loader->SetDeviceReady(false);
            return loader->GetWorkLock().Lock();
        };
        pause.resume = [] {
            if (TLoader* loader = TLoader::Get()) {
                loader->SetDeviceReady(true);
                loader->GetWorkLock().Unlock();
            }
        };
        impl->SetLoaderPause(std::move(pause));
    }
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
