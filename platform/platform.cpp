/*
 * Builds and tears down the application object and, in between, answers the framework's requests
 * for time, random numbers, cursor, clipboard, display mode and tasks, mostly by forwarding to the
 * platform record or the port layer. The constructor publishes the object in a file-level pointer
 * before it registers plain functions as callbacks, since those find the object through that
 * pointer. It then takes and attaches the record, seeds the random generator and starts the file
 * system. The destructor undoes this in a fixed order: windows, tasks, loader, renderer and sound
 * first, then the callbacks, and the record last. The functions at the end also serve callers
 * without an object, such as the rule that disables metrics posting.
 */
#include "platform/platform.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/model3d/silhouette.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "core/settings/xml_document.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_manager.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/text/format.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/string_table.h"
#include "core/time/app_time.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "platform/device_host.h"
#include "platform/display_modes.h"
#include "platform/platform_data.h"
#include "port/shell/guid.h"
#include "port/shell/open_url.h"
#include "port/time/clock.h"
#include "port/gfx/device.h"
#include "port/window/clipboard.h"
#include "port/window/window.h"

namespace KS50 {

namespace {

TPlatform* instance = nullptr;
// Counts up before use and is not reset by the destructor, so the first object gets 1 and a later
// one in the same process gets a different number.
unsigned runCounter = 0;
// Has to be filled before the constructor runs, or the metrics start is skipped. The destructor
// and GetTime read it again at the time of their own calls.
TPlatformHooks hooks;

constexpr const char* kMemoryMax = "536870912";   // 512 MiB
constexpr const char* kVirtualVram = "54525952";  // 52 MiB
constexpr const char* kUrlOption = "-url=";
constexpr const char* kHostOption = "-host=";
constexpr int kMaxHostProgramLength = 259;
constexpr int kPollIntervalMilliseconds = 50;
constexpr const char* kSystemCursorName = "__systemcursor__.png";
constexpr const char* kPostSettingsName = "user:postsettings.xml";
// strftime's buffer starts here and doubles until the text fits; the cap stops a format that
// formats to nothing from doubling for ever.
constexpr size_t kTimeBufferStart = 50;
// The sizes tried are 50, 100, 200 and so on up to 51200; the next doubling, 102400, is above the
// cap and ends the loop.
constexpr size_t kTimeBufferCap = 1 << 16;

// The built-in pointer: a 32 x 32 arrow with a 2-bit palette (transparent, black, white).
const unsigned char kSystemCursorPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x03, 0x00, 0x00, 0x00, 0x0e, 0x14, 0x92,
    0x67, 0x00, 0x00, 0x00, 0x09, 0x50, 0x4c, 0x54, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff,
    0xff, 0xff, 0x83, 0xdd, 0xcf, 0xd2, 0x00, 0x00, 0x00, 0x03, 0x74, 0x52, 0x4e, 0x53, 0x00, 0xff,
    0xff, 0x44, 0x50, 0xd6, 0x21, 0x00, 0x00, 0x00, 0x4f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63,
    0x70, 0x60, 0x80, 0x82, 0x00, 0x18, 0x23, 0x05, 0xc6, 0xc8, 0x84, 0x31, 0xb2, 0x60, 0x8a, 0xb2,
    0x26, 0xc0, 0x18, 0x4b, 0x60, 0x8c, 0x95, 0x30, 0xc6, 0x2a, 0x07, 0x18, 0x63, 0x02, 0x8c, 0xb1,
    0x04, 0xc6, 0x58, 0x09, 0x53, 0x1c, 0x0a, 0x51, 0x94, 0x95, 0x01, 0x55, 0x9c, 0x99, 0x09, 0x65,
    0xa4, 0x4a, 0x41, 0x19, 0x21, 0x30, 0x46, 0x00, 0x1b, 0xd4, 0x1c, 0x07, 0x18, 0x83, 0x81, 0x71,
    0x09, 0x3a, 0x03, 0xe1, 0x6a, 0x1a, 0x01, 0x00, 0xcf, 0x92, 0x14, 0x1f, 0x47, 0x3a, 0xbc, 0x3d,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// The text after `option` in the command line, up to the first space; false when the option
// is not there.
bool CommandLineValue(const TString& commandLine, const char* option, std::string* value) {
    const std::string text = commandLine.CStr();
    const size_t at = text.find(option);
    if (at == std::string::npos) {
        return false;
    }
    // With "-url=abc -x" the rest is "abc -x" and the value "abc". When no blank follows, the
    // whole rest is taken; an option with nothing behind it gives an empty value and still counts
    // as found.
    const std::string rest = text.substr(at + std::strlen(option));
    *value = rest.substr(0, rest.find_first_of(" \t"));
    return true;
}

// The plain function behind the application clock. It reads 0 while no application object exists,
// but with one it needs the record in place, because GetTime reads the record without a test.
int PlatformTime() {
    return instance != nullptr ? static_cast<int>(instance->GetTime()) : 0;
}

void DisplayModeEntry(int width, int height, bool fullScreen, bool letterbox, int multisample) {
    if (instance != nullptr) {
        instance->SetDisplayMode(width, height, fullScreen, letterbox, multisample);
    }
}

void SoundPause(bool pause) {
    if (TSoundManager* sound = TSoundManager::Get()) {
        sound->SetSystemPause(pause);
    }
}

// Copying the bytes avoids reading an integer through a pointer that may not be aligned for it.
// The word comes out in the machine's own byte order, which is good enough for a random seed.
uint32_t WordAt(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

port::Window* GameWindow() {
    TDeviceHost* host = TDeviceHost::Get();
    return host != nullptr ? host->GetWindow() : nullptr;
}

// Builds a number whose order is the order of the dates: 9 March 2024 gives 2024 * 10000 + 3 * 100
// + 9 = 20240309. The C library counts years from 1900 and months from 0, hence the two additions.
// A time that cannot be read gives 0, which lies before every real date.
int TodayAsNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The flag tells a missing attribute from one that reads 0, since the return value is 0 in both
// cases. A document lacking the root, the child or the attribute leaves it false.
int UntilValue(const TiXmlDocument& document, bool* found) {
    *found = false;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        return 0;
    }
    const TiXmlNode* node = root->FirstChild("disablepostmetrics");
    // The search by name can also match a node that is not an element, for instance a text with
    // the same content; the conversion then gives null and the entry counts as absent.
    const TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
    if (element == nullptr) {
        return 0;
    }
    const char* until = element->Attribute("until");
    if (until == nullptr) {
        return 0;
    }
    *found = true;
    return TString(until).ToInt();
}

// With until 20250101, posting is disabled on 20241231 and enabled again on 20250101 itself. -1
// disables it whatever the date, and 0 never does.
bool DisabledByUntil(int until, int today) {
    if (until < 0) {
        return true;
    }
    return until > 0 && today < until;
}

}  // namespace

TPlatform* TPlatform::Get() {
    return instance;
}

void TPlatform::SetHooks(const TPlatformHooks& newHooks) {
    hooks = newHooks;
}

TPlatform::TPlatform(std::unique_ptr<TPlatformData> record) : runNumber_(++runCounter) {
    UpdateCheatMode();
    // JPEG-2000 images are read through OpenJPEG, which needs no format registration.
    instance = this;
    // The services installed before are kept so that the destructor can put them back.
    previousServices_ = Install(this);
    // From here until the record is moved in below, nothing may ask for the application time: the
    // callback already finds this object, but its record is still empty.
    SetAppTimeSource(&PlatformTime);

    TSettings::Set("memorymax", kMemoryMax);
    TSettings::Set("virtualvram", kVirtualVram);
    const TString& commandLine = GetCommandLineText();
    std::string downloadUrl;
    if (CommandLineValue(commandLine, kUrlOption, &downloadUrl)) {
        TSettings::Set("downloadurl", downloadUrl.c_str());
    }
    if (commandLine.Find("--stringtest") >= 0) {
        TSettings::Set("stringtest", "1");
    }

    // The record must not be null; it is used from the next line on. Attaching it also installs
    // the listener for setting changes, so settings written further down reach the record.
    record_ = std::move(record);
    record_->Attach();
    TPlatformData::SetDisplayModeEntry(&DisplayModeEntry);
    TPlatformData::SetSoundPauseHandler(&SoundPause);

    // Three GUIDs of 16 bytes make 48 bytes, which are the 12 words of the seed. GUID i fills
    // words i * 4 to i * 4 + 3, so the last one ends at index 11.
    uint32_t seed[12];
    for (int i = 0; i < 3; ++i) {
        uint8_t guid[16];
        port::shell::NewGuid(guid);
        for (int word = 0; word < 4; ++word) {
            seed[i * 4 + word] = WordAt(guid + word * 4);
        }
    }
    record_->random.SeedArray(seed, 12);

    if (TWindowManager* windows = GetWindowManager()) {
        windows->SetScript(std::make_unique<TWindowScript>());
    }

    // The folders and the start-up hook are set before InitFileSystem because its start-up runs
    // the hook; installed later, the built-in pointer picture would miss it.
    SetFileSystemFolders(record_->userDataFolder, record_->commonDataFolder,
                         record_->desktopFolder);
    if (settings_flag("dawnsight")) {
        SetPreReleaseFeedback(true);
    }
    if (hooks.startMetrics) {
        hooks.startMetrics();
    }
    SetFileSystemStartupHook(&RegisterSystemCursorImage);
    InitFileSystem();

    if (record_->stringTable && record_->stringTable->LoadStartupFiles()) {
        if (TWindowManager* windows = GetWindowManager()) {
            windows->SetScriptFlag(true);
        }
    }

    // The record's constructor fills in a default when no internal name is set, so this setting
    // receives the name really in use.
    TSettings::Set("buildtag", record_->internalName);
    Log(Format("%s, version %s.", record_->GetGameName(), record_->GetVersionText()));
    TSettings::Set("gamename", record_->GetGameName());
    TSettings::Set("version", record_->GetVersionText());

    RegisterOggDataSourceBuilder();
    RegisterSoundAssetMakers();
    if (TAssetManager* assets = GetAssetManager()) {
        assets->ClearPendingLoads();
    }
    if (settings_flag("noflipcenter")) {
        EnableNoFlipCenter();
    }
}

TPlatform::~TPlatform() {
    // The silhouettes' shared buffers only ever grow while the game runs: freed before all else.
    TSilhouette::FreeSharedBuffers();
    // Then the window manager: its windows may still refer to tasks, textures and
    // sounds that the steps below release.
    record_->windowManager.reset();
    // The list is emptied while the loader, renderer and sound manager still exist, so a task's
    // destructor can still reach them.
    record_->taskList.Clear();
    TLhMiniVecDraw::DestroyInstance();
    // The loader and sound threads stop before the objects they use go.
    if (TAssetManager* assets = GetAssetManager()) {
        assets->StopLoader();
    }
    TRenderer::DestroyInstance();
    // The sound manager is owned here in effect: this is where it is deleted. Deleting null does
    // nothing, so a run without one needs no test.
    delete TSoundManager::Get();

    // The callbacks are withdrawn before the pointer is cleared and the record freed. A clock call
    // arriving after the record had gone would otherwise read through an empty pointer.
    TPlatformData::SetDisplayModeEntry(nullptr);
    TPlatformData::SetSoundPauseHandler(nullptr);
    SetAppTimeSource(nullptr);
    Install(previousServices_);
    instance = nullptr;

    // Freed while the record itself is still alive; from then on the getters for these two return
    // null instead of a dangling pointer.
    record_->stringTable.reset();
    record_->assetManager.reset();
    record_.reset();

    // The hook runs with the object's pointer already null and the record gone, so it must not
    // rely on either. Settings and the file index are cleared only afterwards, which leaves them
    // usable for the post-settings check.
    if (hooks.postMetricsAtShutdown) {
        hooks.postMetricsAtShutdown();
    }
    TSettings::Clear();
    ClearFileIndex();
}

// All terms are unsigned 32-bit, so the result stays right when the system clock wraps: a start at
// 4294967000 and a clock reading of 500 give 796. A negative adjustment works too, because the
// cast turns its addition into a subtraction modulo 2^32.
uint32_t TPlatform::GetTime() const {
    const uint32_t portalWait = hooks.portalWaitTime ? uint32_t(hooks.portalWaitTime()) : 0u;
    return port::SystemMilliseconds() + static_cast<uint32_t>(record_->timeAdjustment) -
           record_->startTime - portalWait;
}

void TPlatform::Sleep(int milliseconds) {
    port::SleepMilliseconds(milliseconds);
}

void TPlatform::SleepPollInterval() {
    port::SleepMilliseconds(kPollIntervalMilliseconds);
}

void TPlatform::OpenUrl(const TString& url) {
    // A hosted run hands the address to the host's own opener when the command line names
    // one; either way only http and https addresses are opened, and without a shell.
    std::string opener;
    if (record_->hosted && CommandLineValue(GetCommandLineText(), kHostOption, &opener)) {
        // The smaller of the two lengths is used, so this can only shorten the name and never pads
        // it with zero bytes.
        opener.resize(std::min<size_t>(opener.size(), kMaxHostProgramLength));
    }
    port::OpenUrl(url.CStr(), opener);
}

void TPlatform::PostQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

// The result is true even when there is no sound manager, so it does not tell whether sound is
// available.
bool TPlatform::InitSound() {
    if (TSoundManager* sound = TSoundManager::Get()) {
        sound->Init();
    }
    return true;
}

// This getter and the three below test the record because it is empty at the start of the
// constructor and at the end of the destructor; callers have to expect null.
TWindowManager* TPlatform::GetWindowManager() const {
    return record_ ? record_->windowManager.get() : nullptr;
}

TAssetManager* TPlatform::GetAssetManager() const {
    return record_ ? record_->assetManager.get() : nullptr;
}

TStringTable* TPlatform::GetStringTable() const {
    return record_ ? record_->stringTable.get() : nullptr;
}

TTaskList* TPlatform::GetTaskList() {
    return record_ ? &record_->taskList : nullptr;
}

// Ownership passes to the record's list. An empty pointer is refused with false, so the list never
// receives a null task from here.
bool TPlatform::AddTask(std::unique_ptr<TTask> task) {
    if (!task) {
        return false;
    }
    record_->taskList.Add(std::move(task));
    return true;
}

std::unique_ptr<TTask> TPlatform::RemoveTask(TTask* task) {
    return record_->taskList.Remove(task);
}

void TPlatform::ShowCursor(bool visible) {
    record_->ShowCursor(visible);
}

// The texture is loaded before it is passed on because the record may hand it to the renderer as a
// hardware cursor within the same call. An empty texture goes through and selects the system's
// arrow.
void TPlatform::SetCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {
    if (texture) {
        texture->EnsureLoaded();
    }
    record_->SetCursor(texture, hotX, hotY);
}

void TPlatform::ReportOutOfVideoMemory() {
    // No reaction beyond the log line that follows; the count is there for diagnostics.
    ++outOfVideoMemoryReports_;
}

bool TPlatform::SetClipboardText(const TString& text) {
    // Built from pointer and byte length, so a zero byte inside the text does not cut it short.
    return port::SetClipboardText(std::string(text.CStr(), size_t(text.ByteLength())));
}

TString TPlatform::GetClipboardText() {
    const std::string text = port::GetClipboardText();
    return TString(text.data(), static_cast<int>(text.size()));
}

bool TPlatform::IsForeground() const {
    // With "-pq=" the game window or one of its ancestors may hold the foreground. A page
    // hosts the game here from another process, through a channel, so the game window has no
    // ancestor windows of its own: with or without "-pq=" the rule comes down to the game
    // window holding the focus.
    port::Window* window = GameWindow();
    return window != nullptr && window->HasInputFocus();
}

void TPlatform::MarkScriptFrame(const TString& name) {
    if (TDeviceHost* host = TDeviceHost::Get()) {
        host->MarkScriptFrame(name.CStr());
    }
}

bool TPlatform::IsDeviceReady() {
    TDeviceHost* host = TDeviceHost::Get();
    return host != nullptr && host->GetDevice() != nullptr && !host->IsDeviceLost();
}

// The order counts: the loader is flagged before the device can change, the root screen gets its
// new size, the record performs the change, and only then are the renderer's size and clip
// rectangle updated.
void TPlatform::SetDisplayMode(int width, int height, bool fullScreen, bool letterbox,
                               int multisample) {
    TRenderer* renderer = TRenderer::Instance();
    // An asset whose load overlaps the change is loaded again afterwards.
    if (TLoader* loader = TLoader::Get()) {
        loader->SetDeviceReset(true);
    }
    if (TWindowManager* windows = GetWindowManager()) {
        // The root screen is made by the first mode change; later changes only resize it.
        if (windows->GetRootWindow() == nullptr) {
            windows->SetRootWindow(new TScreen);
        }
        windows->GetRootWindow()->SetSize(width, height);
    }
    record_->SetDisplayMode(width, height, fullScreen, letterbox, multisample);
    if (renderer != nullptr) {
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", Format("%d", width));
        renderer->SetOption("height", Format("%d", height));
        // One rectangle is removed and one added, so the clip stack keeps its depth however often
        // the mode changes, and its top covers the new picture.
        renderer->PopClipRect();
        renderer->PushClipRect(TRect(0, 0, width, height));
    }
    // Text is calibrated for the device the change left behind; a drawer made now asks for
    // that calibration as it is created.
    TLhMiniVecDraw::Instance();
}

bool TPlatform::SetFullScreen(bool fullScreen) {
    return record_->SetFullScreen(fullScreen);
}

bool TPlatform::IsFullScreen() const {
    return record_->IsFullScreen();
}

void TPlatform::GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox,
                               int* multisample) const {
    record_->GetDisplayMode(width, height, fullScreen, letterbox, multisample);
}

