/*
 * Checks that the installed hooks make a starting platform collect metrics: with dawnsight set, it
 * registers one handler and makes a computer id, and without the hooks the same setting does
 * nothing.
 */
#include "services/game_state/framework_services.h"

#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "platform/framework_main.h"
#include "services/feedback/dawnsight_handler.h"
#include "services/game_state/game_state.h"
#include "tests/services/support/running_platform.h"

namespace KS50 {
namespace {

TEST(FrameworkServices, TheApplicationObjectStartsMetricsThroughTheInstalledHooks) {
    InstallFrameworkServices();
    TSettings::Set("dawnsight", "1");
    {
        test::TRunningPlatform running;
        EXPECT_EQ(TSettings::Get("computerid", "").ByteLength(), 16);
        ASSERT_EQ(GetGameStateHandlerCount(), 1);
        EXPECT_NE(dynamic_cast<TDawnsightHandler*>(GetGameStateHandler(0)), nullptr);
    }
    // Hooks and services are global: the second half needs them gone, and so do later tests.
    TPlatform::SetHooks(TPlatformHooks());
    SetFrameworkServices(TFrameworkServices());

    // Without the hooks nothing of it happens.
    TSettings::Set("dawnsight", "1");
    test::TRunningPlatform running;
    EXPECT_EQ(TSettings::Get("computerid", ""), "");
    EXPECT_EQ(GetGameStateHandlerCount(), 0);
}

}  // namespace
}  // namespace KS50
