// The graphics device that texture data is made on, and what the renderer's device side knows
// about it: the chosen formats and the size rules. The renderer's device side publishes it when
// a device is created or reset and withdraws it when the device goes; texture code on any
// thread reads a copy.
#pragma once

#include <memory>

#include "platform/texture_formats.h"
#include "port/gfx/device.h"

namespace KS50 {

struct TTextureDevice {
    port::gfx::Device* device = nullptr;
    TTextureFormats formats;
    bool powerOfTwo = false;  // sides rounded up to powers of two (at least 2)
    bool square = false;      // both sides the larger one
    bool ready = false;       // false while the device is lost
};

// Chooses the formats for the device and publishes it, and installs device texture data for
// the surface textures made from then on; false (nothing published) when the device lacks a
// format of some list.
bool PublishTextureDevice(port::gfx::Device* device, bool powerOfTwo, bool square);
// Marks the device lost (false) or usable again (true).
void SetTextureDeviceReady(bool ready);
// No device: textures are made later, by Restore.
void WithdrawTextureDevice();
TTextureDevice GetTextureDevice();

// Makes surface textures use device texture data (TDxTextureData).
void InstallDeviceTextureData();

}  // namespace KS50
