// The menu's music on the game's music player: a context of its own playing the menu song
// again and again, stepped by the menu, and gone with the menu without touching the music
// that took over from it.
#include <gtest/gtest.h>

#include "game/flow/music_manager.h"
#include "game/flow/music_song.h"
#include "game/windows/win_main_menu.h"
#include "tests/game/flow/music_world.h"

namespace {

using music_testing::MusicWorld;

struct MenuMusic : MusicWorld {
    MenuMusic() {
        Song("sounds/music/menu.ogg", 0.5);
        music_song::def_pause = 0;  // another test's settings may linger
    }
    menu_music_player player;
};

TEST_F(MenuMusic, WithoutThePlayerTheMenuIsSilent) {
    EXPECT_EQ(music_manager::get(), nullptr);
    EXPECT_EQ(player.start(win_main_menu::kSong), 0);
    player.update();
    player.stop(0);
}

TEST_F(MenuMusic, TheMenuSongPlaysInItsOwnContextAndStartsAgainAtItsEnd) {
    music_manager music;
    const int context = player.start(win_main_menu::kSong);
    ASSERT_NE(context, 0);
    EXPECT_EQ(music.current_id, context);
    ASSERT_NE(music.current, nullptr);
    ASSERT_EQ(music.current->song_count(), 1);
    EXPECT_EQ(music.current->song(1)->name, win_main_menu::kSong);
    ASSERT_NE(music.current->main, nullptr);
    EXPECT_FALSE(music.current->main->stopped);

    // Past the song's half second it plays again: the menu is never silent.
    Run(1.2f, 0.05f, [this] { player.update(); });
    EXPECT_TRUE(music.is_running());
    ASSERT_NE(music.current->main, nullptr);
    EXPECT_FALSE(music.current->main->stopped);

    player.stop(context);
    EXPECT_EQ(music.current, nullptr);
    EXPECT_EQ(music.context(context), nullptr);
}

TEST_F(MenuMusic, TheMenuGoingLeavesTheMusicThatTookOver) {
    music_manager music;
    const int menu = player.start(win_main_menu::kSong);
    const int scene = music.create_context();
    music.select_context(scene);
    // The game's board steps its own music: the menu under it no longer does.
    music_song* song = music.context(menu)->song(1);
    const float elapsed = song->elapsed;
    Run(0.2f, 0.05f, [this] { player.update(); });
    EXPECT_FLOAT_EQ(song->elapsed, elapsed);
    player.stop(menu);
    EXPECT_EQ(music.current_id, scene);
    EXPECT_EQ(music.context(menu), nullptr);
    EXPECT_NE(music.context(scene), nullptr);
}

TEST_F(MenuMusic, InstalledTheMenuUsesIt) {
    menu_music_player::install();
    EXPECT_NE(dynamic_cast<menu_music_player*>(menu_music::get()), nullptr);
    menu_music::set(nullptr);
}

}  // namespace
