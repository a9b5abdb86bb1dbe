#include "game/model/sound_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "game/model/entity.h"
#include "game/model/game_log.h"
#include "game/model/object_sound.h"
#include "game/model/script_commands.h"
#include "platform/sound_manager_data.h"
#include "tests/core/sound/sound_files.h"
#include "tests/services/support/recording_handler.h"
#include "tests/services/support/running_platform.h"

namespace {

using KS50::TString;

// The board's neighbours, kept as plain lists and recording what the commands ask.
class fake_board : public sound_command_board, public music_context_link {
public:
    entity* object_find(const TString& name) override { return find(objects, name); }
    entity* scene_object_find(const TString& name) override { return find(scene_objects, name); }
    bool pick_item(entity* object, float x, float y) override {
        picks.push_back({object, x, y});
        inventory.push_back(object);
        return true;
    }
    entity* inventory_item_at(int index) override {
        return index >= 0 && index < int(inventory.size()) ? inventory[size_t(index)] : nullptr;
    }
    int inventory_count() override { return int(inventory.size()); }
    void inventory_clear() override { inventory.clear(); }
    void inventory_remove(entity* object) override {
        calls.push_back("remove " + std::string(object->name.CStr()));
        inventory.erase(std::remove(inventory.begin(), inventory.end(), object), inventory.end());
    }
    entity* dragged_get() override { return dragged; }
    void drag_cancel() override {
        calls.push_back("drag_cancel");
        dragged = nullptr;
    }
    void unsaved_item_add(const TString& name) override { unsaved.emplace_back(name.CStr()); }
    void draggable_add(entity* object) override { draggables.push_back(object); }
    void scene_sound_add(object_sound* sound) override { scene_sounds.push_back(sound); }
    TString current_scene_name() const override { return scene; }
    TString scene_display_name(const TString& name) override {
        return name == "cave" ? TString("The Cave") : name;
    }
    void music_map_load(KS50::TLuaTable& table) override {
        music_maps.emplace_back(table.GetString("def", "").CStr());
    }
    music_context_link* music_current() override { return has_context ? this : nullptr; }
    music_song* music_cue_at(int index) override {
        return index >= 0 && index < 3 ? cue(index) : nullptr;
    }
    void fader_set_time(float seconds) override {
        fader.push_back("time " + std::to_string(seconds));
    }
    void fader_set_max_alpha(float alpha) override {
        fader.push_back("alpha " + std::to_string(alpha));
    }
    void fader_show(float x, float y) override {
        fader.push_back("show " + std::to_string(x) + " " + std::to_string(y));
    }
    void fader_hide() override { fader.push_back("hide"); }

    int song_count() const override { return 2; }
    music_song* song_at(int index) const override {
        return index >= 0 && index < 2 ? song(index) : nullptr;
    }
    void play_interrupt(music_song* song, bool flag) override { switches.push_back({song, flag}); }

    struct pick {
        entity* object;
        float x, y;
    };
    struct song_switch {
        music_song* song;
        bool flag;
    };

    std::vector<entity*> objects;
    std::vector<entity*> scene_objects;
    std::vector<entity*> inventory;
    std::vector<pick> picks;
    std::vector<std::string> calls;
    std::vector<std::string> unsaved;
    std::vector<entity*> draggables;
    std::vector<object_sound*> scene_sounds;
    std::vector<std::string> music_maps;
    std::vector<std::string> fader;
    std::vector<song_switch> switches;
    entity* dragged = nullptr;
    TString scene = "cave";
    bool has_context = true;
    // Songs are opaque to the commands: marks stand for them.
    music_song* song(int index) const {
        return reinterpret_cast<music_song*>(const_cast<char*>(&marks[index]));
    }
    music_song* cue(int index) const { return song(2 + index); }
    char marks[5] = {};

private:
    static entity* find(const std::vector<entity*>& list, const TString& name) {
        for (entity* e : list) {
            if (e->name == name) {
                return e;
            }
        }
        return nullptr;
    }
};

// A command host registered on a script, with its sound commands on the fake board; log
// lines are collected.
struct SoundCommandsTest : ::testing::Test {
    SoundCommandsTest() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        script.DoLuaString("g_music = {cue = {idx = 2}}");
        host.register_script_commands(script, nullptr);
    }
    ~SoundCommandsTest() override { game_log_console_set(nullptr); }

