// The program's entry: loads the settings, writes the game's identity and runs the framework
// with the demo game.
#include <string>

#include "core/settings/settings.h"
#include "game/demo.h"
#include "platform/framework_main.h"
#include "services/game_state/framework_services.h"

namespace {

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
    return demo::RunDemo(commandLine.c_str());
}
