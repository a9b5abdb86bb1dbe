// The scene object base on a board: activity with its fade, the hooks and the object current
// while they run, the refusal of items, the click point and simple drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/frame_time.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/obj_item.h"
#include "game/objects/obj_presentation.h"
#include "game/objects/object.h"

namespace {

using KS50::TString;

// Drives objects through a real script and board and reads back their fields and the trace their
// hooks leave. An object is first placed, which gives it its board and registry entry, then bound
// from a Lua table or set by hand, then initialised where the test needs loaded state. Hooks
// append tags to one Lua text, so a single string shows both which hooks ran and in what order.
// Time moves only through the global frame time, which each simulated frame sets before it updates
// and draws.
struct ObjectFixture : ::testing::Test {
    ObjectFixture() {
        // The text has to exist before a hook runs, since in Lua appending to nil raises an error.
        script.DoLuaString("calls = ''");
        Place(plain, "plain");
        game_frame_time_set(0);
    }
    // The frame time is global and outlives the fixture, so it is put back to 0 for the tests that
    // follow.
    ~ObjectFixture() override { game_frame_time_set(0); }

    void Place(object& o, const char* name) {
        o.name = name;
        o.owner_board = &game;
        o.registry = &game.registry;
        game.registry.add(nullptr, &o);
    }
    // A hook that appends the tag to the global text `calls`.
    std::unique_ptr<KS50::TLuaFunction> Hook(const std::string& tag) {
        // Each call overwrites the global `h`, but a function taken earlier keeps its own body, so
        // one object can hold several hooks with different tags. Every tag is followed by a space:
        // "act" then "print" reads "act print ".
        script.DoLuaString(("h = function() calls = calls .. '" + tag + " ' end").c_str());
        return script.GetGlobalFunction("h");
    }
    // Reading also empties the trace, so a second call in a row gives "" and each check sees only
    // what ran since the one before.
    std::string Calls() {
        const std::string text = script.GetGlobalString("calls").CStr();
        script.DoLuaString("calls = ''");
        return text;
    }
    // Declares the object's properties from the Lua table `t`.
    void Bind(object& o, const char* table) {
        script.DoLuaString((std::string("t = ") + table).c_str());
        // The binder gets a bare pointer, so this table has to live until declare_properties
        // returns.
        std::unique_ptr<KS50::TLuaTable> values = script.GetGlobalTable("t");
        var_bind_callback_table binder;
        binder.current = values.get();
        o.declare_properties(binder);
    }
    // One frame of the object at the given frame time.
    void Frame(object& o, float seconds) {
        game_frame_time_set(seconds);
        // Update comes before draw, so a fade or effect that ends in this frame is already over
        // when the object is drawn.
        o.update();
        o.draw();
    }