    double Number(const std::string& expression) {
        script.DoLuaString(("r = " + expression).c_str());
        return script.GetGlobalNumber("r");
    }
    TString Text(const std::string& expression) {
        script.DoLuaString(("r = " + expression).c_str());
        return script.GetGlobalString("r");
    }
    bool Flag(const std::string& expression) {
        script.DoLuaString(("r = " + expression + " and 1 or 0").c_str());
        return script.GetGlobalNumber("r") == 1;
    }
    entity* Add(std::vector<entity*>& list, const char* name) {
        auto made = std::make_unique<ent_2d>();
        made->name = name;
        list.push_back(made.get());
        owned.push_back(std::move(made));
        return list.back();
    }

    KS50::TScript script;
    script_commands host;
    fake_board game;
    sound_commands commands{host, game};
    std::vector<std::string> lines;
    std::vector<std::unique_ptr<entity>> owned;
};

TEST_F(SoundCommandsTest, InventoryCommandsWorkOnFoundObjectsOnly) {
    entity* key = Add(game.objects, "key");
    entity* rope = Add(game.objects, "rope");
    EXPECT_TRUE(Flag("get_item('key', 3, 4)"));
    EXPECT_FALSE(Flag("get_item('nothing', 3, 4)"));
    ASSERT_EQ(game.picks.size(), 1u);
    EXPECT_EQ(game.picks[0].object, key);
    EXPECT_FLOAT_EQ(game.picks[0].y, 4);
    script.DoLuaString("get_item('rope', 0, 0)");

    EXPECT_EQ(Number("get_inv_n()"), 2);
    struct Case {
        const char* call;
        const char* name;
    } cases[] = {{"get_inv_item(1)", "key"},
                 {"get_inv_item(2)", "rope"},
                 {"get_inv_item(0)", ""},
                 {"get_inv_item(3)", ""},
                 {"get_inv_item(-1)", ""}};
    for (const Case& c : cases) {
        EXPECT_STREQ(Text(c.call).CStr(), c.name) << c.call;
    }

    // Removing the dragged item ends the drag first; an unknown name does nothing.
    game.dragged = rope;
    script.DoLuaString("wtf_kill_item('rope') wtf_kill_item('nothing')");
    EXPECT_EQ(game.calls, (std::vector<std::string>{"drag_cancel", "remove rope"}));
    script.DoLuaString("wtf_kill_item('key')");
    EXPECT_EQ(game.calls.back(), "remove key");
    EXPECT_EQ(game.calls.size(), 3u);
    script.DoLuaString("get_item('key', 0, 0) wtf_kill_inv()");
    EXPECT_EQ(Number("get_inv_n()"), 0);

    script.DoLuaString("dont_save_item('key')");
    EXPECT_EQ(game.unsaved, std::vector<std::string>{"key"});
    // Draggables come from the scene entity's context, not the whole map.
    entity* well = Add(game.scene_objects, "well");
    script.DoLuaString("add_drag_on('well') add_drag_on('key')");
    EXPECT_EQ(game.draggables, std::vector<entity*>{well});
}

TEST_F(SoundCommandsTest, MusicSwitchesCountSongsFromOne) {
    script.DoLuaString("context_start(2, true) context_start(1, false)");
    script.DoLuaString("context_start(0, true) context_start(3, true)");
    ASSERT_EQ(game.switches.size(), 4u);
    EXPECT_EQ(game.switches[0].song, game.song(1));
    EXPECT_TRUE(game.switches[0].flag);
    EXPECT_EQ(game.switches[1].song, game.song(0));
    EXPECT_FALSE(game.switches[1].flag);
    // Outside the list: no song.
    EXPECT_EQ(game.switches[2].song, nullptr);
    EXPECT_EQ(game.switches[3].song, nullptr);

    // The cue index read at registration (g_music.cue.idx = 2) picks the second cue.
    script.DoLuaString("cue_cue()");
    ASSERT_EQ(game.switches.size(), 5u);
    EXPECT_EQ(game.switches[4].song, game.cue(1));
    EXPECT_TRUE(game.switches[4].flag);

    game.has_context = false;
    script.DoLuaString("cue_cue() context_start(1, true)");
    EXPECT_EQ(game.switches.size(), 5u);

    script.DoLuaString("music_level_prog({def = 'calm', {scene = 'cave', alias = 'dark'}})");
    EXPECT_EQ(game.music_maps, std::vector<std::string>{"calm"});
}

