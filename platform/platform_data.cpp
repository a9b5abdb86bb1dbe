#include "platform/platform_data.h"

#include <cstdlib>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/math/runtime_random.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/text/font_table.h"
#include "core/text/string_table.h"
#include "core/text/text_draw.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "port/gfx/device.h"
#include "port/host/host_channel.h"
#include "port/input/event_pump.h"
#include "port/instance/instance_lock.h"
#include "port/instance/program_file.h"
#include "port/time/clock.h"
#include "port/window/letterbox.h"
#include "port/window/window.h"

#include "core/window/window_manager.h"

namespace KS50 {

namespace {

constexpr const char* kDefaultGameName = "Kelpstone Application";
constexpr const char* kDefaultInternalName = "KelpstoneGame";
// Where system libraries live; on Windows the system folder answered the same questions.
constexpr const char* kSystemFolder = "/usr/lib";
// The exit code of a start that handed over to a running copy whose window did not come
// forward: it did not answer, it has no window to show, or it was still starting.
constexpr int kNothingShownExitCode = 1;

TPlatformData* g_attached = nullptr;
TString g_commandLine;
TString g_windowClassName;

template <typename T>
void DeleteManager(T* manager) {
    delete manager;
}

// Where text finds the game picture on the screen while a record is attached.
TTextScreenPlacement AttachedPlacement() {
    TTextScreenPlacement placement;
    if (const TPlatformData* record = g_attached) {
        record->GetLetterboxOffset(&placement.letterboxX, &placement.letterboxY);
        placement.hosted = record->GetViewportScale(&placement.viewportScale);
    }
    return placement;
}

// What a start that hands over to a running copy says as it ends: without it, a copy running
// where nobody sees it would make every later start end in silence.
TString HandoverLine(int runningId, port::InstanceLock::Handover handover) {
    const std::string process = runningId > 0 ? " as process " + std::to_string(runningId) : "";
    std::string line;
    switch (handover) {
        case port::InstanceLock::Handover::kRaised:
            line = "another copy of this program is already running" + process +
                   ": its window was asked to come forward";
            break;
        case port::InstanceLock::Handover::kUnseen:
            line = "another copy of this program runs without a window" + process +
                   " (end it to play)";
            break;
        case port::InstanceLock::Handover::kStarting:
            line = "another copy of this program is still starting" + process +
                   " (its window comes once it has started; if it never comes, that copy is "
                   "frozen: end it)";
            break;
        case port::InstanceLock::Handover::kBusy:
            line = "another copy of this program is already running" + process +
                   ", but it is still busy (its window comes forward once it is through; if it "
                   "never comes, that copy is frozen: end it)";
            break;
        case port::InstanceLock::Handover::kNoAnswer:
            line = "another copy of this program is already running" + process +
                   ", but it did not answer the request to bring its window forward";
            break;
    }
    return (line + "; this start ends").c_str();
}

// What a start says when it runs without the single-instance lock.
TString NoLockLine(const std::string& problem) {
    return ("the single-instance lock cannot be used (" + problem +
            "): this copy runs without it, and another start may run beside it")
        .c_str();
}

port::Window* HostWindow(const TPlatformData& record) {
    return record.deviceHost ? record.deviceHost->GetWindow() : nullptr;
}

}  // namespace

const TString& GetCommandLineText() {
    return g_commandLine;
}

void SetCommandLineText(const TString& text) {
    g_commandLine = text;
}

const TString& GetWindowClassName() {
    return g_windowClassName;
}

TString DeriveInstanceBaseName(const TString& programPath) {
    TString name;
    for (const char* p = programPath.CStr(); *p; ++p) {
        char c = *p;
        if (c == '\\' || c == '/' || c == ':')
            continue;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        name.AppendBytes(&c, 1);
    }
    return name;
}

std::unique_ptr<TPlatformData> CreatePlatformData(void* instance, void* previousInstance,
                                                  const char* commandLine, int showCommand,
                                                  bool allowMultiple) {
    RuntimeSeed(port::SystemMilliseconds() * 8627u % 104729u);
    return std::make_unique<TPlatformData>(instance, previousInstance, commandLine, showCommand,
                                           allowMultiple);
}

TPlatformData::TPlatformData(void* instanceHandle, void* /*previousInstance*/,
                             const char* commandLine, int /*showCommand*/, bool allowMultiple)
    : instance(instanceHandle) {
    SetCommandLineText(commandLine ? commandLine : "");

    windowManager = TOwnedManager<TWindowManager>(new TWindowManager, &DeleteManager);
    assetManager = TOwnedManager<TAssetManager>(new TAssetManager, &DeleteManager);
    stringTable = std::make_unique<TStringTable>();

    systemFolder = kSystemFolder;
    programFolder = TSettings::Get("programdir", "");
    programFile = TSettings::Get("exepath", "");
    startupFolder = TSettings::Get("startupdir", "");

    const TString lockPath =
        programFile.IsEmpty() ? TString(port::ProgramFile().c_str()) : programFile;
    g_windowClassName = DeriveInstanceBaseName(lockPath) + "_WNDCLASS";

    if (!allowMultiple) {
        port::InstanceLock::Outcome outcome = port::InstanceLock::Outcome::kFailed;
        std::string problem;
        instanceLock = port::InstanceLock::Acquire(lockPath.CStr(), &outcome, "", &problem);
        if (outcome == port::InstanceLock::Outcome::kOtherRunning) {
            // The first start comes forward; this one has no window or log of its own yet.
            // The id is read after the request: a copy that answered has written its record.
            const port::InstanceLock::Handover handover =
                port::InstanceLock::AskRunningToRaise(lockPath.CStr());
            ReportStartupProblem(
                HandoverLine(port::InstanceLock::RunningProcessId(lockPath.CStr()), handover));
            // When nothing came forward, whoever started it learns that from the status too.
            std::exit(handover == port::InstanceLock::Handover::kRaised ? 0
                                                                        : kNothingShownExitCode);
        }
        if (outcome == port::InstanceLock::Outcome::kFailed)
            ReportStartupProblem(NoLockLine(problem));
        // The main loop takes the request (WindowProc): a later start hears that a window came
        // forward only from it, and that the copy is busy while it is in a long frame.
        if (instanceLock)
            instanceLock->StartListening([] { port::EventPump::PostRaiseRequest(); });
    }

    assetsFolder = programFolder + "assets/";
    startTime = port::SystemMilliseconds();
    timeAdjustment = 0;
    userDataFolder = programFolder;
    commonDataFolder = programFolder;
    desktopFolder = programFolder;
    ReadFileVersion();
    internalName = TSettings::Get("internalname", kDefaultInternalName);
    gameName = TSettings::Get("gamename", kDefaultGameName);
}

TPlatformData::~TPlatformData() {
    Detach();
    cursorImage.reset();
    instanceLock.reset();
    // The game window goes with the layer that holds it.
    deviceHost.reset();
    // Fonts live as long as the record: text laid out during the run keeps pointers to them.
    DestroyFontTable();
}

void TPlatformData::ReadFileVersion() {
    // Program files here carry no version resource: the game's settings file names the version
    // instead (the setting `version`); without one the text stays empty, as it stays on Windows
    // for a program file without a version resource.
    versionText = TSettings::Get("version", "");
}

void TPlatformData::Attach() {
    g_attached = this;
    SetTextScreenPlacementSource(&AttachedPlacement);
    TSettings::SetChangeListener([](const TString& key, const TString& value) {
        if (g_attached)
            g_attached->OnSettingChanged(key, value);
    });
}

void TPlatformData::Detach() {
    if (g_attached != this)
        return;
    g_attached = nullptr;
    SetTextScreenPlacementSource(nullptr);
    TSettings::SetChangeListener(nullptr);
}

TPlatformData* TPlatformData::Attached() {
    return g_attached;
}

bool TPlatformData::GetViewportScale(float* scale) const {
    if (scale)
        *scale = viewportScale;
    return hosted;
}

void TPlatformData::GetLetterboxOffset(int* x, int* y) const {
    // With a window, its geometry is the one answer: the pointer is mapped back through it, so
    // drawing, clipping and text must use the very same offset.
    const port::Window* window = HostWindow(*this);
    const port::Point offset = window ? window->Geometry().GameOffset()
                                      : port::LetterboxOffset({backBufferWidth, backBufferHeight},
                                                              {requestedWidth, requestedHeight});
    if (x)
        *x = offset.x;
    if (y)
        *y = offset.y;
}

void TPlatformData::ShowCursor(bool visible) {
    if (visible == cursorVisible)
        return;
    cursorVisible = visible;
    port::gfx::Device* device = deviceHost ? deviceHost->GetDevice() : nullptr;
    if (device)
        device->ShowCursor(visible);
    else if (port::Window* window = HostWindow(*this))
        window->SetCursorVisible(visible);
}

void TPlatformData::SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {
    // A copy first: the caller may pass the record's own picture, which is replaced below.
    const std::shared_ptr<TTexture> picture = texture;
    cursorImage = picture;
    cursorHotX = hotX;
    cursorHotY = hotY;
    TRenderer* renderer = TRenderer::Get();
    port::gfx::Device* device = deviceHost ? deviceHost->GetDevice() : nullptr;
    if (picture && renderer && renderer->GetImpl() && device)
        renderer->GetImpl()->SetHardwareCursor(picture, hotX, hotY);
    else if (port::Window* window = HostWindow(*this))
        window->SetDefaultCursor();
    if (device)
        device->ShowCursor(cursorVisible);
    else if (port::Window* window = HostWindow(*this))
        window->SetCursorVisible(cursorVisible);
}

}  // namespace KS50