    // Members are destroyed in reverse order: the object goes first, while its board still exists,
    // and the script goes last, after everything that may hold its functions.
    KS50::TScript script;
    board_2d game;
    object plain;
};

TEST_F(ObjectFixture, DeclaredPropertiesAndInitGiveActivityAndHooks) {
    Bind(plain,
         "{active = true, fade_time_rational = 0.5, free_text = 'note', kind = 'dummy',"
         " on_init_fnc = function() calls = calls .. 'init ' end}");
    plain.init();
    plain.on_init_call();
    EXPECT_TRUE(plain.active);
    EXPECT_TRUE(plain.clickable);
    EXPECT_EQ(plain.fade.time, 0.5f);
    EXPECT_EQ(plain.free_text, "note");
    EXPECT_EQ(plain.object_kind, "dummy");
    // One run in all, over init and on_init_call together.
    EXPECT_EQ(Calls(), "init ");
    // Loaded active: drawn at once with its own alpha, no fade.
    plain.alpha_set(0.75f);
    Frame(plain, 0.1f);
    EXPECT_TRUE(plain.visible);
    EXPECT_EQ(plain.alpha, 0.75f);
}

// Each row switches a fresh object once and then plays its frames. Alpha follows the elapsed share
// of the fade: two frames of 0.25 s out of 1 s give 0.5 in either direction. In "off, over" the
// first three frames stay short of the full second and print, while the fourth ends the fade, so
// "on_print" runs three times and not four.
TEST_F(ObjectFixture, ActiveSetFadesAndRunsTheHookOfTheNewState) {
    struct Case {
        const char* what;
        bool start;
        bool set;
        float fade_time;
        std::vector<float> frames;  // frame times drawn after the switch
        bool visible;               // after the last frame
        float alpha;
        const char* hooks;
    };
    const Case cases[] = {
        // No change: no fade restarts (alpha stays), but the hook runs again.
        {"on to on", true, true, 1.0f, {0.25f}, true, 0.5f, "act print "},
        {"off to off", false, false, 1.0f, {0.25f}, false, 0.5f, "deact "},
        // A zero fade ends at the next frame.
        {"on, no fade", false, true, 0.0f, {0.01f}, true, 1.0f, "act print "},
        {"off, no fade", true, false, 0.0f, {0.01f}, false, 0.0f, "deact "},
        // Fading out: still drawn, and "on_print" still runs, until the fade ends.
        {"off, halfway", true, false, 1.0f, {0.25f, 0.25f}, true, 0.5f, "deact print print "},
        {"off, over",
         true,
         false,
         1.0f,
         {0.25f, 0.25f, 0.3f, 0.3f},
         false,
         0.0f,
         "deact print print print "},
        {"on, halfway", false, true, 1.0f, {0.25f, 0.25f}, true, 0.5f, "act print print "},
    };
    for (const Case& c : cases) {
        object o;
        Place(o, c.what);
        o.active = c.start;
        o.fade_time = c.fade_time;
        o.init();
        // A marker for the rows without a change of state: a restarted fade would replace it,
        // giving 0.25 after a quarter of a second fading in.
        o.alpha = 0.5f;
        // The hooks are set after init, so the trace holds only what the switch and the frames
        // run.
        o.on_activate = Hook("act");
        o.on_deactivate = Hook("deact");
        o.on_print = Hook("print");
        o.active_set(c.set);
        for (float seconds : c.frames) {
            Frame(o, seconds);
        }
        EXPECT_EQ(o.active, c.set) << c.what;
        EXPECT_EQ(o.clickable, c.set) << c.what;
        EXPECT_EQ(o.visible, c.visible) << c.what;
        EXPECT_NEAR(o.alpha, c.alpha, 1e-5f) << c.what;
        EXPECT_EQ(Calls(), c.hooks) << c.what;
    }
}

// Two things keep an inactive object drawn, its own fade and a running effect. With no fade time
// only the effect counts: one frame of 0.3 s falls short of its 0.5 s, the second completes it,
// and so there is a single "print".
TEST_F(ObjectFixture, InactiveObjectStaysDrawnWhileAnAttachedEffectRuns) {
    plain.active = true;
    plain.init();
    auto effect = std::make_unique<fx>();
    effect->time_set(0.5f);
    effect->start();
    plain.fx_attach(std::move(effect));
    plain.on_print = Hook("print");
    plain.active_set(false);  // fade_time 0: the fade is over at the next frame
    Frame(plain, 0.3f);
    EXPECT_TRUE(plain.visible);
    Frame(plain, 0.3f);  // the effect completes in this frame's update
    EXPECT_FALSE(plain.visible);
    EXPECT_EQ(Calls(), "print ");
}

TEST_F(ObjectFixture, HooksRunWithTheObjectCurrentAndOnlyWhileCallbacksAreOn) {
    plain.on_click = Hook("click");
    plain.on_hover = Hook("hover");
    plain.on_hover_end = Hook("out");
    plain.mouse_over();
    plain.click(0, 0);
    plain.mouse_out();
    EXPECT_EQ(Calls(), "hover click out ");
    // The object stays current after its hooks have returned.
    EXPECT_EQ(game.commands.current_object(), &plain);
    EXPECT_EQ(game.commands.current_object_name(), "plain");

    // Cleared by hand, so that the null checked below shows that neither call made the object
    // current again.
    game.set_current_object(nullptr);
    game.flags.script_callbacks = false;
    plain.click(0, 0);
    plain.active_set(true);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(game.commands.current_object(), nullptr);
}

TEST_F(ObjectFixture, ClickPointIsTheGivenPointFromTheObjectsPosition) {
    plain.pos_set(100, 50);
    // There is no hook here: the point is kept all the same, as 100 - 3 and 50 + 4.
    plain.click(-3, 4);
    EXPECT_EQ(plain.click_x, 97);
    EXPECT_EQ(plain.click_y, 54);
}

TEST_F(ObjectFixture, RejectTakesTheFirstMatchingEntryThenTheItemsTextsThenTheGenericOne) {
    obj_item key, lamp, talker;
    key.name = "key";
    lamp.name = "lamp";
    talker.name = "talker";
    talker.low_priority_rejections.push_back("talker_says_no");
    object stone;
    stone.name = "stone";
    struct Case {
        const char* rejects;
        entity* item;
        const char* text;
        const char* hooks;
    };
    // The script names '*' as a match for any item, and each entry has its own hook, so the trace
    // shows that only the chosen entry's hook runs.
    const char* exact_then_any =
        "{rejects = {{item_name = 'key', text_str_id = 'no_key',"
        " on_reject_fnc = function() calls = calls .. 'key ' end},"
        " {item_name = '*', text_str_id = 'no_any',"
        " on_reject_fnc = function() calls = calls .. 'any ' end}}}";
    // These entries have no hooks, which is why the row that uses them expects an empty trace.
    const char* any_then_exact =
        "{rejects = {{item_name = '*', text_str_id = 'no_any'},"
        " {item_name = 'key', text_str_id = 'no_key'}}}";
    const Case cases[] = {
        {exact_then_any, &key, "no_key", "key "},
        {exact_then_any, &lamp, "no_any", "any "},
        {any_then_exact, &key, "no_any", ""},  // the earlier entry wins
        // No entry: the item's own texts (the string table gives the id back in tests).
        {"{}", &talker, "talker_says_no", ""},
        // Then the board's generic text, also for a used entity that is no item object.
        {"{}", &key, "generic_reject00", ""},
        {"{}", &stone, "generic_reject00", ""},
        {"{}", nullptr, "generic_reject00", ""},
    };
    for (const Case& c : cases) {
        // A new object for each row, so no refusal entries carry over from the row before.
        object o;
        Place(o, "refuser");
        Bind(o, c.rejects);
        // Hidden first, so a description shown afterwards must come from this refusal.
        game.hide_description();
        EXPECT_FALSE(o.item_use(c.item, 0, 0)) << c.text;
        EXPECT_TRUE(game.description_shown) << c.text;
        EXPECT_EQ(game.description, c.text);
        EXPECT_EQ(Calls(), c.hooks) << c.text;
    }
}

TEST_F(ObjectFixture, SimpleDragReachesOnlyAClickableObjectWithTheHook) {
    plain.on_simple_drag(5, 6, false);  // no hook
    // A drag that is turned away leaves the stored offsets untouched, not just the hook unrun.
    EXPECT_EQ(plain.drag_dx, 0);
    plain.on_simple_drag_fn = Hook("drag");
    plain.clickable = false;
    plain.on_simple_drag(5, 6, false);
    EXPECT_EQ(plain.drag_dx, 0);
    EXPECT_EQ(Calls(), "");
    plain.clickable = true;
    plain.on_simple_drag(5, -6, true);
    EXPECT_EQ(plain.drag_dx, 5);
    EXPECT_EQ(plain.drag_dy, -6);
    EXPECT_TRUE(plain.drag_finished);
    EXPECT_EQ(Calls(), "drag ");
}

TEST_F(ObjectFixture, ClickableFollowsActivityUnlessTheKindSaysOtherwise) {
    obj_presentation show;
    Place(show, "show");
    // Set by hand to a value that switching off would clear on a plain object; the presentation
    // keeps it through both switches.
    show.clickable = true;
    show.active_set(true);
    show.active_set(false);
    EXPECT_TRUE(show.clickable);
    plain.active_set(true);
    EXPECT_TRUE(plain.clickable);
    plain.active_set(false);
    EXPECT_FALSE(plain.clickable);
}

TEST_F(ObjectFixture, AttachedEffectsTakeTheirStateFromTheirOwnSubTables) {
    // Two effects but a table for the second only, so the match must go by name and not by
    // position.
    for (const char* effect_name : {"glow", "spin"}) {
        auto effect = std::make_unique<fx>();
        effect->name = effect_name;
        plain.fx_attach(std::move(effect));
    }
    script.DoLuaString(
        "t = {effects = {spin = {name = 'spin', t_rational = 0.25, playing = true}}}");
    std::unique_ptr<KS50::TLuaTable> values = script.GetGlobalTable("t");
    var_bind_callback_table binder;
    binder.current = values.get();
    plain.effects_bind(binder);
    EXPECT_EQ(plain.fx_find("spin")->t, 0.25f);
    EXPECT_TRUE(plain.fx_find("spin")->playing);
    EXPECT_EQ(plain.fx_find("glow")->t, 0.0f);  // no table of its own: left alone
    EXPECT_FALSE(plain.fx_find("glow")->playing);
}

// A property left out gives the board's shared default, 'none' gives no sound, and another name
// gives a sound of the object's own. Only that last kind comes and goes with the object in the
// board's list.
TEST_F(ObjectFixture, SoundPropertiesTakeTheDefaultNoneOrAnOwnSoundListedWithTheScene) {
    auto o = std::make_unique<object>();
    Place(*o, "noisy");
    Bind(*o, "{reject_sound = 'none', activating_snd = 'creak'}");
    o->init();
    EXPECT_EQ(o->click_sound_get(), &game.default_sound(board::kSoundClick));
    EXPECT_EQ(o->reject_sound_get(), nullptr);
    EXPECT_EQ(o->deactivating_sound_get(), &game.default_sound(board::kSoundDeactivation));
    object_sound* own = o->activating_sound_get();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &game.default_sound(board::kSoundActivation));
    auto listed = [&](object_sound* s) { return game.sounds_module.holds(s) ? 1 : 0; };
    // The list is asked again through the getter, because the second init replaces the object's
    // own sound and the pointer taken before it must not be used after that.
    EXPECT_EQ(listed(own), 1);
    EXPECT_EQ(listed(o->deactivating_sound_get()), 1);
    const size_t count = game.sounds_module.size();
    // Loaded again (a restore): the first own sound leaves the list with itself.
    o->init();
    EXPECT_EQ(game.sounds_module.size(), count);
    EXPECT_EQ(listed(o->activating_sound_get()), 1);
    o.reset();
    // Just one entry leaves with the object: its own sound goes, the shared defaults stay.
    EXPECT_EQ(game.sounds_module.size(), count - 1);
}

