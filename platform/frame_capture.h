// Pictures of frames for headless play tests: the back buffer, read before it is presented,
// written as a PNG file. The scripted player (port/input/input_script.h) names the frames; the
// device host asks for them only while a script plays, so an ordinary run never reads back.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/string.h"

namespace port::gfx {
class Device;
class Texture;
}  // namespace port::gfx

namespace KS50 {

// The file a capture of that name goes to: "user:" + name + ".png".
TString CaptureFileName(const char* name);

// Reads the back buffer into one system-memory copy kept from frame to frame. A script that
// waits on a pixel reads every frame while it waits: a fresh copy and a second buffer per frame
// cost a sanitizer build more than drawing the frame.
class TBackBufferReader {
public:
    TBackBufferReader();
    ~TBackBufferReader();
    TBackBufferReader(const TBackBufferReader&) = delete;
    TBackBufferReader& operator=(const TBackBufferReader&) = delete;

    // Copies the device's back buffer (width x height, its size). False, with a log line, when
    // it cannot be read; the last read is then gone.
    bool Read(port::gfx::Device& device, uint32_t width, uint32_t height);
    // The X8R8G8B8 pixel at x, y of the last read; false outside it or without one.
    bool Pixel(int x, int y, uint32_t* xrgb) const;
    // Writes the last read to the file (a virtual name) as an opaque PNG. False, with a log
    // line, without a read or when the file cannot be written.
    bool Save(const TString& fileName);

private:
    std::shared_ptr<port::gfx::Texture> copy_;
    bool read_ = false;
};

// Reads the device's back buffer (width x height, its size) and writes it to the file (a virtual
// name) as an opaque PNG. False, with a log line, when the device cannot be read or the file
// cannot be written.
bool CaptureBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                       const TString& fileName);

}  // namespace KS50
