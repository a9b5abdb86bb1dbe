// Pictures of frames for headless play tests: the back buffer, read before it is presented,
// written as a PNG file. The scripted player (port/input/input_script.h) names the frames; the
// device host asks for them only while a script plays, so an ordinary run never reads back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/string.h"

namespace port::gfx {
class Device;
}

namespace KS50 {

// The file a capture of that name goes to: "user:" + name + ".png".
TString CaptureFileName(const char* name);

// Reads the device's back buffer (width x height) into `pixels`, row after row, as X8R8G8B8.
// False, with a log line, when it cannot be read.
bool ReadBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                    std::vector<uint32_t>* pixels);

// Reads the device's back buffer (width x height, its size) and writes it to the file (a virtual
// name) as an opaque PNG. False, with a log line, when the device cannot be read or the file
// cannot be written.
bool CaptureBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                       const TString& fileName);

}  // namespace KS50
