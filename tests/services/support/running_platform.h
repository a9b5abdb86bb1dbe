// An application object for services tests, over a record made for the test, with the file
// system rooted in a scratch folder (under `parent` when given: code loads only from below
// the program's folder). Everything is torn down with it, the game-state registry first, as
// the main entry does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "services/game_state/game_state.h"
#include "tests/core/script/scratch_assets.h"

namespace KS50 {
namespace test {

class TRunningPlatform {
public:
    TRunningPlatform() {
        platform_ = std::make_unique<TPlatform>(
            CreatePlatformData(nullptr, nullptr, "game", 0, /*allowMultiple=*/true));
    }
    ~TRunningPlatform() {
        ReleaseGameState();
        platform_.reset();
        TSettings::Clear();
    }

    TPlatform& Platform() { return *platform_; }

private:
    TScratchAssets assets_;
    std::unique_ptr<TPlatform> platform_;
};

}  // namespace test
}  // namespace KS50
