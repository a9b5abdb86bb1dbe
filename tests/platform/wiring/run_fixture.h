// A whole run of the framework's main entry, headless: the data folders in a private folder,
// the assets namespace on the program's own assets/, and the run's log read back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "platform/device_host.h"
#include "port/gfx/device.h"
#include "port/gfx/texture.h"
#include "port/shell/special_folders.h"
#include "tests/port/support/temp_folder.h"
#include "tests/port/window/headless.h"

namespace wiring_test {

class FrameworkRun : public ::testing::Test {
public:
    void SetUp() override {
        port_test::UseHeadlessVideo();
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (home_ / "desktop").c_str(), 1);
        port::shell::SetSharedDataCandidate("");
        savedRoots_ = KS50::GetFileSystemRoots();
        KS50::TFileSystemRoots roots = savedRoots_;
        roots.assets = std::filesystem::weakly_canonical(KS50_TEST_DATA "/../../assets").c_str();
        KS50::SetFileSystemRoots(roots);
    }
    void TearDown() override {
        KS50::SetFileSystemRoots(savedRoots_);
        KS50::SetLogFolder(nullptr);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DESKTOP_DIR");
    }

    // How often a line occurs in the run's log (the run keeps its log in its data folder).
    static size_t LogCount(const std::string& line) {
        std::ifstream in(KS50::GetLogPath().CStr());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

private:
    port_test::TempFolder home_;
    KS50::TFileSystemRoots savedRoots_;
};

// The back buffer as drawn so far: 32-bit values A, R, G, B from the top; empty without a
// device.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Screen ReadBackBuffer() {
    Screen screen;
    KS50::TDeviceHost* host = KS50::TDeviceHost::Get();
    port::gfx::Device* device = host ? host->GetDevice() : nullptr;
    if (!device)
        return screen;
    const port::gfx::PresentParameters& params = device->GetPresentParameters();
    std::shared_ptr<port::gfx::Texture> copy;
    if (device->CreateTexture(params.backBufferWidth, params.backBufferHeight, 1, 0,
                              port::gfx::Format::A8R8G8B8, port::gfx::Pool::SystemMem,
                              copy) != port::gfx::Result::Ok ||
        device->GetRenderTargetData(nullptr, *copy) != port::gfx::Result::Ok)
        return screen;
    port::gfx::LockedRect locked;
    if (copy->LockRect(0, locked, nullptr, port::gfx::lock::ReadOnly) != port::gfx::Result::Ok)
        return screen;
    screen.width = int(params.backBufferWidth);
    screen.height = int(params.backBufferHeight);
    screen.pixels.resize(size_t(screen.width) * size_t(screen.height));
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x)
            screen.pixels[size_t(y) * size_t(screen.width) + size_t(x)] =
                locked.bits[size_t(y) * locked.pitch + size_t(x)];
    }
    copy->UnlockRect(0);
    return screen;
}

}  // namespace wiring_test
