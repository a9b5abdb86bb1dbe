// Real Ogg songs in a scratch assets folder, played through the sound manager on SDL's dummy
// driver, with the game's frame clock driven by the test. Shared by the music, ambient and
// companion tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/script/script.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "platform/sound_manager_data.h"
#include "tests/core/script/scratch_assets.h"
#include "tools/vorbis_writer.h"

namespace music_testing {

struct MusicWorld : ::testing::Test {
    MusicWorld() {
        game_log_console_set(
            [this](const KS50::TString& line, int) { lines.emplace_back(line.CStr()); });
        // Names are looked up as they are, whatever folders an earlier board left reserved.
        path_helper::reset();
        KS50::RegisterOggDataSourceBuilder();
        assets.FlushReleaseList();
        KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
        sounds = std::make_unique<KS50::TSoundManager>();
    }
    ~MusicWorld() override {
        sounds.reset();
        KS50::TSoundManager::SetDataFactory(nullptr);
        assets.StopLoader();
        game_log_console_set(nullptr);
        game_frame_time_set(0);
        game_raw_frame_time_set(0);
    }

    // A quiet tone of that many seconds (8 kHz mono keeps long songs quick to make).
    void Song(const std::string& name, double seconds) {
        files.Write(name, vorbis_writer::Encode(vorbis_writer::Tone(seconds, 1, 8000, 220.0, 0.1),
                                                1, 8000, 0.0f));
    }
    // Sets the frame clock (game and raw time alike) and runs `step` once per frame for that
    // many seconds.
    template <typename Step>
    void Run(float seconds, float frame, Step step) {
        for (float done = 0; done < seconds - frame / 2; done += frame) {
            game_frame_time_set(frame);
            game_raw_frame_time_set(frame);
            step();
        }
    }
    bool Logged(const std::string& line) const {
        for (const std::string& seen : lines) {
            if (seen == line) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> lines;
    KS50::test::TScratchAssets files;
    KS50::TAssetManager assets;
    std::unique_ptr<KS50::TSoundManager> sounds;
    KS50::TScript script;
};

}  // namespace music_testing