TEST_F(SoundCommandsTest, CurtainFadesInFullyAtTheScreenCentre) {
    script.DoLuaString("fade_in(-1) fade_out(2)");
    // Without a display the screen is the default 1024 x 768.
    EXPECT_EQ(game.fader,
              (std::vector<std::string>{"time -1.000000", "alpha 1.000000",
                                        "show 512.000000 384.000000", "time 2.000000", "hide"}));
}

TEST_F(SoundCommandsTest, UnknownIdsAreReportedWithTheCallersPosition) {
    script.DoLuaString(
        "function play()\n"
        "  sfx_play(99)\n"
        "  sfx_stop(98)\n"
        "  sfx_pause(97, true)\n"
        "end\n"
        "play()");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("sfx: ERROR: Id 99 doesn't exist. Called from play (line 2, file ", 0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("sfx: ERROR: Id 98 doesn't exist play (line 3, file ", 0), 0u)
        << lines[1];
    EXPECT_EQ(Number("sfx_last_played_time(99)"), 0);
}

TEST(SoundRegistry, HandsOutFreedIdsFirstAndNeverZero) {
    sound_registry sounds;
    EXPECT_EQ(sounds.add(std::make_unique<object_sound>()), 1);
    EXPECT_EQ(sounds.add(std::make_unique<object_sound>()), 2);
    EXPECT_EQ(sounds.add(std::make_unique<object_sound>()), 3);
    sounds.remove(2);
    sounds.remove(2);  // once only
    EXPECT_EQ(sounds.find(2), nullptr);
    EXPECT_EQ(sounds.add(std::make_unique<object_sound>()), 2);
    EXPECT_EQ(sounds.add(std::make_unique<object_sound>()), 4);
    EXPECT_EQ(sounds.find(0), nullptr);
    sounds.clear();
    EXPECT_EQ(sounds.size(), 0u);
    EXPECT_EQ(sounds.add(std::make_unique<object_sound>()), 1);
}

// Sound files in "user:", a loader and a sound manager without a device, run by the test.
struct SoundSlotTest : SoundCommandsTest {
    SoundSlotTest() : manager(nullptr, false) {
        KS50::RegisterOggDataSourceBuilder();
        assets.FlushReleaseList();
    }
    ~SoundSlotTest() override {
        commands.sounds().clear();
        assets.StopLoader();
    }

    KS50::test::TSoundFiles files;
    KS50::TAssetManager assets;
    KS50::TSoundManager manager;
};

TEST_F(SoundSlotTest, SlotsFindTheirNumberedVariants) {
    files.WriteTone("door.ogg", 0.1, 1, 22050);
    files.WriteTone("door3.ogg", 0.1, 1, 22050);
    files.WriteTone("waves.ogg", 0.1, 1, 22050);
    files.WriteTone("waves2.ogg", 0.1, 1, 22050);
    files.WriteTone("waves3.ogg", 0.1, 1, 22050);
    struct Case {
        const char* name;
        bool loaded;
        size_t variants;
        bool looping;
    } cases[] = {
        {"user:door.ogg", true, 1, false},  // door2.ogg is missing: door3.ogg is not reached
        {"user:waves loop.ogg", true, 3, true},
        {"user:cat.ogg", false, 0, false},
    };
    for (const Case& c : cases) {
        object_sound slot;
        EXPECT_EQ(slot.load(c.name, false), c.loaded) << c.name;
        EXPECT_EQ(slot.variant_count(), c.variants) << c.name;
        EXPECT_EQ(slot.looping(), c.looping) << c.name;
        // Never played: these do nothing.
        slot.stop();
        slot.pause_set(true);
        EXPECT_EQ(slot.length_get(), 0.0f) << c.name;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "path_helper: File not found: user:cat.ogg"),
              lines.end());
}

// The exit lets go of the sounds of every loaded slot, also of slots it does not own.
TEST_F(SoundSlotTest, LoadedSlotsAreListedUntilClearedOrReleased) {
    files.WriteTone("bell.ogg", 0.1, 1, 22050);
    const auto listed = [](const object_sound& slot) {
        const std::vector<object_sound*>& slots = object_sound::loaded_slots();
        return std::count(slots.begin(), slots.end(), &slot);
    };
    object_sound kept;
    object_sound missing;
    EXPECT_TRUE(kept.load("user:bell.ogg", false));
    EXPECT_TRUE(kept.load("user:bell.ogg", false));  // loaded again: listed once
    EXPECT_FALSE(missing.load("user:cat.ogg", false));
    EXPECT_EQ(listed(kept), 1);
    EXPECT_EQ(listed(missing), 0);
    const size_t before = object_sound::loaded_slots().size();
    {
        object_sound brief;
        EXPECT_TRUE(brief.load("user:bell.ogg", false));
        EXPECT_EQ(listed(brief), 1);
    }  // a slot deleted leaves the list
    EXPECT_EQ(object_sound::loaded_slots().size(), before);
    object_sound::release_all();
    EXPECT_EQ(kept.variant_count(), 0u);
    EXPECT_EQ(listed(kept), 0);
}