void TPlatform::GetDisplayModes(TDisplayModeList* list) const {
    record_->GetDisplayModes(list);
}

bool TPlatform::IsWindowedAllowed() const {
    return record_->CanRunWindowed();
}

void TPlatform::SetDialogBoxMode(bool on) {
    record_->SetDialogBoxMode(on);
}

std::unique_ptr<TTextureData> TPlatform::CreateTextureData() {
    // The namespace is spelled out because the bare name would find this method itself and call it
    // without end.
    return KS50::CreateTextureData();
}

void TPlatform::MakeGuid(uint8_t guid[16]) {
    port::shell::NewGuid(guid);
}

uint32_t TPlatform::RandomUInt() {
    return record_->random.Next();
}

// Both ends can be drawn: for 1 to 6 the span is 6, so a draw of 0.5 gives step 3 and result 4.
// The upper end holds only while the draw stays below 1; a draw of exactly 1 would give 7. With a
// equal to b the span is 1, the step 0 and the result a.
int TPlatform::RandomRange(int a, int b) {
    // All in double: the span of a wide range does not fit an int, while the sum always lies
    // between a and b and converts back exactly.
    const double step = std::trunc(record_->random.RandomDouble() *
                                   (static_cast<double>(b) - static_cast<double>(a) + 1.0));
    return static_cast<int>(static_cast<double>(a) + step);
}

