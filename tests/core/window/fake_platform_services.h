// An application object stand-in for tests of the window system and scripts: a real task
// list, a switchable device state and recorded calls.
#pragma once

#include <vector>

#include "core/thread/task_list.h"
#include "core/window/platform_services.h"

namespace KS50 {

class FakePlatformServices : public TPlatformServices {
public:
    FakePlatformServices() { previous_ = Install(this); }
    ~FakePlatformServices() override { Install(previous_); }

    TTaskList* GetTaskList() override { return &tasks; }
    bool IsDeviceReady() override { return deviceReady; }
    void PostQuit(int exitCode) override { quitCodes.push_back(exitCode); }
    int RandomRange(int low, int high) override {
        rangeCalls.push_back({low, high});
        // The sum shows that both arguments arrived; it wraps rather than overflows, as a
        // script may hand any two ints.
        return static_cast<int>(static_cast<unsigned>(low) + static_cast<unsigned>(high));
    }
    float RandomFloat() override { return 0.25f; }
    bool SetClipboardText(const TString& text) override {
        clipboard = text;
        return true;
    }
    TString GetClipboardText() override { return clipboard; }
    void OpenUrl(const TString& url) override { openedUrls.push_back(url); }
    int GetMouseMode() const override { return mouseMode; }
    void GetDisplayMode(int* width, int* height, bool*, bool*, int*) const override {
        if (width != nullptr) {
            *width = displayWidth;
        }
        if (height != nullptr) {
            *height = displayHeight;
        }
    }
    const TStringTable* GetStringTable() const override { return strings; }
    void MarkScriptFrame(const TString& name) override { frameMarks.push_back(name); }

    TTaskList tasks;
    bool deviceReady = true;
    std::vector<int> quitCodes;
    std::vector<std::pair<int, int>> rangeCalls;
    TString clipboard;
    std::vector<TString> openedUrls;
    int mouseMode = 0;
    int displayWidth = 1024;
    int displayHeight = 768;
    const TStringTable* strings = nullptr;
    std::vector<TString> frameMarks;

private:
    TPlatformServices* previous_;
};

}  // namespace KS50
