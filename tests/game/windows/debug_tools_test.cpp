/*
 * Checks the developer tools at three depths: a console on its own, the tools as the application
 * layer starts them, and the debug menu columns built by hand on a bar. The console tests feed
 * lines or typed text in and read back what the next draw printed or ran in the script. The
 * start-up tests set script globals first, then call app_layer_init and screen_metrics_init, and
 * look at the debug file, the console and the bar. Key state, frame time, settings and debug
 * switches are shared by the whole process, so the fixtures put them back for the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/settings/settings.h"
#include "game/model/debug_mode.h"
#include "game/model/debug_switches.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/windows/app_layer.h"
#include "game/windows/console.h"
#include "game/windows/debug_menus.h"
#include "game/windows/debug_tools.h"
#include "game/windows/edit.h"
#include "game/windows/game_entry.h"
#include "game/windows/key_state.h"
#include "game/windows/menu_ent.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/temp_folder.h"
#include "tools/vorbis_writer.h"
#include "game/model/object_sound.h"

namespace {

using KS50::TString;

// A console whose printed lines are recorded, over a script of its own.
class recording_console : public console {
public:
    explicit recording_console(KS50::TScript* script) : console(script) {}
    // Records the call, then passes it on to the base class, so printed() still builds its markup
    // and a test can check either.
    void print_line(const TString& text, int color) override {
        printed_lines.emplace_back(text.CStr());
        colors.push_back(color);
        console::print_line(text, color);
    }
    // Grows in step with colors: the same index in both belongs to one print_line call, across
    // frames, since neither is emptied by a draw.
    std::vector<std::string> printed_lines;
    std::vector<int> colors;
};

// Key state and frame time outlive a test, so levels, held keys or a 0.3 s frame left by one would
// change the next. The script is declared before the console that points to it, so it is built
// first and destroyed last.
struct ConsoleTest : ::testing::Test {
    ConsoleTest() { key_state::get().reset(); }
    ~ConsoleTest() override {
        key_state::get().reset();
        game_frame_time_set(0);
    }
    KS50::TScript script;
    recording_console list{&script};
};

TEST_F(ConsoleTest, AddsOneLinePerNonEmptyPieceAndEvictsTheOldest) {
    list.add_line("a\nb", 0x123456);
    list.add_line("", 0x123456);
    list.add_line("c\n", 0x123456);
    ASSERT_EQ(list.line_count(), 3);
    EXPECT_STREQ(list.lines()[0].text.CStr(), "a");
    EXPECT_STREQ(list.lines()[1].text.CStr(), "b");
    EXPECT_STREQ(list.lines()[2].text.CStr(), "c");
    EXPECT_EQ(list.lines()[1].color, 0x123456);

    list.clear();
    EXPECT_EQ(list.max_lines(), 13);
    for (int i = 1; i <= 14; ++i) {
        list.add_line(("line " + std::to_string(i)).c_str(), 0);
    }
    EXPECT_EQ(list.line_count(), 13);
    EXPECT_STREQ(list.lines().front().text.CStr(), "line 2");
}

// The colour is written in hexadecimal without leading zeros: 0x0000ff comes out as "FF", not
// "0000FF".
TEST_F(ConsoleTest, PrintsEachLineInItsColourAsMarkup) {
    list.print_line("messages: gone", kGameLogColor);
    list.print_line("blue", 0x0000ff);
    EXPECT_STREQ(list.printed().CStr(),
                 "<font color=\"FF4040\">messages: gone</font><br>"
                 "<font color=\"FF\">blue</font><br>");
}

TEST_F(ConsoleTest, SizeSetsTheLinesThatFitAndAFontSizeOfZeroKeepsOne) {
    list.size_set(824, 60);
    EXPECT_EQ(list.max_lines(), 4);
    list.font_size = 0;
    list.size_set(824, 60);
    EXPECT_EQ(list.max_lines(), 1);
}

// An inactive draw neither prints nor ages lines. The first active draw brings both to 0.3 s and
// the second to 0.6 s, past the 0.5 limit. That second draw still prints "old" before dropping it,
// which is why the expected list holds both lines twice; "new" goes one frame later.
TEST_F(ConsoleTest, DrawsOnlyWhileActiveAndExpiresOneOldLinePerFrame) {
    list.add_line("old", 1);
    list.add_line("new", 2);
    list.max_age = 0.5f;
    game_frame_time_set(0.3f);
    list.draw();
    EXPECT_TRUE(list.printed_lines.empty());  // inactive: nothing

    list.active_set(true);
    list.draw();
    list.draw();  // both lines reach 0.6 s: only the oldest goes this frame
    EXPECT_EQ(list.printed_lines, (std::vector<std::string>{"old", "new", "old", "new"}));
    EXPECT_EQ(list.line_count(), 1);
    EXPECT_TRUE(list.printed().IsEmpty());  // printed again from scratch every frame
    list.draw();
    EXPECT_EQ(list.line_count(), 0);
}

// W is pressed at level 0 before the console opens, so the same press is refused while the console
// holds the keyboard and can still be taken once it closes. One close after two openings must
// bring the level back to 0.
TEST_F(ConsoleTest, OpenConsoleTakesTheKeyboardAtLevelTen) {
    key_state& keys = key_state::get();
    keys.key_down('W', 0);
    list.active_set(true);
    EXPECT_FALSE(keys.key_take('W', 0));  // below the console's level: kept for later
    EXPECT_TRUE(keys.text_capture());
    list.active_set(true);  // a second opening does not stack the level
    list.active_set(false);
    EXPECT_EQ(keys.level_get(), 0);
    EXPECT_TRUE(keys.key_take('W', 0));
    EXPECT_FALSE(keys.text_capture());
}

// Typed text reaches the entry only when the console draws, so each text_add is followed by a
// draw. The first shows that typing alone runs nothing: x still reads 0, as an unset global does.
TEST_F(ConsoleTest, EnterRunsTheTypedLineInTheScriptAndClearsTheEntry) {
    list.layout();
    list.active_set(true);
    key_state::get().text_add("x = 1");
    list.draw();
    EXPECT_STREQ(list.entry().text_get().CStr(), "x = 1");
    EXPECT_EQ(script.GetGlobalNumber("x"), 0);
    key_state::get().text_add("\r");
    list.draw();
    EXPECT_EQ(script.GetGlobalNumber("x"), 1);
    EXPECT_TRUE(list.entry().text_get().IsEmpty());
}

// The entry's y is its vertical middle, hence half its height is added to the list's bottom edge
// at 500 plus the list's height.
TEST_F(ConsoleTest, PlacesTheEntryDirectlyBelowTheList) {
    list.layout();
    list.pos_corner_set(100, 500);
    float ex = 0, ey = 0;
    list.entry().pos_get(ex, ey);
    int ew = 0, eh = 0;
    list.entry().size_get(ew, eh);
    EXPECT_EQ(ew, list.roll_printer::width);
    EXPECT_FLOAT_EQ(ex, 100);  // the entry's position is its left end
    EXPECT_FLOAT_EQ(ey, 500 + list.roll_printer::height + eh / 2.0f);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DebugToolsTest : ::testing::Test {
    DebugToolsTest() {
        KS50::TFileSystemRoots roots;
        roots.working = roots.user = roots.assets = folder.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        // The developer tools' click, which start-up loads.
        std::filesystem::create_directories(folder.File("sounds/general"));
        std::ofstream(folder.File("sounds/general/debug_click.ogg"), std::ios::binary)
            << vorbis_writer::Encode(vorbis_writer::Tone(0.05, 1, 22050, 440.0, 0.5), 1, 22050);
        // The index is rebuilt after the click sound is written, so that the new file is in it
        // when start-up looks for sounds.
        KS50::ClearFileIndex();
        KS50::IndexFolder(folder.Path().c_str(), "");
        KS50::TSettings::Set("mycheats", "1");
        key_state::get().reset();
    }
    // Runs before the members go, so the application layer is shut down while the script and
    // folder it was started with still exist. A test may already have shut it down itself, so a
    // second shutdown has to be harmless.
    ~DebugToolsTest() override {
        app_layer_shutdown();
        KS50::ClearFileIndex();
        debug_file_output_set(false);
        KS50::TSettings::Set("mycheats", "");
        debug_mode_set(false);
        key_state::get().reset();
        debug_switches::get() = debug_switches();
    }
    KS50::test::TTempFolder folder;
    KS50::TScript script;
};

// Start-up deletes the file of an earlier run, and the first logged line makes a new one.
// game_log_color reaches the console but not the file, so the file holds "script: hello" alone.
TEST_F(DebugToolsTest, DebugFileFollowsTheScriptsSwitch) {
    const std::string file = folder.File("debug_output.txt");
    std::ofstream(file) << "from an earlier run\n";
    script.DoLuaString("debug_file_output = 1");
    app_layer_init(nullptr, script);
    screen_metrics_init();
    EXPECT_FALSE(std::filesystem::exists(file));
    // The result takes the sign of the divisor: -1 modulo 5 is 4, where C++'s % would give -1.
    script.DoLuaString("r = math_mod(-1, 5)");  // the start-up globals are there too
    EXPECT_EQ(script.GetGlobalNumber("r"), 4);
    game_log("script", "hello");
    game_log_color(0x00ff00, "script", "console only");
    EXPECT_EQ(ReadAll(file), "script: hello\n");
    ASSERT_NE(debug_tools().debug_console, nullptr);
    EXPECT_STREQ(debug_tools().debug_console->lines().back().text.CStr(), "script: console only");
    EXPECT_EQ(debug_tools().debug_console->lines().back().color, 0x00ff00);
    EXPECT_STREQ(debug_tools().fatal_title.CStr(), "Fatal");
    EXPECT_EQ(debug_click_sound().variant_count(), 1u);
    app_layer_shutdown();
    EXPECT_EQ(debug_click_sound().variant_count(), 0u);
}

TEST_F(DebugToolsTest, AnyOtherValueLeavesNoFile) {
    script.DoLuaString("debug_file_output = 2");
    app_layer_init(nullptr, script);
    screen_metrics_init();
    game_log("script", "hello");
    EXPECT_FALSE(std::filesystem::exists(folder.File("debug_output.txt")));
}

TEST_F(DebugToolsTest, ToggleConsoleShowsTheBarWithIt) {
    app_layer_init(nullptr, script);
    screen_metrics_init();
    menu_ent& bar = *debug_tools().menu_bar;
    EXPECT_FALSE(bar.shown_get());
    EXPECT_FALSE(debug_tools().debug_console->active_get());
    toggle_console();
    EXPECT_TRUE(bar.shown_get());
    EXPECT_TRUE(debug_tools().debug_console->active_get());
    EXPECT_EQ(key_state::get().level_get(), console::kKeyLevel);
    toggle_console();
    EXPECT_FALSE(bar.shown_get());
    EXPECT_EQ(key_state::get().level_get(), 0);
}

// The switch is compared with its value on entry because it is shared by the process, and the two
// selects leave it as found. Index 1 is past the only item and must change nothing.
TEST(DebugMenus, UtilsTogglesTheOutlineSwitch) {
    menu_ent bar;
    build_utils_menu(bar);
    menu_column* utils = bar.column_named("Utils");
    ASSERT_NE(utils, nullptr);
    EXPECT_EQ(utils->item_count(), 1);
    EXPECT_STREQ(utils->callback->item_text(0).CStr(), "toggle_bbox");
    const bool before = debug_switches::get().bbox;
    utils->callback->select(0);
    EXPECT_NE(debug_switches::get().bbox, before);
    utils->callback->select(0);
    EXPECT_EQ(debug_switches::get().bbox, before);
    utils->callback->select(1);
    EXPECT_EQ(debug_switches::get().bbox, before);
}

// Looks the column up afresh on each call rather than keeping a pointer across scene changes. A
// missing column also gives an empty list, so a test that cares must check for the column itself.
std::vector<std::string> Items(menu_ent& bar) {
    std::vector<std::string> items;
    menu_column* column = bar.column_named("Macros");
    for (int i = 0; column != nullptr && i < column->item_count(); ++i) {
        items.emplace_back(column->callback->item_text(i).CStr());
    }
    return items;
}

// An entry ending in "_fnc" is listed without that ending, and the string "note" is left out. The
// inner block ends the holder's life before the bar's, to show that the holder takes its column
// away with it.
TEST(DebugMenus, MacrosListTheGeneralOnesThenTheScenes) {
    KS50::TScript script;
    script.DoLuaString(
        "macros = {general = {reset_fnc = function() ran = 'reset' end, note = 'text'},"
        " hall = {open_fnc = function() ran = 'open' end},"
        " cave = {dig_fnc = function() ran = 'dig' end, plain = function() end}}");
    menu_ent bar;
    build_utils_menu(bar);
    {
        macro_holder holder(script, bar);
        holder.scene_changed("hall");
        EXPECT_EQ(Items(bar), (std::vector<std::string>{"reset", "open"}));
        bar.column_named("Macros")->callback->select(1);
        EXPECT_STREQ(script.GetGlobalString("ran").CStr(), "open");

        holder.scene_changed("cave");
        // Lua walks a table in no fixed order, so "dig" and "plain" may come either way round
        // after "reset"; only the count and the first item are fixed.
        std::vector<std::string> items = Items(bar);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0], "reset");
        // Utils and Macros: a scene change replaces the Macros column instead of adding another.
        EXPECT_EQ(bar.column_count(), 2);
        // "plain" has no "_fnc" function: choosing it does nothing.
        const int plain = items[1] == "plain" ? 1 : 2;
        // Clears the "open" left by the earlier choice, which would otherwise hide whether this
        // one ran anything.
        script.DoLuaString("ran = nil");
        bar.column_named("Macros")->callback->select(plain);
        EXPECT_TRUE(script.GetGlobalString("ran").IsEmpty());
        holder.scene_changed("nowhere");
        EXPECT_EQ(Items(bar), std::vector<std::string>{"reset"});
    }
    EXPECT_EQ(bar.column_named("Macros"), nullptr);
}

// The column is checked first, since Items returns an empty list for a missing column too.
TEST(DebugMenus, NoMacrosTableGivesAnEmptyColumn) {
    KS50::TScript script;
    menu_ent bar;
    macro_holder holder(script, bar);
    holder.build_macros_menu("hall");
    ASSERT_NE(bar.column_named("Macros"), nullptr);
    EXPECT_TRUE(Items(bar).empty());
}

}  // namespace
