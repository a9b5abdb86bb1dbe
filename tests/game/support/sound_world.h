// Real sounds on SDL's dummy driver, so that a test sees each played sound as a voice of the
// sound manager. Only the sound thread drops a voice that has played to its end, and this
// manager's thread never starts: the voices counted are the plays started, however long the
// machine stalls before the count. Declare it after the folder the sound files go to and before
// anything that holds sounds: it goes after them.
#pragma once

#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "platform/sound_manager_data.h"
#include "tools/vorbis_writer.h"

namespace game_test {

struct sound_world {
    sound_world() {
        KS50::RegisterOggDataSourceBuilder();
        KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
        sounds =
            std::make_unique<KS50::TSoundManager>(KS50::TAudioSoundManagerData::Create(), false);
    }
    ~sound_world() {
        sounds.reset();
        KS50::TSoundManager::SetDataFactory(nullptr);
        if (loader != nullptr) {
            loader->StopLoader();
        }
    }
    // A short tone as the bytes of an Ogg Vorbis file.
    static std::string tone() {
        return vorbis_writer::Encode(vorbis_writer::Tone(0.2, 1, 8000, 440.0, 0.1), 1, 8000, 0.0f);
    }
    size_t voices() { return sounds->GetInstanceCount(); }

    // The asset loader whose thread loads the sounds, when the test has one.
    KS50::TAssetManager* loader = nullptr;
    std::unique_ptr<KS50::TSoundManager> sounds;
};

}  // namespace game_test
