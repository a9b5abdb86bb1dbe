#include "platform/framework_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/files/folders.h"
#include "core/model3d/message_runtime.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "platform/device_host.h"
#include "platform/device_services.h"
#include "platform/renderer_impl.h"
#include "platform/sound_manager_data.h"
#include "platform/system_end.h"
#include "platform/main_loop.h"
#include "platform/platform.h"
#include "port/dynlib/dynamic_library.h"
#include "port/host/host_channel.h"
#include "port/instance/program_file.h"
#include "port/window/video.h"

#include "core/render/renderer.h"
#include "core/sound/sound_manager.h"
#include "core/window/window_manager.h"

namespace KS50 {

namespace {

constexpr const char* kHarnessLibrary = "lhHarness.so";
constexpr const char* kHarnessExport = "TestHook";
constexpr const char* kInitFailed = "lhInit returned FALSE: going to immediate shutdown.";
constexpr const char* kSkippedModule = "dawnsight.lhmod";
constexpr const char* kModuleMark = ".lhmod";
// The exit code of a start with no desktop, or whose desktop does not answer.
constexpr int kNoDesktopExitCode = 1;

TFrameworkServices g_services;

constexpr const char* kNotAHostSocket = ": not a socket handed to this program";

std::vector<TString>& HeldStartupProblems() {
    static std::vector<TString> lines;
    return lines;
}

// The "-wnd=" option as it was written, up to the next space.
std::string HostOption(const std::string& text) {
    const size_t at = text.find("-wnd=");
    return text.substr(at, text.find(' ', at) - at);
}

bool Contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// The text after the first occurrence of `option`; empty when it does not occur.
std::string After(const std::string& text, const char* option) {
    const size_t at = text.find(option);
    if (at == std::string::npos)
        return std::string();
    return text.substr(at + std::char_traits<char>::length(option));
}

// The file layer's folders; empty on any failure (a path longer than the buffer included).
constexpr int kFolderBuffer = 4096;

TString PublisherFolder(bool common, const TString& gameName) {
    char buffer[kFolderBuffer];
    return GetPublisherFolder(common, gameName.CStr(), buffer, kFolderBuffer) == 0 ? TString(buffer)
                                                                                   : TString();
}

TString DesktopFolder() {
    char buffer[kFolderBuffer];
    return GetDesktopFolder(buffer, kFolderBuffer) == 0 ? TString(buffer) : TString();
}

TString WithoutTrailingSlash(TString folder) {
    const int length = folder.ByteLength();
    if (length > 1 && (folder.CStr()[length - 1] == '/' || folder.CStr()[length - 1] == '\\'))
        folder = TString(folder.CStr(), length - 1);
    return folder;
}

void LoadModules() {
    TString name;
    while (FindNextIndexedFile("", name, false)) {
        if (!IsModuleName(name))
            continue;
        if (g_services.loadModule)
            g_services.loadModule(name);
    }
}

}  // namespace

void ReportStartupProblem(const TString& line) {
    // Named after the program, as command-line tools name themselves in their messages.
    const std::string program = port::ProgramFile();
    const std::string name = program.substr(program.rfind('/') + 1);
    std::fprintf(stderr, "%s: %s\n", name.c_str(), line.CStr());
    std::fflush(stderr);
    HeldStartupProblems().push_back(line);
}

void LogStartupProblems() {
    for (const TString& line : HeldStartupProblems())
        Log(line);
    HeldStartupProblems().clear();
}

void SetFrameworkServices(const TFrameworkServices& services) {
    g_services = services;
}

const TFrameworkServices& FrameworkServices() {
    return g_services;
}

void LoadTestHarness(const char** commandLine) {
    LoadTestHarnessFrom(kHarnessLibrary, commandLine);
}

void LoadTestHarnessFrom(const char* name, const char** commandLine) {
    std::unique_ptr<port::DynamicLibrary> library = port::DynamicLibrary::Open(name);
    if (!library)
        return;
    using TTestHook = void (*)(const char** commandLine);
    auto hook = reinterpret_cast<TTestHook>(library->FindSymbol(kHarnessExport));
    if (!hook)
        return;
    hook(commandLine);
    // The hook's library stays loaded for the whole run: a replaced command line may point
    // into it.
    static std::vector<std::unique_ptr<port::DynamicLibrary>> keptHarnesses;
    keptHarnesses.push_back(std::move(library));
}

void SetPathSettings() {
    const std::string program = port::ProgramFile();
    TSettings::Set("exepath", program.c_str());
    std::string folder = program;
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos)
        folder.resize(slash + 1);
    TSettings::Set("programdir", folder.c_str());
    char current[4096];
    const char* before = getcwd(current, sizeof current);
    if (slash != std::string::npos && chdir(folder.c_str()) != 0)
        ReportStartupProblem(("Could not enter the program folder " + folder).c_str());
    TSettings::Set("startupdir", GetShortPath(before ? before : "").CStr());
}