TEST_F(SoundSlotTest, ScriptsPlayStopAndPauseSoundsById) {
    files.WriteTone("bell.ogg", 0.25, 1, 22050);
    files.WriteTone("hum.ogg", 0.5, 2, 44100);
    EXPECT_EQ(Number("sfx_load('user:bell.ogg', false)"), 1);
    EXPECT_EQ(Number("sfx_load('user:bell.ogg', false)"), 2);
    EXPECT_TRUE(game.scene_sounds.empty());
    EXPECT_EQ(Number("sfx_load('user:hum.ogg', true)"), 3);
    // Only the sound loaded to loop is known to the scene; a missing file still has an id.
    EXPECT_EQ(game.scene_sounds, std::vector<object_sound*>{commands.sounds().find(3)});
    EXPECT_EQ(Number("sfx_load('user:nothing.ogg', false)"), 4);
    script.DoLuaString("sfx_play(4)");

    EXPECT_EQ(Number("sfx_last_played_time(1)"), 0);  // never played
    script.DoLuaString("sfx_play(1) sfx_play(3)");
    EXPECT_NEAR(Number("sfx_last_played_time(1)"), 0.25, 0.01);
    EXPECT_NEAR(Number("sfx_last_played_time(3)"), 0.5, 0.01);
    const std::shared_ptr<KS50::TSoundInstance> bell = commands.sounds().find(1)->current();
    const std::shared_ptr<KS50::TSoundInstance> hum = commands.sounds().find(3)->current();
    ASSERT_TRUE(bell && hum);
    EXPECT_TRUE(hum->IsLooping());
    EXPECT_TRUE(manager.HasInstance(bell));

    script.DoLuaString("sfx_pause(3, true)");
    EXPECT_TRUE(hum->IsUserPaused());
    script.DoLuaString("sfx_pause(3, false)");
    EXPECT_FALSE(hum->IsUserPaused());

    script.DoLuaString("sfx_stop(3)");
    EXPECT_TRUE(hum->IsDonePlaying());
    EXPECT_FALSE(commands.sounds().find(3)->playing());
    manager.Update();
    EXPECT_FALSE(manager.HasInstance(hum));
    EXPECT_EQ(lines, std::vector<std::string>{"path_helper: File not found: user:nothing.ogg"});
}

TEST_F(SoundSlotTest, PauseAllHoldsOnlyTheEffectsGroup) {
    files.WriteTone("bell.ogg", 0.25, 1, 22050);
    script.DoLuaString("sfx_play(sfx_load('user:bell.ogg', true))");
    const std::shared_ptr<KS50::TSoundInstance> effect = commands.sounds().find(1)->current();
    const std::shared_ptr<KS50::TSoundInstance> music =
        KS50::LoadSound("user:bell.ogg?group=2", true)->Play(true, 0);
    ASSERT_TRUE(effect && music);

    script.DoLuaString("sfx_pause_all(true)");
    EXPECT_TRUE(effect->IsUserPaused());
    EXPECT_FALSE(music->IsUserPaused());
    script.DoLuaString("sfx_pause_all(false)");
    EXPECT_FALSE(effect->IsUserPaused());
}

TEST_F(SoundSlotTest, CueSoundsPlayTheirSlots) {
    const std::string root = "sounds/general/";
    for (int which = 0; which < sound_commands::kCueCount; ++which) {
        EXPECT_EQ(
            std::string(sound_commands::cue_sound_file(sound_commands::cue(which))).rfind(root, 0),
            0u);
    }
    files.WriteTone("good.ogg", 0.1, 1, 22050);
    commands.cue_sound(sound_commands::kCueGood).load("user:good.ogg", false);
    script.DoLuaString("cue_sting() cue_bad() cue_lillith()");  // empty slots: nothing
    EXPECT_EQ(manager.GetInstanceCount(), 0u);
    script.DoLuaString("cue_good()");
    EXPECT_EQ(manager.GetInstanceCount(), 1u);
    EXPECT_TRUE(commands.cue_sound(sound_commands::kCueGood).current());
}

