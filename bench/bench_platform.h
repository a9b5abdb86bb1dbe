// The window system's platform object for benchmarks: a task list and a ready device, and
// nothing that reaches the host (no quit, no clipboard, fixed random numbers).
#pragma once

#include "core/thread/task_list.h"
#include "core/window/platform_services.h"

namespace KS50 {

class TBenchPlatform : public TPlatformServices {
public:
    TBenchPlatform() { previous_ = Install(this); }
    ~TBenchPlatform() override { Install(previous_); }
    TBenchPlatform(const TBenchPlatform&) = delete;
    TBenchPlatform& operator=(const TBenchPlatform&) = delete;

    TTaskList* GetTaskList() override { return &tasks_; }
    bool IsDeviceReady() override { return true; }
    void PostQuit(int) override {}
    int RandomRange(int low, int) override { return low; }
    float RandomFloat() override { return 0; }
    bool SetClipboardText(const TString&) override { return false; }

private:
    TTaskList tasks_;
    TPlatformServices* previous_;
};

}  // namespace KS50