TString GetShortPath(const TString& longPath) {
    return longPath;
}

bool IsPortalHostedMode() {
    return GetCommandLineText().Find("-pq=") >= 0;
}

bool CallInitCallback(const char* commandLine, TInitCallback init) {
    return init(commandLine);
}

TString ParseCheatCode(const TString& commandLine) {
    const std::string text = commandLine.CStr();
    const size_t at = text.find("--cheat");
    if (at == std::string::npos || at + 8 >= text.size())
        return TString();
    const std::string rest = text.substr(at + 8);
    return TString(rest.substr(0, rest.find(' ')).c_str());
}

void ApplyCommandLineOptions(const TString& commandLine) {
    const std::string text = commandLine.CStr();
    if (!Contains(text, "options="))
        return;
    std::string remaining = After(text, "options=");
    while (!remaining.empty() && remaining[0] != ' ') {
        const size_t equals = remaining.find('=');
        if (equals == std::string::npos)
            break;
        const std::string key = remaining.substr(0, equals);
        const std::string rest = remaining.substr(equals + 1);
        // "&" is looked for first: a value may hold spaces when another pair follows it.
        size_t end = rest.find('&');
        if (end == std::string::npos)
            end = rest.find(' ');
        std::string value;
        if (end == std::string::npos) {
            value = rest;
            remaining.clear();
        } else {
            value = rest.substr(0, end);
            remaining = rest.substr(end + 1);
        }
        TSettings::Set(key.c_str(), value.c_str());
    }
}

bool ParseWorkingDirectory(const TString& commandLine, TString* folder) {
    const std::string text = commandLine.CStr();
    if (!Contains(text, "-wd="))
        return false;
    std::string rest = After(text, "-wd=");
    if (!rest.empty() && rest[0] == '"') {
        rest.erase(0, 1);
        rest = rest.substr(0, rest.find('"'));
    } else {
        rest = rest.substr(0, rest.find(' '));
    }
    *folder = rest.c_str();
    return true;
}

void SetDataFolders(TPlatformData& record, const TString& gameName) {
    if (!record.hosted || IsPortalHostedMode()) {
        record.userDataFolder = PublisherFolder(false, gameName);
        record.commonDataFolder = PublisherFolder(true, gameName);
        record.desktopFolder = DesktopFolder();
        if (record.commonDataFolder.IsEmpty())
            record.commonDataFolder = record.userDataFolder;
        if (record.desktopFolder.IsEmpty())
            record.desktopFolder = record.userDataFolder;
    }
    record.userDataFolder = WithoutTrailingSlash(record.userDataFolder);
    record.commonDataFolder = WithoutTrailingSlash(record.commonDataFolder);

    TString workingFolder;
    if (ParseWorkingDirectory(GetCommandLineText(), &workingFolder)) {
        TString line;
        line = "Switching current directory to: ";
        line += workingFolder;
        Log(line);
        if (chdir(workingFolder.CStr()) != 0)
            ReportStartupProblem("The working directory could not be entered: " + workingFolder);
    }
    TSettings::Set("userdata", record.userDataFolder);
    TSettings::Set("commondata", record.commonDataFolder);
    TSettings::Set("workingdir", record.assetsFolder);
}

bool IsModuleName(const TString& name) {
    return name != kSkippedModule && name.Find(kModuleMark) >= 0;
}