float TPlatform::RandomFloat() {
    return TRandom::UnitFloat(record_->random.Next());
}

TString TPlatform::FormatLocalTime(const TString& format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // An empty format is turned away here because its text would have length 0 at every buffer
    // size and run through the whole loop for nothing.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr ||
        format.IsEmpty()) {
        return TString();
    }
    for (size_t size = kTimeBufferStart; size <= kTimeBufferCap; size *= 2) {
        std::vector<char> buffer(size);
        const size_t length = std::strftime(buffer.data(), size, format.CStr(), &local);
        // A length of 0 means either that the buffer was too small or that the text is empty. The
        // two cannot be told apart, so both lead to a retry with twice the size.
        if (length > 0) {
            return TString(buffer.data(), static_cast<int>(length));
        }
    }
    return TString();
}

void RegisterSystemCursorImage() {
    // A file of that name takes precedence over the built-in picture. The array has static
    // lifetime, so the registered bytes stay valid for the rest of the process.
    if (!FileExists(kSystemCursorName)) {
        RegisterMemoryFile(kSystemCursorName, kSystemCursorPng, sizeof(kSystemCursorPng));
    }
}

// Text that does not parse counts as no entry, so posting stays enabled.
bool IsPostMetricsDisabledBy(const TString& xml, int today) {
    TiXmlDocument document;
    if (!ParseString(document, xml)) {
        return false;
    }
    bool found = false;
    const int until = UntilValue(document, &found);
    return found && DisabledByUntil(until, today);
}

bool IsPostMetricsDisabled() {
    if (!FileExists(kPostSettingsName)) {
        return false;
    }
    TiXmlDocument document;
    if (!LoadXmlDocument(document, kPostSettingsName)) {
        return false;
    }
    bool found = false;
    const int until = UntilValue(document, &found);
    return found && DisabledByUntil(until, TodayAsNumber());
}

// Starts from the current roots and replaces three of them, so whatever else that structure holds
// is written back unchanged.
void SetFileSystemFolders(const TString& user, const TString& common, const TString& desktop) {
    TFileSystemRoots roots = GetFileSystemRoots();
    roots.user = user;
    roots.common = common;
    roots.desktop = desktop;
    SetFileSystemRoots(roots);
}

}  // namespace KS50