// On the real device (SDL's dummy driver in tests) with the sound thread running: a sound
// effect started from a script plays out and leaves the voice set.
TEST_F(SoundCommandsTest, AnEffectPlaysOutOnTheDevice) {
    KS50::test::TSoundFiles files;
    files.WriteTone("chime.ogg", 0.2, 2, 44100);
    KS50::RegisterOggDataSourceBuilder();
    KS50::TAssetManager assets;
    assets.FlushReleaseList();
    KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
    {
        KS50::TSoundManager manager;
        ASSERT_NE(KS50::TSoundManager::GetDevice(), nullptr);
        script.DoLuaString("sfx_play(sfx_load('user:chime.ogg', false))");
        const std::shared_ptr<KS50::TSoundInstance> voice = commands.sounds().find(1)->current();
        ASSERT_NE(voice, nullptr);
        EXPECT_TRUE(manager.HasInstance(voice));
        // However long the sound thread takes on a loaded machine: a voice that never ends
        // shows as the test's time-out.
        while (manager.HasInstance(voice)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(manager.HasInstance(voice));
        EXPECT_TRUE(voice->IsDonePlaying());
        commands.sounds().clear();
    }
    KS50::TSoundManager::SetDataFactory(nullptr);
    assets.StopLoader();
}

struct MetricCommandsTest : SoundCommandsTest {
    MetricCommandsTest() {
        KS50::TGameState* state = KS50::TGameState::Get();
        state->SetValue("SceneHintsUsed", "3");
        state->SetValue("DifficultyMode", "casual");
        KS50::AddGameStateHandler(std::make_unique<KS50::test::TRecordingHandler>(&values));
    }

    KS50::test::TRunningPlatform platform;
    std::vector<std::string> values;
};

TEST_F(MetricCommandsTest, TaskCompletionSendsItsRecordAndCountsOnce) {
    script.DoLuaString("metric_act('found_key')");
    EXPECT_EQ(values, (std::vector<std::string>{
                          "begin-status=TaskComplete", "add-value=found_key", "add-value=The Cave",
                          "add-value=cave", "add-timer=GameTime", "add-value=3", "add-value=casual",
                          "end-status=0", "NumberTasksCompleted=1"}));
    script.DoLuaString("metric_act('found_rope')");
    EXPECT_EQ(values.back(), "NumberTasksCompleted=2");
    EXPECT_STREQ(KS50::TGameState::Get()->GetValue("NumberTasksCompleted").CStr(), "2");

    script.DoLuaString("metric_set('Chapter', '4')");
    EXPECT_EQ(values.back(), "Chapter=4");
}

TEST(SoundCommandsDetached, AHostWithoutABoardGetsCommandsThatDoNothing) {
    KS50::TScript script;
    script_commands host;
    host.register_script_commands(script, nullptr);
    script.DoLuaString(
        "r = sfx_load('x.ogg', true) + get_inv_n() fade_in(1) cue_cue() metric_act('t')");
    EXPECT_EQ(script.GetGlobalNumber("r"), 0);
}

}  // namespace

TEST_F(SoundCommandsTest, IdsNoIntCanHoldNameNoSound) {
    // NaN is no id; numbers past the int range are held to its ends, where no sound is.
    struct Case {
        const char* id;
        const char* shown;
    } cases[] = {
        {"0/0", "0"},           {"1/0", "2147483647"},    {"-1/0", "-2147483648"},
        {"1e10", "2147483647"}, {"-1e10", "-2147483648"}, {"4294967297", "2147483647"},
    };
    for (const Case& c : cases) {
        lines.clear();
        script.DoLuaString((std::string("sfx_play(") + c.id + ") sfx_stop(" + c.id + ")").c_str());
        ASSERT_EQ(lines.size(), 2u) << c.id;
        EXPECT_EQ(lines[0].rfind(std::string("sfx: ERROR: Id ") + c.shown + " doesn't exist. ", 0),
                  0u)
            << lines[0];
        EXPECT_EQ(lines[1].rfind(std::string("sfx: ERROR: Id ") + c.shown + " doesn't exist", 0),
                  0u)
            << lines[1];
    }
}
