/*
 * Sends script messages by name to game entities and checks what each leaves behind: a text reply,
 * a changed field, a filled-in Lua table or a logged refusal. MessageFixture wires a manager, an
 * entity registry and a Lua script together; its Send turns Lua source into the global table
 * `args`, passes that to the manager and returns the reply. KindMessages adds table-driven runs
 * whose cases build on each other's state, so their order matters. The last tests call the manager
 * from inside a running Lua script, through the C function CallSend, to check tracing and waiting.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/debug_mode.h"
#include "game/model/ent_texture.h"
#include "game/model/fh_wrapper.h"
#include "game/model/game_log.h"
#include "game/model/message.h"
#include "game/model/object_registry.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"
#include "game/objects/obj_item.h"
#include "game/objects/obj_animation.h"
#include "game/objects/obj_switch.h"
#include "game/objects/object.h"
#include "game/objects/sprite_manager_2d.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/core/script/log_capture.h"

namespace {

using KS50::TString;

// An object that remembers where it was last drawn, the text it was given and the item used
// on it.
struct drawn_object : object {
    void draw_at(float px, float py) override {
        drawn_x = px;
        drawn_y = py;
    }
    void string_set(const TString& text) override { shown_text = text; }
    // Records the item, null included, before handing over to the base class, so the reply a test
    // sees still comes from object's own item_use.
    bool item_use(entity* item, float px, float py) override {
        last_item = item;
        return object::item_use(item, px, py);
    }
    float drawn_x = 0;
    float drawn_y = 0;
    TString shown_text;
    entity* last_item = nullptr;
};

// A board's worth of messaging: the registry, its manager with the kind parents, one entity
// of each kind the messages act on, and a script that makes the argument tables.
struct MessageFixture : ::testing::Test {
    // Fills the manager with the messages and the kind parents first, then registers the entities
    // under the names the tests use as targets. Both sets of kind parents are needed for the realm
    // walk to climb from an object kind up to the entity kinds.
    MessageFixture() {
        messages.register_messages(manager);
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        // With the check off, a refused delivery is logged and play goes on; with it on, the
        // process exits with code 1, as RealmCheckInDebugRunsEndsTheProcess shows.
        manager.realm_check = false;
        // The callback captures `this` and is installed globally, so the destructor has to take it
        // down again or later log lines would be written into a dead fixture.
        game_log_console_set([this](const TString& line, int) { lines.push_back(line.CStr()); });
        Add(texture, "texture");
        Add(door, "door");
        Add(grid, "grid");
        Add(sw, "switch");
        Add(anim, "anim");
        Add(item, "key");
        Add(usable, "usable");
        Add(drag, "drag");
        Add(get, "get");
        Add(sprite, "sprite");
        Add(plain, "plain");
        grid.registry = &registry;
        // The cast is unchecked: it holds only as long as obj_sprite keeps its sprites in a
        // sprite_manager_2d.
        auto& list = static_cast<sprite_manager_2d&>(sprite.sprite_list());
        for (int i = 0; i < 3; ++i) {
            list.sprite_add(std::make_unique<ent_masked_sprite>());
        }
        // The list counts from 0 while the messages count from 1, so this is the sprite that
        // `set_sprite` calls n = 1.
        list.select(0, true);
    }
    ~MessageFixture() override { game_log_console_set(nullptr); }

    // Names the entity before registering it. The registry is given the address of an object that
    // the fixture or the test itself holds, so the entity must stay in place while messages are
    // sent to it.
    void Add(entity& e, const char* name) {
        e.name = name;
        registry.add(nullptr, &e);
    }
    // `arguments` is the source of a Lua table constructor. The table stays reachable as the
    // global `args` after the send, which lets a test read back what a message wrote into it; the
    // next Send replaces it.
    TString Send(const char* message_name, const char* target, const char* arguments = "{}") {
        script.DoLuaString((std::string("args = ") + arguments).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return manager.send(message_name, target, *table);
    }
    // Compares whole lines, so the expected text must carry the "messages: " prefix and the final
    // full stop.
    bool Logged(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    KS50::TScript script;
    object_registry registry;
    // Declared after the registry it points to, so the registry is built before the manager and
    // destroyed after it.
    message_mngr_realm manager{&registry};
    msg_registry messages;
    // Log lines in the order they arrived; tests clear it when they need an exact count.
    std::vector<std::string> lines;
    ent_texture texture;
    obj_door door;
    obj_grid grid;
    obj_switch sw;
    obj_animation anim;
    obj_item item;
    obj_usable usable;
    obj_draggable drag;
    obj_get get;
    obj_sprite sprite;
    drawn_object plain;
};

// Pins each message name to its id. An id is the position at registration counted from 1, so
// inserting a message in the middle would shift every id after it.
TEST_F(MessageFixture, RegistryOrderGivesIdsOneTo82) {
    const char* expected[] = {"pos_set",
                              "pos_corner_set",
                              "print_at",
                              "alpha_set",
                              "scale_set",
                              "scale_xy_set",
                              "rotation_set",
                              "color_set",
                              "x?",
                              "y?",
                              "x_corner?",
                              "y_corner?",
                              "dx?",
                              "dy?",
                              "rotation?",
                              "alpha?",
                              "clickable_set",
                              "flip_set",
                              "click",
                              "click_x?",
                              "click_y?",
                              "activate",
                              "active?",
                              "string_set",
                              "string_plain_set",
                              "use?",
                              "free_set",
                              "free?",
                              "simple_drag_nfo",
                              "fade_time_set",
                              "speed_set",
                              "play_set",
                              "backward_set",
                              "backward_switch",
                              "rewind",
                              "load_anim_gfx",
                              "frame?",
                              "frame_set",
                              "num_frames?",
                              "complete?",
                              "hard_return",
                              "usable_used_by?",
                              "usable_allow_use",
                              "usable_reject",
                              "usable_no_deactivate",
                              "add_use",
                              "restore_uses",
                              "set_uses",
                              "uses?",
                              "make_use",
                              "add_item_reject",
                              "set_sprite",
                              "num_sprites?",
                              "set_crop",
                              "crop_calib",
                              "load_spr",
                              "on_drag_begin_info",
                              "on_drag_begin_return_obj",
                              "on_drag_end_info",
                              "on_drag_end_return_obj",
                              "on_drag_leave_info",
                              "state_set",
                              "state?",
                              "spin_arrive",
                              "angles_set",
                              "grid_add_pair",
                              "grid_obj?",
                              "grid_item?",
                              "grid_put_item?",
                              "grid_slot_clear",
                              "grid_slot_block",
                              "grid_slot_add",
                              "grid_reset",
                              "grid_slot_x?",
                              "grid_slot_y?",
                              "grid_react_get",
                              "grid_react_allow",
                              "grid_react_choose_obj",
                              "grid_react_shift",
                              "grid_slot?",
                              "grid_paint_set",
                              "door_set_scene"};
    ASSERT_EQ(manager.count(), msg_registry::kCount);
    // Checks that three lookups agree: id to message, name to id and name to message. Ids start at
    // 1 and the array at 0, hence id - 1: id 4 is expected[3], "alpha_set".
    for (int id = 1; id <= msg_registry::kCount; ++id) {
        EXPECT_EQ(manager.message_at(id)->name, expected[id - 1]);
        EXPECT_EQ(manager.id_of(expected[id - 1]), id);
        EXPECT_EQ(manager.find_message(expected[id - 1]), manager.message_at(id));
    }
    EXPECT_EQ(manager.id_of("nothing"), 0);
    EXPECT_EQ(manager.find_message("nothing"), nullptr);
    // Checked while the count is still 82, because the repeated add below raises it to 83.
    EXPECT_EQ(manager.message_at(83), nullptr);

    // A name added again keeps its id and joins the order a second time.
    message* again = manager.find_message("alpha_set");
    EXPECT_EQ(manager.add(again), 4);
    EXPECT_EQ(manager.count(), 83);
}

TEST_F(MessageFixture, DocumentationDump) {
    fh_wrapper_string sink;
    manager.dump(sink);
    // Built from pointer and length, so the text does not depend on a terminating zero in the
    // sink's buffer.
    const std::string text(sink.buffer(), sink.used());
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
    // dump starts with this text.
    EXPECT_EQ(
        text.rfind("Message dump.\n\n!pos_set\nSets the pos of an ent_2d.\n* x (dt_rational)\n"
                   "* y (dt_rational)\n\n",
                   0),
        0u);
    EXPECT_NE(text.find("\n!alpha_set\nSets the alpha of an ent_2d.\n* a (dt_rational)\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("!use?\nUses the object with an item by simulating a click in position "
                        "x, y.\n* item (dt_object)\n* x (dt_rational)\n* y (dt_rational)\n"
                        "* reply (dt_bool)\n"),
              std::string::npos);
    EXPECT_NE(text.find("* info (datatype)\n"), std::string::npos);
    // The tabs and spaces inside the description are part of the expected text: the dump passes
    // them through without tidying them.
    EXPECT_NE(text.find("Fills the table info with info about the insertion \t\t    or removal"),
              std::string::npos);

    // dump_to_file takes no path, so the file root is pointed at a temporary folder before the
    // call; messages.txt is then looked for there.
    KS50::test::TTempFolder folder;
    KS50::testing_files::RootFilesIn(folder.Path());
    manager.dump_to_file();
    fh_wrapper_file file;
    file.mode = 0;
    EXPECT_TRUE(file.open(folder.File("messages.txt").c_str()));
}

// A message names the kind it acts on, its realm. Delivery climbs from the target's kind through
// the registered parents until it meets that realm, so an entity message reaches a door, while an
// object message is refused for a bare texture.
TEST_F(MessageFixture, RealmWalkAcceptsDescendantsAndRefusesOthers) {
    EXPECT_EQ(Send("pos_set", "door", "{x = 3, y = 4}"), "");
    EXPECT_EQ(door.x, 3);
    EXPECT_EQ(door.y, 4);
    Send("set_sprite", "sprite", "{n = 2}");  // realm 14 on its own kind
    // n = 2 counts from 1 and the list from 0, so the current index becomes 1.
    EXPECT_EQ(sprite.sprites->current_index(), 1);

    // Normal play: logged, nothing runs, empty reply.
    plain.active = true;
    texture.alpha = 0.5f;
    // The refusal gives an empty reply, which differs from the "false" an inactive object would
    // answer.
    EXPECT_EQ(Send("active?", "texture"), "");
    Send("activate", "texture", "{activate = false}");
    EXPECT_TRUE(
        Logged("messages: Failed to deliver 'activate' to 'texture'. Can't send this "
               "message to a 'ent_texture'"));
    // A door is an object, as an animation is, but not a descendant of it, so sharing a parent is
    // not enough to receive the message.
    Send("speed_set", "door", "{speed = 3}");
    EXPECT_TRUE(
        Logged("messages: Failed to deliver 'speed_set' to 'door'. Can't send this "
               "message to a 'obj_door'"));
    ent_2d stranger;
    // Kind 99 has no entry among the parents, so the walk cannot place it and logs a different
    // line than for a plain mismatch. The C++ type, a genuine ent_2d, does not help: the kind
    // number decides.
    stranger.kind = 99;
    stranger.kind_name = "stranger";
    Add(stranger, "stranger");
    EXPECT_EQ(Send("x?", "stranger"), "");
    EXPECT_TRUE(
        Logged("messages: Failed to deliver 'x?' to 'stranger' because dest kind "
               "('stranger') is nonexistant in hierarchy"));
}

TEST_F(MessageFixture, KindThatLiesAboutItsClassIsLoggedAndRepliesNothing) {
    // The kind walk accepts realm 14, but the entity is no sprite object: nothing may run.
    ent_2d liar;
    liar.kind = kKindObjSprite;
    liar.kind_name = "obj_sprite";
    Add(liar, "liar");
    EXPECT_EQ(Send("num_sprites?", "sprite"), "3");  // a reply is left in the message
    // Must be empty and not the "3" from the send just before, which shows that a refused delivery
    // does not hand back an older reply.
    EXPECT_EQ(Send("num_sprites?", "liar"), "");
    EXPECT_TRUE(
        Logged("messages: Failed to deliver 'num_sprites?' to 'liar'. A 'obj_sprite' is not of "
               "the class this message acts on"));
}

TEST_F(MessageFixture, RealmCheckInDebugRunsEndsTheProcess) {
    manager.realm_check = true;
    // The statement runs in a child process, so the parent survives the exit. The child swaps the
    // log callback for one that prints to stderr, because that is the stream the expected text is
    // matched against; lines gathered in the fixture's vector would be lost with the child.
    EXPECT_EXIT(
        {
            game_log_console_set(
                [](const TString& line, int) { fprintf(stderr, "%s\n", line.CStr()); });
            Send("activate", "texture", "{activate = true}");
        },
        ::testing::ExitedWithCode(1),
        "messages: Failed to deliver 'activate' to 'texture'. Can't send this message to a "
        "'ent_texture'");
}

TEST_F(MessageFixture, UnknownEntityOrMessageRunsNothing) {
    EXPECT_EQ(Send("pos_set", "nobody", "{x = 9}"), "");
    EXPECT_TRUE(
        Logged("messages: Failed to deliver message 'pos_set' to entity 'nobody'. The "
               "entity doesn't exist."));
    // Starts from an empty log so that the size check proves an unknown message logs exactly one
    // line.
    lines.clear();
    EXPECT_EQ(Send("explode", "door"), "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "messages: Failed to send message 'explode' to entity 'door'. No such "
              "message.");
}

// The tag tells scene objects from inventory items. A derived class such as drawn_object keeps its
// base's "obj", and an entity that is neither has an empty tag.
TEST_F(MessageFixture, SceneObjectsAndItemsCarryTheirTypeTags) {
    EXPECT_EQ(plain.type_tag, "obj");
    EXPECT_EQ(door.type_tag, "obj");
    EXPECT_EQ(item.type_tag, "item");
    EXPECT_TRUE(texture.type_tag.IsEmpty());
}

// Fixes the text form of replies: positions carry six decimals, sizes print as whole numbers, and
// booleans become "true" or "false".
TEST_F(MessageFixture, RepliesAsText) {
    door.x = 12.5f;
    door.width = 64;
    door.height = 10;
    EXPECT_EQ(Send("x?", "door"), "12.500000");
    EXPECT_EQ(Send("dx?", "door"), "64");
    EXPECT_EQ(Send("dy?", "door"), "10");
    door.x = 100;
    door.width = 50;
    door.scale_x = 2;
    door.y = 30;
    door.scale_y = 3;
    // The position is the centre, so the corner lies half the scaled size before it: 100 - 50 * 2
    // / 2 = 50 across and 30 - 10 * 3 / 2 = 15 down, with the height still 10 from above.
    EXPECT_EQ(Send("x_corner?", "door"), "50.000000");
    EXPECT_EQ(Send("y_corner?", "door"), "15.000000");
    EXPECT_EQ(Send("active?", "door"), "false");
    door.active = true;
    EXPECT_EQ(Send("active?", "door"), "true");
    // The quotes inside the text must come back unchanged, without being escaped.
    Send("free_set", "door", "{free = 'note \"q\"'}");
    EXPECT_EQ(Send("free?", "door"), "note \"q\"");
    Send("pos_set", "door", "{x = 7}");
    EXPECT_EQ(door.x, 7);
    EXPECT_EQ(door.y, 0);  // a missing argument reads as 0
    // A message that declares no reply answers with empty text, even when it was delivered.
    EXPECT_EQ(Send("pos_set", "door", "{x = 1, y = 2}"), "");
}

TEST_F(MessageFixture, GenericMessagesOfTwoDEntitiesAndObjects) {
    Send("alpha_set", "plain", "{a = 0.25}");
    Send("scale_xy_set", "plain", "{s_x = 2, s_y = 3}");
    Send("rotation_set", "plain", "{r = 1.5}");
    Send("color_set", "plain", "{c = 0x12345678}");
    Send("clickable_set", "plain", "{clickable = true}");
    // Only h is given; the missing v reads as false, so the vertical flip stays off.
    Send("flip_set", "plain", "{h = true}");
    Send("print_at", "plain", "{x = 5, y = 6}");
    EXPECT_EQ(plain.alpha, 0.25f);
    EXPECT_EQ(plain.scale_y, 3);
    EXPECT_EQ(Send("rotation?", "plain"), "1.500000");
    // Only the low 24 bits are kept: 0x12345678 loses its top byte 0x12 and becomes 0x345678.
    EXPECT_EQ(plain.color, 0x345678);
    EXPECT_TRUE(plain.clickable);
    EXPECT_TRUE(plain.mirror_h);
    EXPECT_FALSE(plain.mirror_v);
    EXPECT_EQ(plain.drawn_x, 5);
    EXPECT_EQ(plain.drawn_y, 6);
    EXPECT_EQ(Send("alpha?", "plain"), "0.250000");

    plain.x = 10;
    plain.y = 20;
    // The click position is relative to the object: 10 + 1 = 11 and 20 + 2 = 22 are what the two
    // queries below report.
    Send("click", "plain", "{x = 1, y = 2}");
    EXPECT_EQ(Send("click_x?", "plain"), "11.000000");
    EXPECT_EQ(Send("click_y?", "plain"), "22.000000");
    Send("activate", "plain", "{activate = false}");
    EXPECT_EQ(Send("active?", "plain"), "false");
    Send("string_plain_set", "plain", "{txt = 'plain'}");
    EXPECT_EQ(plain.shown_text, "plain");
    Send("string_set", "plain", "{id = 'label'}");
    EXPECT_EQ(plain.shown_text, "label");  // no string table in tests: the id is its text
    Send("fade_time_set", "plain", "{t = 0.75}");
    EXPECT_EQ(plain.fade_time, 0.75f);

    // Set to something other than null beforehand, so that finding null afterwards proves item_use
    // was called and was given null for the unknown item name.
    plain.last_item = &plain;
    EXPECT_EQ(Send("use?", "plain", "{item = 'ghost', x = 1, y = 1}"), "false");
    EXPECT_EQ(plain.last_item, nullptr);
    Send("use?", "plain", "{item = 'key'}");
    EXPECT_EQ(plain.last_item, &item);

    plain.drag_dx = 4;
    plain.drag_dy = -2;
    plain.drag_finished = true;
    // The message answers by filling the table it was passed. The nested table is then fetched
    // again through the global `args`, where the values are visible to the script as well.
    Send("simple_drag_nfo", "plain", "{tab = {}}");
    auto info = script.GetGlobalTable("args")->GetTable("tab");
    EXPECT_EQ(info->GetNumber("dx", 0), 4);
    EXPECT_EQ(info->GetNumber("dy", 0), -2);
    EXPECT_TRUE(info->GetBool("finished", false));
}

// The messages of one scene-object kind: a send and what it must leave behind.
struct kind_case {
    const char* message;
    const char* target;
    const char* arguments;
    // The exact reply text; empty for messages that answer nothing and for those that are refused.
    const char* reply;
};

struct KindMessages : MessageFixture {
    // Sends the cases in order to the same entities, so a later case may rely on what an earlier
    // one changed. A mismatch prints the message and its arguments and the run goes on with the
    // next case.
    void Run(const std::vector<kind_case>& cases) {
        for (const kind_case& c : cases) {
            EXPECT_EQ(Send(c.message, c.target, c.arguments), c.reply)
                << c.message << " " << c.arguments;
        }
    }
    // The `info` table of the latest Send. Each send makes a new one, so this has to be called
    // again after it.
    std::unique_ptr<KS50::TLuaTable> Args() {
        return script.GetGlobalTable("args")->GetTable("info");
    }
};

// Frames count from 0 here, unlike sprites and slots: ten frames run from 0 to 9. Rewinding while
// the direction is backward therefore lands on frame 9, and backward_switch then turns the
// direction forward again.
TEST_F(KindMessages, Animation) {
    for (int i = 0; i < 10; ++i) {
        anim.frames.add_frame(std::make_unique<ent_2d>());
    }
    Run({{"speed_set", "anim", "{speed = 12}", ""},
         {"play_set", "anim", "{play = true}", ""},
         {"frame_set", "anim", "{frame = 4}", ""},
         {"frame?", "anim", "{}", "4.000000"},
         {"num_frames?", "anim", "{}", "10"},
         {"complete?", "anim", "{}", "false"},
         {"backward_set", "anim", "{backward = true}", ""},
         {"rewind", "anim", "{}", ""},
         {"frame?", "anim", "{}", "9.000000"},
         {"backward_switch", "anim", "{}", ""},
         {"load_anim_gfx", "anim", "{file = 'walk', ext = 'png'}", ""}});
    EXPECT_EQ(anim.speed, 12);
    // The speed is kept twice, on the object and on its frame list, and speed_set must keep the
    // two equal.
    EXPECT_EQ(anim.frames.anim.speed, 12);
    EXPECT_FALSE(anim.frames.anim.playing);
    EXPECT_FALSE(anim.frames.anim.backward);
    EXPECT_EQ(anim.file_name, "walk");
    EXPECT_EQ(anim.file_ext, "png");
    // No walk0000.png anywhere: the reload leaves no frames.
    EXPECT_EQ(anim.frames.count_get(), 0);
}

// Three sprites make slots 1 to 3 valid. Numbers on either side, 0 and 4, are logged and leave the
// current sprite as it was.
TEST_F(KindMessages, SpriteObjectsCheckTheirSlots) {
    Run({{"num_sprites?", "sprite", "{}", "3"},
         {"set_sprite", "sprite", "{n = 1}", ""},
         {"set_sprite", "sprite", "{n = 4}", ""},
         {"set_sprite", "sprite", "{n = 0}", ""},
         {"load_spr", "sprite", "{file = 'missing.png', slot = 9}", ""},
         {"set_crop", "door", "{x1 = 1, y1 = 2, x2 = 30, y2 = 40}", ""},
         {"crop_calib", "door", "{}", ""}});
    EXPECT_EQ(sprite.sprites->current_index(), 0);
    EXPECT_TRUE(Logged("messages: Message 'set_sprite' to 'sprite': no sprite 4; nothing done."));
    EXPECT_TRUE(Logged("messages: Message 'set_sprite' to 'sprite': no sprite 0; nothing done."));
    EXPECT_TRUE(
        Logged("messages: Message 'load_spr' to 'sprite': no sprite slot 9; nothing done."));
    // The door shows no sprite: its crop goes nowhere. The sprite object's current one takes it.
    Send("set_crop", "sprite", "{x1 = 1, y1 = 2, x2 = 30, y2 = 40}");
    const ent_sprite& shown = *sprite.sprites->sprite_get(0);
    EXPECT_TRUE(shown.crop);
    EXPECT_EQ(shown.crop_x2, 30);
    EXPECT_EQ(shown.crop_y2, 40);
    EXPECT_FALSE(sprite.sprites->sprite_get(1)->crop);

    // Slot 2 exists, so this gets past the slot check and fails at the file lookup instead; the
    // sprite at index 1 must stay without a file name and texture.
    Send("load_spr", "sprite", "{file = 'missing.png', slot = 2}");
    EXPECT_TRUE(Logged("path_helper: File not found: missing.png"));
    EXPECT_TRUE(sprite.sprites->sprite_get(1)->filename.IsEmpty());
    EXPECT_EQ(sprite.sprites->sprite_get(1)->texture, nullptr);  // nothing found, nothing loaded
}

TEST_F(KindMessages, Draggable) {
    drag.drag_x = 3;
    drag.drag_y = 4;
    drag.grab_dx = 5;
    drag.grab_dy = 6;
    Send("on_drag_end_info", "drag", "{info = {}}");
    auto info = Args();
    EXPECT_EQ(info->GetNumber("x", 0), 3);
    // The default "none" comes back only if the message wrote no `obj` key, which separates an
    // absent key from an empty name.
    EXPECT_EQ(info->GetString("obj", "none"), "none");  // nothing dragged: only x and y

    Send("on_drag_begin_info", "drag", "{info = {}}");
    info = Args();
    EXPECT_EQ(info->GetNumber("dy", 0), 6);
    drag.drag_entity_set(&item);
    drag.drag_wanted = true;
    Send("on_drag_leave_info", "drag", "{info = {}}");
    info = Args();
    EXPECT_EQ(info->GetString("obj", ""), "key");
    EXPECT_TRUE(info->GetBool("wanted", false));
    // Read with the default true, so a false result means the key was really written.
    EXPECT_FALSE(info->GetBool("diff_ent", true));
    Send("on_drag_end_info", "drag", "{info = {}}");
    EXPECT_EQ(Args()->GetString("obj", ""), "key");

    // One argument, two types: a name puts another entity in place of the dragged one, while a
    // boolean sets whether the drop is accepted and leaves the dragged entity alone.
    Run({{"on_drag_begin_return_obj", "drag", "{obj = 'door'}", ""},
         {"on_drag_end_return_obj", "drag", "{obj = true}", ""}});
    EXPECT_EQ(drag.drag_entity, &door);
    EXPECT_TRUE(drag.drag_accepted);
}

// Slots count from 1 in messages and from 0 in grid.slots. Worked through for slot 1: dx 5.9 is
// cut to 5, the centre is 10 + 5 / 2 = 12 in whole numbers and 20 + 8 / 2 = 24, and both far edges
// belong to the slot, so (15, 28) hits and (15.5, 28) gives 0. An empty slot_conf makes a slot of
// no size at the origin, which still contains the point (0, 0).
TEST_F(KindMessages, Grid) {
    Run({{"grid_slot_add", "grid",
          "{slot_conf = {x = 10, y = 20, dx = 5.9, dy = 8, align = 'left'}}", ""},
         {"grid_slot_add", "grid", "{slot_conf = {}}", ""},
         {"grid_slot_x?", "grid", "{slot = 1}", "12.000000"},
         {"grid_slot_y?", "grid", "{slot = 1}", "24.000000"},
         {"grid_slot?", "grid", "{x = 15, y = 28}", "1"},
         {"grid_slot?", "grid", "{x = 15.5, y = 28}", "0"},
         {"grid_slot?", "grid", "{x = 0, y = 0}", "2"},
         {"grid_obj?", "grid", "{slot = 3}", ""},
         {"grid_add_pair", "grid", "{obj = 'door', item = 'key'}", ""},
         {"grid_put_item?", "grid", "{slot = 1, item = 'key'}", "true"},
         {"grid_obj?", "grid", "{slot = 1}", "door"},
         {"grid_item?", "grid", "{slot = 1}", "key"},
         {"grid_put_item?", "grid", "{slot = 2, item = 'key'}", "false"},
         {"grid_slot_block", "grid", "{slot = 2, block_cmd = true}", ""},
         // Outside a hook the reaction messages do nothing.
         {"grid_react_allow", "grid", "{allow_cmd = false}", ""},
         {"grid_react_choose_obj", "grid", "{obj = 'usable'}", ""},
         {"grid_react_shift", "grid", "{x = 1, y = -1}", ""},
         {"grid_paint_set", "grid", "{paint_set = true}", ""}});
    // Stops the test if a slot is missing, since the checks below index into the list.
    ASSERT_EQ(grid.slots.size(), 2u);
    EXPECT_EQ(grid.slots[0]->dx, 5);
    EXPECT_EQ(grid.slots[0]->align, "left");
    EXPECT_EQ(grid.slots[1]->align, "center");
    EXPECT_EQ(grid.slots[1]->index, 1);
    EXPECT_EQ(item.current_uses, 0);
    EXPECT_TRUE(door.in_grid);
    EXPECT_TRUE(grid.slots[1]->blocked);
    EXPECT_TRUE(grid.react_allowed);  // as the last put left it
    EXPECT_EQ(grid.react_choice, "");
    EXPECT_EQ(grid.slots[0]->shift_y, 0);
    EXPECT_TRUE(grid.paint);
    EXPECT_TRUE(Logged("messages: Message 'grid_obj?' to 'grid': no slot 3; nothing done."));

    grid.react_object.name = "door";
    Send("grid_react_get", "grid", "{info = {}}");
    EXPECT_EQ(Args()->GetNumber("slot", 0), 0);

    // A reset empties the slots and lifts their blocks but keeps the slots themselves. The door
    // leaves the grid and is inactive afterwards.
    Run({{"grid_reset", "grid", "{}", ""}, {"grid_obj?", "grid", "{slot = 1}", ""}});
    EXPECT_FALSE(door.in_grid);
    EXPECT_FALSE(door.active);
    EXPECT_FALSE(grid.slots[1]->blocked);
    Send("grid_slot_clear", "grid", "{slot = 5}");
    EXPECT_TRUE(Logged("messages: Message 'grid_slot_clear' to 'grid': no slot 5; nothing done."));
}

TEST_F(KindMessages, DoorItemGetSwitchAndUsable) {
    // The key's count goes 2, then 1 after make_use, 3 after two add_use, back to 2 by
    // restore_uses and 7 by set_uses. add_use is not held to the starting number in `uses`, as the
    // 3 shows.
    item.current_uses = 2;
    item.uses = 2;
    usable.using_item.name = "key";
    sw.rot_divisions = 3;
    // Three states are numbered 0 to 2, so state_set with 3 is refused and the state stays at 2.
    sw.states = 3;
    Run({{"door_set_scene", "door", "{scene = 'hall'}", ""},
         {"make_use", "key", "{}", ""},
         {"uses?", "key", "{}", "1"},
         {"add_use", "key", "{}", ""},
         {"add_use", "key", "{}", ""},
         {"uses?", "key", "{}", "3"},
         {"restore_uses", "key", "{}", ""},
         {"uses?", "key", "{}", "2"},
         {"set_uses", "key", "{uses = 7}", ""},
         {"add_item_reject", "key", "{text = 'no'}", ""},
         {"hard_return", "get", "{}", ""},
         {"usable_used_by?", "usable", "{}", "key"},
         {"usable_allow_use", "usable", "{allow = true}", ""},
         {"usable_reject", "usable", "{reject = false}", ""},
         {"usable_no_deactivate", "usable", "{}", ""},
         {"angles_set", "switch", "{angles = {1, nil, 7.0}}", ""},
         {"state_set", "switch", "{state = 2}", ""},
         {"state?", "switch", "{}", "2"},
         {"state_set", "switch", "{state = 3}", ""},
         {"state?", "switch", "{}", "2"},
         {"spin_arrive", "switch", "{}", ""},
         {"angles_set", "switch", "{angles = {4, 5, 6}}", ""}});
    EXPECT_EQ(door.scene, "hall");
    EXPECT_EQ(item.current_uses, 7);
    ASSERT_EQ(item.low_priority_rejections.size(), 1u);
    EXPECT_TRUE(get.active);
    EXPECT_TRUE(usable.use_accepted);
    EXPECT_FALSE(usable.use_rejects);
    EXPECT_FALSE(usable.use_deactivates);
    // A second list replaces the first (appended, it would be ignored and grow each time).
    ASSERT_EQ(sw.angles.size(), 3u);
    EXPECT_EQ(sw.angles[1], 5);
    EXPECT_NEAR(sw.angles[2], 6.0f, 1e-4);
    EXPECT_NEAR(sw.rotation, 6.0f, 1e-4);  // the state stands at its new angle
    EXPECT_TRUE(sw.turning);               // spin_arrive's turn ends at the next frame
    sw.update();
    EXPECT_FALSE(sw.turning);
    // The turn begun by spin_arrive still ends at the angle state 2 had in the first list, brought
    // into one full turn: 7.0 - 6.2832 = 0.7168. The list sent afterwards moves the switch to 6 at
    // once but does not change where the running turn ends.
    EXPECT_NEAR(sw.rotation, 0.7168f, 1e-4);
    EXPECT_TRUE(Logged("messages: Message 'state_set' to 'switch': no state 3; nothing done."));
}

// The fixture arrives as the closure's upvalue, because a Lua C function has no `this`. The first
// argument is pushed on top of the stack for the table wrapper, which is given no index. Returning
// 0 means the script gets no results, so the reply is dropped.
int CallSend(lua_State* state) {
    auto* fixture = static_cast<MessageFixture*>(lua_touserdata(state, lua_upvalueindex(1)));
    lua_pushvalue(state, 1);
    KS50::TLuaTable arguments(state);
    fixture->manager.send("pos_set", "door", arguments);
    return 0;
}

// The windows' script, with `send` (CallSend) among its globals.
KS50::TScript* ScriptWithSend(KS50::TWindowManager& windows, MessageFixture* fixture) {
    // The windows take ownership of the script; the pointer returned from here is borrowed and is
    // good only while they keep it.
    windows.SetScript(std::make_unique<KS50::TWindowScript>());
    KS50::TScript* game = windows.GetScript();
    lua_State* state = game->GetState();
    // Light userdata is a bare pointer that Lua neither copies nor collects, so the fixture must
    // outlive every call to `send`. The closure takes this value off the stack as its single
    // upvalue.
    lua_pushlightuserdata(state, fixture);
    lua_pushcclosure(state, CallSend, 1);
    lua_setglobal(state, "send");
    return game;
}

TEST_F(MessageFixture, DebugRunsTraceTheSenderTheSendAndTheReply) {
    KS50::TWindowManager windows;
    KS50::TScript* game = ScriptWithSend(windows, this);
    debug_mode_set(true);
    std::vector<int> colors;
    // Replaces the fixture's callback for this test in order to catch the colour of each line too.
    game_log_console_set([&](const TString& line, int color) {
        lines.push_back(line.CStr());
        colors.push_back(color);
    });
    game->DoLuaString("function play()\n  send({x = 1, y = 2})\nend\nplay()", -1, 0);
    // Debug mode is global, so it is switched off before the first ASSERT, which would leave the
    // test body on failure with the mode still on.
    debug_mode_set(false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("message: About to send from play (line 2, file ", 0), 0u);
    EXPECT_EQ(lines[1], "message: msg=pos_set to=door x=1.000000 y=2.000000");
    EXPECT_EQ(colors[1], -1);
    // The trace after delivery repeats the line because pos_set has no reply to add to the
    // arguments.
    EXPECT_EQ(lines[2], lines[1]);
    EXPECT_EQ(door.x, 1);

    lines.clear();
    // The manager has its own switch: with it off, debug mode alone traces nothing. The function
    // play is still defined from the first run.
    manager.trace = false;
    debug_mode_set(true);
    game->DoLuaString("play()", -1, 0);
    debug_mode_set(false);
    EXPECT_TRUE(lines.empty());
    windows.Shutdown();
}

// A message's arguments are read with the message and its entity in hand: a wait inside the
// read is refused, so the send finishes before the script waits again, and the windows and the
// script can go while it waits.
TEST_F(MessageFixture, AWaitInsideTheReadOfAMessagesArgumentsIsRefused) {
    KS50::test::TLogCapture log;
    KS50::TWindowManager windows;
    KS50::TScript* game = ScriptWithSend(windows, this);
    // The argument table holds y itself, so __index runs only for the missing x, and that is where
    // the wait is attempted. The chunk merely returns a function; `sent` being 1 shows that this
    // function ran on as far as its last line.
    game->DoLuaString(
        "return function()\n"
        "  send(setmetatable({ y = 2 }, { __index = function() for i = 1, 2 do WaitForMessage() "
        "end end }))\n"
        "  sent = 1; WaitForMessage()\n"
        "end");
    EXPECT_EQ(game->GetGlobalNumber("sent"), 1);
    // The refused wait spoils only the read of x: y is still read and the message is still carried
    // out.
    EXPECT_EQ(door.y, 2);
    EXPECT_NE(log.Text().find("cannot wait inside a table read or callback of native code"),
              std::string::npos)
        << log.Text();
    // The script is still waiting in its final WaitForMessage here, so this also covers shutting
    // down with a suspended script.
    windows.Shutdown();
}

}  // namespace
