// TPlatform: the application object. One per process, built by the main entry on top of the
// platform record, and the way the rest of the framework and the game reach platform services:
// time, random numbers, the cursor, the clipboard, web pages, the display mode, the managers
// and the per-frame task lists. Its constructor performs the middle of start-up, its
// destructor most of the shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/text/string.h"
#include "core/thread/task_list.h"
#include "core/window/platform_services.h"

namespace KS50 {

class TAssetManager;
class TDisplayModeList;
class TPlatformData;
class TStringTable;
class TTask;
class TTexture;
class TTextureData;
class TWindowManager;

// What the application object's start-up and shutdown need of the services layer (metrics),
// which this layer cannot see: the program's entry installs them before the main entry runs.
// An empty entry is skipped.
struct TPlatformHooks {
    // Start-up: the machine id, and the metrics handler when metrics are collected.
    void (*startMetrics)() = nullptr;
    // Shutdown: fetch the post-settings and post the metrics when they are enabled.
    void (*postMetricsAtShutdown)() = nullptr;
    // Milliseconds the game has waited for a hosting portal page; GetTime leaves them out.
    int (*portalWaitTime)() = nullptr;
};

class TPlatform : public TPlatformServices {
public:
    static void SetHooks(const TPlatformHooks& hooks);

    // Takes the platform record and runs the application object's part of start-up.
    explicit TPlatform(std::unique_ptr<TPlatformData> record);
    ~TPlatform() override;

    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // The one application object; null before its construction and after its destruction.
    static TPlatform* Get();

    TPlatformData* GetPlatformData() const { return record_.get(); }
    // Tells application objects apart over the life of the process: each gets the next
    // number, so state kept per run (the game-state registry's release) never confuses a new
    // object at a reused address with an old one.
    unsigned GetRunNumber() const { return runNumber_; }

    // Milliseconds since start-up (adjusted by the record's time adjustment, without the time
    // spent waiting for a hosting portal page), on an unsigned 32-bit scale that wraps.
    uint32_t GetTime() const;
    void Sleep(int milliseconds);
    // Sleeps the pace at which HTTP requests are polled (50 ms).
    void SleepPollInterval();

    // Opens a web page in the user's browser (http and https only). Failures are silent.
    void OpenUrl(const TString& url) override;
    // Ends the main loop with the exit code.
    void PostQuit(int exitCode) override;
    // Handed to the device layer's input script, which stamps it once the frame is presented.
    void MarkScriptFrame(const TString& name) override;
    bool InitSound();
    // Called before the log line of a device call that ran out of video memory.
    void ReportOutOfVideoMemory();
    unsigned GetOutOfVideoMemoryReports() const { return outOfVideoMemoryReports_.load(); }

    TWindowManager* GetWindowManager() const;
    TAssetManager* GetAssetManager() const;
    TStringTable* GetStringTable() const override;
    TTaskList* GetTaskList() override;
    bool AddTask(std::unique_ptr<TTask> task);
    // Takes a task out of the record's list and hands it back to the caller (empty when it
    // was not there).
    [[nodiscard]] std::unique_ptr<TTask> RemoveTask(TTask* task);
    // The application object's own list, stepped once in the update phase after every device
    // reset.
    TTaskList& GetOwnTaskList() { return ownTasks_; }

    // Always 0: nothing sets another mode.
    int GetMouseMode() const override { return 0; }
    void ShowCursor(bool visible);
    // A texture cursor needs the renderer's hardware cursor; without a texture the system's
    // arrow is used.
    void SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);

    // The clipboard carries UTF-8 text.
    bool SetClipboardText(const TString& text) override;
    TString GetClipboardText() override;

    bool IsForeground() const;
    bool IsDeviceReady() override;

    // Display modes: forwarded to the platform record. Setting a mode also makes the root
    // screen the first time and sizes it to the mode.
    void SetDisplayMode(int width, int height, bool fullScreen, bool letterbox, int multisample);
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    void GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox,
                        int* multisample) const override;
    void GetDisplayModes(TDisplayModeList* list) const;
    bool IsWindowedAllowed() const;
    void SetDialogBoxMode(bool on);

    // A new GUID in its 16-byte memory layout.
    void MakeGuid(uint8_t guid[16]);
    uint32_t RandomUInt();
    // From a to b inclusive.
    int RandomRange(int a, int b) override;
    // [0, 1), never 1.
    float RandomFloat() override;

    // A new device texture data object for a new surface texture; empty before the device
    // layer installed its maker.
    std::unique_ptr<TTextureData> CreateTextureData();

    // The local time through strftime; empty when the time cannot be read or formatted.
    TString FormatLocalTime(const TString& format);

private:
    std::unique_ptr<TPlatformData> record_;
    TTaskList ownTasks_;
    TPlatformServices* previousServices_ = nullptr;
    unsigned runNumber_;
    // Texture creation reports from the loader thread too.
    std::atomic<unsigned> outOfVideoMemoryReports_{0};
};

// Registers the built-in default pointer picture as "__systemcursor__.png" unless such a file
// exists. The file system's start-up calls it.
void RegisterSystemCursorImage();

// Whether posting metrics is disabled by "user:postsettings.xml": the attribute "until" of the
// root's child "disablepostmetrics" (below 0: for good; 0: not; else a local date yyyymmdd
// until which, exclusive, posting is disabled). False without the file.
bool IsPostMetricsDisabled();
// The rule itself, on a document's text and today's date as yyyymmdd.
bool IsPostMetricsDisabledBy(const TString& xml, int today);

// Maps "user:", "common:" and "desktop:" to the three data folders.
void SetFileSystemFolders(const TString& user, const TString& common, const TString& desktop);

}  // namespace KS50
