// The player's options: full screen, three volume levels, mute, the game's own pointer,
// keeping the aspect ratio, and the player name. One record for the process, stored per
// player through the profiles (levels per mille), applied to the display, the sound groups
// and the pointer, and written to "user:flashvolume.xml", through which hosted Flash content
// reads the volumes.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"

namespace KS50 {
class TScript;
class TStringTable;
}  // namespace KS50

class game_options : public KS50::TLuaBindable {
public:
    static constexpr const char* kFlashVolumeFile = "user:flashvolume.xml";
    static constexpr const char* kCustomPointer = "misc/pointers/normal.png";
    static constexpr const char* kSystemPointer = "misc/pointers/windows.png";
    // Sound groups of the sound manager.
    static constexpr int kEffectsGroup = 0;
    static constexpr int kMusicGroup = 1;
    static constexpr int kVoiceGroup = 2;

    static game_options& get();

    // Reads every option of the current player (defaults for what is missing; levels outside
    // 0..1000 per mille are taken to the nearest end) and works out the effective levels. In
    // debug mode full screen defaults to the script's `def_full_screen`. The player name is
    // read for show only.
    void load(KS50::TScript* script = nullptr);
    // Writes every option of the current player in one commit; false when the disk refused
    // it (nothing of it is kept, and the refusal waits to be told to the player). The
    // player's name is the profiles' to write: the record may have been read while another
    // player was current.
    bool save();
    // The options as a player's record keeps them, key by key (levels per mille).
    using stored_values = std::vector<std::pair<const char*, int>>;
    stored_values stored() const;
    // Display mode (full screen and the kept aspect), group and master volumes, pointer. The
    // full-screen option then tells the display's real state: a switch the display refused
    // does not leave the options saying otherwise.
    void apply();
    // The current player's options become the record's: loaded, applied and written to the
    // Flash file. What follows a change of the current player.
    void reload(KS50::TScript* script = nullptr);
    void apply_pointer();
    // Writes the Flash file and has the string table (the platform's when none is given) read
    // it, so that the labels FLASH_musicvolume, FLASH_sfxvolume and FLASH_voxvolume carry the
    // volumes. A rewrite the disk refused is logged and waits to be told as a refused save is
    // (once, while the player has not answered it); its Try again writes the file again with
    // the volumes then in effect.
    void write_flash_volume(KS50::TStringTable* table = nullptr);
    // The three rows of the Flash file.
    KS50::TString flash_volume_text() const;
    // The setting `voiceoveractive` (default "1") is "1".
    static bool is_voiceover_active();
    // The script's `is_voiceover_active` and `is_full_screen`.
    void register_script(KS50::TScript& script);

    // 0 while muted, else the level.
    void compute_effective_levels();

    bool custom_cursor = true;
    bool full_screen = true;
    float sfx_level = 0.8f;
    float voice_level = 0.95f;
    float music_level = 0.8f;
    float sfx_effective = 0.8f;
    float voice_effective = 0.95f;
    float music_effective = 0.8f;
    bool mute = false;
    bool preserve_aspect = false;
    KS50::TString player_name = "Player";

private:
    // The rewrite refused with that errno value (0: none given).
    void flash_volume_refused(int error);
    bool lua_is_voiceover_active() { return is_voiceover_active(); }
    bool lua_is_full_screen();

    // Alive while the refused rewrite's Try again waits (in the queue or on show).
    std::weak_ptr<int> flash_volume_told_;
};
