// The program's entry: loads the settings, writes the game's identity and runs the framework
// with a small demo game that opens its window and clears it every frame.
#include <string>

#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "port/gfx/device.h"
#include "services/game_state/framework_services.h"

namespace {

constexpr int kGameWidth = 1024;
constexpr int kGameHeight = 768;
// A dark teal, so that a running game is told apart from a black failed one.
constexpr uint32_t kClearColor = 0xFF103040;

int g_framesLeft = 0;  // with the setting `demoframes`: the run ends after that many frames

bool DemoInit(const char* /*commandLine*/) {
    g_framesLeft = KS50::TSettings::Get("demoframes", "0").ToInt();
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    if (!platform)
        return false;
    platform->SetDisplayMode(kGameWidth, kGameHeight, false, false, 0);
    return KS50::TDeviceHost::Get() && KS50::TDeviceHost::Get()->GetDevice();
}

bool DemoEvent(KS50::TEvent& event) {
    if (event.kind == KS50::kEventClose)
        KS50::TPlatform::Get()->PostQuit(0);
    return true;
}

void DemoDraw() {
    port::gfx::Device* device = KS50::TDeviceHost::Get()->GetDevice();
    if (!device || device->BeginScene() != port::gfx::Result::Ok)
        return;
    device->Clear(0, nullptr, port::gfx::clear::Target, kClearColor, 1.0f, 0);
    device->EndScene();
}

void DemoUpdate(float /*elapsedSeconds*/) {
    if (g_framesLeft > 0 && --g_framesLeft == 0)
        KS50::TPlatform::Get()->PostQuit(0);
}

void DemoShutdown() {}

// The command line without the program name, as the framework reads it.
std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    KS50::TSettings::SetPathStep(&KS50::SetPathSettings);
    KS50::InstallFrameworkServices();
    KS50::LoadSettingsFile();
    KS50::TSettings::Set("publisher1", KS50::TSettings::Get("publisher", "Kelpstone"));
    KS50::TSettings::Set("gamename1", KS50::TSettings::Get("gamename", "Quennary"));
    KS50::TSettings::Set("softwaretextureculling", "1");
    const std::string commandLine = JoinArguments(argc, argv);
    return KS50::FrameworkMain(nullptr, nullptr, commandLine.c_str(), 1, &DemoInit, &DemoEvent,
                               &DemoDraw, &DemoUpdate, &DemoShutdown, false);
}
