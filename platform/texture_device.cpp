/*
 * Keeps one record of the current graphics device for the whole process, written and read under a
 * mutex. Readers get a snapshot: a later loss or withdrawal doesn't reach a copy already taken.
 */
#include "platform/texture_device.h"

#include <mutex>

#include "core/render/texture_data.h"
#include "platform/dx_texture_data.h"

namespace KS50 {

namespace {

std::mutex gGuard;
TTextureDevice gDevice;

std::unique_ptr<TTextureData> MakeDxTextureData() {
    return std::make_unique<TDxTextureData>();
}

}  // namespace

bool PublishTextureDevice(port::gfx::Device* device, bool powerOfTwo, bool square) {
    TTextureFormats formats;
    // Formats go into a local before the lock is taken, so a refused device leaves the earlier
    // record and the texture data factory as they were.
    if (device == nullptr || !ChooseTextureFormats(*device, formats)) {
        return false;
    }
    // Surface textures made from now on hold device texture data.
    InstallDeviceTextureData();
    std::lock_guard<std::mutex> guard(gGuard);
    gDevice.device = device;
    gDevice.formats = formats;
    gDevice.powerOfTwo = powerOfTwo;
    gDevice.square = square;
    gDevice.ready = true;
    return true;
}

void SetTextureDeviceReady(bool ready) {
    std::lock_guard<std::mutex> guard(gGuard);
    gDevice.ready = ready;
}

void WithdrawTextureDevice() {
    std::lock_guard<std::mutex> guard(gGuard);
    // Only the record is cleared; the factory stays installed.
    gDevice = TTextureDevice();
}

TTextureDevice GetTextureDevice() {
    std::lock_guard<std::mutex> guard(gGuard);
    return gDevice;
}

void InstallDeviceTextureData() {
    SetTextureDataFactory(MakeDxTextureData);
}

}  // namespace KS50
