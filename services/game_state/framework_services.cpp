/*
 * Connects the start-up framework and the application object to the services layer by filling two
 * structures with function pointers and handing each over in one call.
 */
#include "services/game_state/framework_services.h"

#include "platform/framework_main.h"
#include "platform/platform.h"
#include "services/feedback/dawnsight_handler.h"
#include "services/metrics/post_metrics.h"
#include "services/portal/portal_bridge.h"
#include "services/game_state/game_state.h"
#include "services/modules/dll_game_state.h"

namespace KS50 {

namespace {

// The registry is looked up on each call rather than kept: it may not exist yet or be released
// already, and the write is then dropped.
void SetStartupValue(const char* key, const TString& value) {
    if (TGameState* state = TGameState::Get()) {
        state->SetValue(key, value);
    }
}

}  // namespace

void InstallFrameworkServices() {
    TFrameworkServices services;
    services.createPortalBridge = &CreatePortalBridge;
    services.loadModule = &LoadModulePlugin;
    services.setGameStateValue = &SetStartupValue;
    services.releaseGameState = &ReleaseGameState;
    SetFrameworkServices(services);

    TPlatformHooks hooks;
    hooks.startMetrics = &StartMetricsCollection;
    hooks.postMetricsAtShutdown = &PostMetricsAtShutdown;
    hooks.portalWaitTime = &GetPortalWaitTime;
    TPlatform::SetHooks(hooks);
}

}  // namespace KS50
