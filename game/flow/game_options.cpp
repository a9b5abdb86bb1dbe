#include "game/flow/game_options.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/render/texture.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/text/format.h"
#include "core/text/string_table.h"
#include "core/script/script_number.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "platform/platform.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "options";
constexpr int kPerMille = 1000;

const char kFlashRow[] =
    "<Row>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">%s</Data></Cell>\n"
    "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">%d</Data></Cell>\n</Row>";

// A stored level: per mille, kept inside 0..1000 whatever the database holds.
float stored_level(const char* key, int fallback) {
    const int value = std::clamp(profiles::get_user_int(key, fallback), 0, kPerMille);
    return float(value / double(kPerMille));
}

// Truncated, as a level typed as 0.7999 is 799; but a level read from 950 is the float
// nearest 0.95, a hair below it, and must not come back as 949 (every save would lose one).
int per_mille(float level) {
    constexpr double kFloatSlack = 1e-4;
    return int(level * double(kPerMille) + kFloatSlack);
}

// The Flash scale is cubic: 0.8 gives 51, 0.95 gives 85.
int flash_value(float level) {
    return int(100.0f * level * level * level);
}

// The values, for the current player, in one commit. Refused, they wait for the notice's Try
// again, which stores them for the same player: by then another player may be current, whose
// options they are not.
bool store(const game_options::stored_values& values) {
    return profiles::store_for_user("The options", [values] {
        for (const auto& [key, value] : values) {
            profiles::set_user_int(key, value, false);
        }
    });
}

}  // namespace

game_options& game_options::get() {
    static game_options options;
    return options;
}

void game_options::load(KS50::TScript* script) {
    custom_cursor = profiles::get_user_int("custom_cursor", 1) != 0;
    int full_screen_default = 1;
    if (debug_mode() && script != nullptr) {
        full_screen_default =
            KS50::ScriptInt(script->GetGlobalNumber("def_full_screen"), 0, "def_full_screen");
    }
    full_screen = profiles::get_user_int("fullscreen", full_screen_default) != 0;
    sfx_level = stored_level("sfxlevel", 800);
    voice_level = stored_level("voicelevel", 950);
    music_level = stored_level("musiclevel", 800);
    mute = profiles::get_user_int("mute", 0) != 0;
    preserve_aspect = profiles::get_user_int("preserve_aspect", 0) != 0;
    player_name = profiles::get_user_str("name", "Player");
    compute_effective_levels();
}

void game_options::compute_effective_levels() {
    sfx_effective = mute ? 0.0f : sfx_level;
    voice_effective = mute ? 0.0f : voice_level;
    music_effective = mute ? 0.0f : music_level;
}

game_options::stored_values game_options::stored() const {
    return {{"fullscreen", full_screen ? 1 : 0},
            {"sfxlevel", per_mille(sfx_level)},
            {"voicelevel", per_mille(voice_level)},
            {"musiclevel", per_mille(music_level)},
            {"mute", mute ? 1 : 0},
            {"custom_cursor", custom_cursor ? 1 : 0},
            {"preserve_aspect", preserve_aspect ? 1 : 0}};
}

bool game_options::save() {
    return store(stored());
}

void game_options::apply() {
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        if (platform->IsFullScreen() != full_screen) {
            platform->SetFullScreen(full_screen);
        }
        int width = 0;
        int height = 0;
        bool now_full = false;
        bool letterbox = false;
        int multisample = 0;
        platform->GetDisplayMode(&width, &height, &now_full, &letterbox, &multisample);
        // The same mode again with the kept aspect, as the options window's switch does; a
        // display never set up has no mode to keep.
        if (letterbox != preserve_aspect && width > 0 && height > 0) {
            platform->SetDisplayMode(width, height, now_full, preserve_aspect, multisample);
        }
        full_screen = now_full;
    }
    if (KS50::TSoundManager* sound = KS50::TSoundManager::Get()) {
        sound->SetGroupVolume(kEffectsGroup, sfx_effective);
        sound->SetGroupVolume(kVoiceGroup, voice_effective);
        sound->SetGroupVolume(kMusicGroup, music_effective);
        sound->SetVolume(mute ? 0.0f : 1.0f);
    }
    apply_pointer();
}

void game_options::reload(KS50::TScript* script) {
    load(script);
    apply();
    write_flash_volume();
}

void game_options::apply_pointer() {
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    if (platform == nullptr) {
        return;
    }
    const char* picture = custom_cursor ? kCustomPointer : kSystemPointer;
    std::shared_ptr<KS50::TTexture> texture;
    if (KS50::FileExists(picture)) {
        texture = KS50::TTexture::Get(picture);
    } else {
        // Without its picture the system's own arrow serves.
        game_log(kChannel, "No pointer picture %s", picture);
    }
    platform->SetCursor(texture, 0, 0);
}

TString game_options::flash_volume_text() const {
    const int voice = is_voiceover_active() ? flash_value(voice_effective) : 0;
    const TString music =
        KS50::Printf(kFlashRow, "FLASH_musicvolume", flash_value(music_effective));
    const TString effects = KS50::Printf(kFlashRow, "FLASH_sfxvolume", flash_value(sfx_effective));
    const TString vox = KS50::Printf(kFlashRow, "FLASH_voxvolume", voice);
    return KS50::Printf("%s\n%s\n%s\n", music.CStr(), effects.CStr(), vox.CStr());
}

void game_options::write_flash_volume(KS50::TStringTable* table) {
    const TString text = flash_volume_text();
    // Replaced whole: a kill while it is written must not leave the table a cut file. A run
    // left unsaved writes nothing here, as it writes no other file.
    int error = 0;
    if (!KS50::FileRewrite(kFlashVolumeFile, text, &error)) {
        flash_volume_refused(error);
    }
    if (table == nullptr) {
        if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
            table = platform->GetStringTable();
        }
    }
    // The volumes in effect reach the table from memory: the file holds them only when it
    // could be written.
    if (table != nullptr) {
        table->ParseMemory(text.CStr(), static_cast<size_t>(text.ByteLength()), kFlashVolumeFile);
    }
}

void game_options::flash_volume_refused(int error) {
    const TString reason = KS50::Printf(
        "the volume file: %s", error != 0 ? std::strerror(error) : "it could not be written");
    game_log(kChannel, "%s could not be written: %s", kFlashVolumeFile, reason.CStr());
    // One notice for the file however often it is refused before the player answers: its Try
    // again writes the volumes in effect by then.
    if (!flash_volume_told_.expired()) {
        game_log(kChannel, "Told already: its Try again writes the volumes in effect then");
        return;
    }
    auto told = std::make_shared<int>(0);
    flash_volume_told_ = told;
    refused_file_report(reason, [told] {
        game_options& options = get();
        options.flash_volume_told_.reset();
        options.write_flash_volume();
    });
}

bool game_options::is_voiceover_active() {
    return KS50::TSettings::Get("voiceoveractive", "1") == "1";
}

void game_options::register_script(KS50::TScript& script) {
    lua_State* state = script.GetState();
    KS50::PushMemberClosure(state, this, &game_options::lua_is_voiceover_active);
    KS50::SetGlobalRaw(state, "is_voiceover_active");
    KS50::PushMemberClosure(state, this, &game_options::lua_is_full_screen);
    KS50::SetGlobalRaw(state, "is_full_screen");
}

bool game_options::lua_is_full_screen() {
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    return platform != nullptr && platform->IsFullScreen();
}
