// Connects the device hooks to the renderer, the asset manager and its loader.
#pragma once

namespace KS50 {

class TPlatformData;

// Fills the device hooks' services with the renderer's, the asset manager's and the loader's
// operations, and gives the renderer the loader pause. Called once the renderer exists.
void InstallDeviceServices();

// Tells the renderer where the game's picture lies in the back buffer and how hosted mode
// scales it; called after every display-mode change and viewport-scale setting.
void SyncRendererView(const TPlatformData& record);

}  // namespace KS50