int FrameworkMain(void* instance, void* previousInstance, const char* commandLine, int showCommand,
                  TInitCallback init, TEventCallback event, TDrawCallback draw,
                  TUpdateCallback update, TShutdownCallback shutdown, bool allowMultiple) {
    // Checked before the single-instance lock: a start that shows nothing must not hold it, or
    // every later start would only hand over to this one. With no desktop at all, before SDL
    // starts: it would settle on its offscreen driver.
    const std::string missing = port::MissingDesktop();
    if (!missing.empty()) {
        ReportStartupProblem(missing.c_str());
        return kNoDesktopExitCode;
    }
    // SDL's video, started once and held to the end of the run: the display-mode queries and
    // the window share this start and so the driver checked here.
    const port::VideoSystem video;
    const std::string unreachable = port::UnreachableDesktop(video);
    if (!unreachable.empty()) {
        ReportStartupProblem(unreachable.c_str());
        return kNoDesktopExitCode;
    }
    // From here to the end of the run, SIGTERM and SIGINT close the program, and end it when its
    // main loop does not.
    const TSystemEnd systemEnd;
    StartMessageRuntime();
    if (!commandLine)
        commandLine = "";
    LoadTestHarness(&commandLine);
    const std::string text = commandLine;

    const bool hostedByWindow = Contains(text, "-wnd=");
    const bool cheat = Contains(text, "--cheat");
    if (hostedByWindow || Contains(text, "--multiple"))
        allowMultiple = true;

    std::unique_ptr<TPlatformData> record =
        CreatePlatformData(instance, previousInstance, commandLine, showCommand, allowMultiple);
    record->drawCallback = draw;
    record->updateCallback = update;
    record->eventCallback = event;
    record->shutdownCallback = shutdown;

    if (hostedByWindow) {
        // The host hands over a connected socket; anything else ends the run before anything
        // more exists.
        const int handle = port::HostChannel::ParseHandle(After(text, "-wnd="));
        record->parentWindow = handle > 0 ? port::HostChannel::Adopt(handle) : nullptr;
        record->hosted = true;
        TSettings::Set("activex", "1");
        if (!record->parentWindow) {
            ReportStartupProblem((HostOption(text) + kNotAHostSocket).c_str());
            std::exit(-1);
        }
    }

    for (const char* bridge : {"-msn", "-zylom", "-aol"})
        if (Contains(text, bridge) && g_services.createPortalBridge)
            g_services.createPortalBridge(bridge);

    const bool axTest = Contains(text, "--axtest");
    if (axTest) {
        record->hosted = true;
        record->hostedTest = true;
    }

    SetDataFolders(*record, record->GetGameName());
    if (!record->hosted || IsPortalHostedMode()) {
        SetLogFolder(record->userDataFolder.CStr());
        LogStartupProblems();
    }

    // The application object holds the record from here on.
    auto platform = std::make_unique<TPlatform>(std::move(record));
    TPlatformData& data = *platform->GetPlatformData();

    if (axTest)
        TSettings::Set("activex", "1");

    // The renderer with the window-and-device layer under it, then the sound manager (which
    // the application object deletes).
    if (!data.deviceHost)
        data.deviceHost = std::make_unique<TDeviceHost>();
    TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
    TRenderer::Instance();
    InstallDeviceServices();
    TSoundManager::SetDataFactory(&TAudioSoundManagerData::Create);
    new TSoundManager();

    TSettings::Set("installkey", GetShortPath(data.programFolder));
    TSettings::Set("startupdir", data.startupFolder);
    if (cheat)
        TSettings::Set("cheatcode", ParseCheatCode(commandLine));
    ApplyCommandLineOptions(commandLine);
    if (IsPortalHostedMode() && g_services.createPortalBridge)
        g_services.createPortalBridge("-msn");

    LoadModules();
    if (g_services.setGameStateValue) {
        g_services.setGameStateValue("cmdline", commandLine);
        g_services.setGameStateValue("commondatadir", data.commonDataFolder);
        g_services.setGameStateValue("userdatadir", data.userDataFolder);
    }

    RegisterDeviceHooks(*data.deviceHost, &data);
    platform->InitSound();
    if (CallInitCallback(commandLine, init)) {
        if (TRenderer* renderer = TRenderer::Get())
            renderer->PushViewport(renderer->GetViewport());
        data.deviceHost->MainLoop();
    } else {
        Log(kInitFailed);
    }

    if (data.shutdownCallback)
        data.shutdownCallback();
    if (TWindowManager* windows = platform->GetWindowManager())
        windows->Shutdown();
    if (g_services.releaseGameState)
        g_services.releaseGameState();

    const int exitCode = data.deviceHost->GetExitCode();
    platform.reset();
    // Whatever the application object left: the renderer outlives no run.
    if (TRenderer::Get())
        TRenderer::DestroyInstance();
    // Last: the message classes' default instances go with the runtime.
    ShutdownMessageRuntime();
    return exitCode;
}

}  // namespace KS50
