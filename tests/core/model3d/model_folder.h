// A scratch folder for model files, with the message runtime the model assets use and an
// asset manager that loads them.
#pragma once

#include <memory>

#include "core/assets/asset_manager.h"
#include "core/model3d/message_runtime.h"
#include "tests/core/image/image_fixture.h"

namespace KS50::testing_model3d {

class TModelFolder : public testing_images::TImageFolder {
protected:
    void SetUp() override {
        TImageFolder::SetUp();
        StartMessageRuntime();
        manager_ = std::make_unique<TAssetManager>();
        manager_->ClearPendingLoads();
    }
    void TearDown() override {
        manager_.reset();
        TImageFolder::TearDown();
    }

    std::unique_ptr<TAssetManager> manager_;
};

}  // namespace KS50::testing_model3d