TEST_F(ObjectFixture, MatchesByItsSceneAndName) {
    // Both integers hold 0; only their addresses stand for the scenes.
    int scene_a = 0, scene_b = 0;
    plain.scene_record = &scene_a;
    EXPECT_TRUE(plain.matches(&scene_a, "plain"));
    EXPECT_FALSE(plain.matches(&scene_b, "plain"));
    EXPECT_FALSE(plain.matches(&scene_a, "other"));
}

TEST_F(ObjectFixture, AnObjectGoneLeavesNoCurrentObjectAndNoRegistryEntry) {
    auto doomed = std::make_unique<object>();
    Place(*doomed, "doomed");
    // An update alone is enough to make the object current, with no hook set.
    doomed->update();
    EXPECT_EQ(game.commands.current_object(), doomed.get());
    doomed.reset();
    EXPECT_EQ(game.commands.current_object(), nullptr);
    EXPECT_EQ(object_map_find(&game.registry, nullptr, "doomed"), nullptr);
    // Another object current is left alone.
    auto other = std::make_unique<object>();
    Place(*other, "other");
    // Makes plain current, so the object destroyed next is not the one the board points to.
    plain.update();
    other.reset();
    EXPECT_EQ(game.commands.current_object(), &plain);
}

}  // namespace
