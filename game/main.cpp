// The program's entry: makes the game's static objects, loads the settings, writes the game's
// identity into them and runs the framework with the game's callbacks.
#include <string>

#include "core/settings/settings.h"
#include "game/windows/game_entry.h"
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
    game_statics_init();
    KS50::TSettings::SetPathStep(&KS50::SetPathSettings);
    KS50::InstallFrameworkServices();
    KS50::LoadSettingsFile();
    set_framework_context();
    const std::string commandLine = JoinArguments(argc, argv);
    return game_main(commandLine.c_str());
}
