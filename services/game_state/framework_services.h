// What the main entry's start-up needs of the services layer, which the platform layer cannot
// see: the program's entry calls this before FrameworkMain.
#pragma once

namespace KS50 {

// Installs the portal bridges, the module loader, the game-state writes of start-up and the
// registry's release, and the application object's metrics steps and portal wait time.
void InstallFrameworkServices();

}  // namespace KS50
