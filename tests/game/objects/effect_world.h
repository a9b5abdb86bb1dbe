// Effect and puzzle objects on the recording device, with real Ogg sounds played through the
// sound manager on SDL's dummy driver, the game's frame clock driven by the test and the game's
// generator seeded.
#pragma once

#include <memory>
#include <string>

#include "core/math/random.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "game/model/frame_time.h"
#include "game/model/random_helpers.h"
#include "platform/sound_manager_data.h"
#include "tests/game/model/recorded_frame.h"
#include "tools/vorbis_writer.h"

namespace game_test {

class effect_world : public recorded_frame {
protected:
    void SetUp() override {
        recorded_frame::SetUp();
        KS50::RegisterOggDataSourceBuilder();
        KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
        sounds_ = std::make_unique<KS50::TSoundManager>();
        game_random().Seed(kSeed);
        game_frame_time_set(0);
    }
    void TearDown() override {
        game_frame_time_set(0);
        sounds_.reset();
        KS50::TSoundManager::SetDataFactory(nullptr);
        recorded_frame::TearDown();
    }

    // A quiet tone of that many seconds in the "user:" folder.
    void Sound(const std::string& name, double seconds) {
        WriteUserFile(name, vorbis_writer::Encode(vorbis_writer::Tone(seconds, 1, 8000, 220.0, 0.1),
                                                  1, 8000, 0.0f));
    }

    static constexpr uint32_t kSeed = 20261213;
    std::unique_ptr<KS50::TSoundManager> sounds_;
};

}  // namespace game_test
