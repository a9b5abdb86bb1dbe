// Native functions from Lua: every function a game's scripts can call (the window script's API
// and library, the game's commands, sound and effect commands, messages to entities and text
// entities, the math helpers) called with hostile arguments from every context a script can
// be in. A script comes from a data file: whatever it does, the process must neither crash nor
// corrupt memory nor hang.
//
// An input is either Lua text, when its first byte is '-' (a reproducer starts with a comment
// line saying what it shows; lines "--step" part it into chunks run a frame apart), or bytes
// that drive a generator. Either way it runs in a fresh
// world: a window manager over a screen with its window script, the game's board, sound
// commands and a few entities registered on that script, and a scratch folder with a few
// dialog files. A text that returns a function starts it as the script's coroutine, which the
// world then steps a few frames with the clock moving, the mouse moving and clicking over the
// windows, messages arriving and garbage collected, before the world is torn down.
//
// The generator picks functions by index from the globals found at start-up (whatever is
// registered is fuzzed, with no list here to forget one), argument kinds from bytes (nil,
// wrong types, NaN, infinities, huge and negative numbers, long texts, tables whose metatables
// raise, userdata of other kinds, callbacks that call natives again or wait), and wraps the
// calls in contexts (protected calls, Lua coroutines, callbacks of library functions,
// metamethods, the command queue, the script's coroutine, and calls made while
// that coroutine waits).
//
// A run is capped in instructions, calls and memory so that a hostile loop ends; the cap is
// lifted for the teardown, where a script that never ends shows as a time-out. The caps count
// work, not time, so an input takes the same path on a slow machine as on a fast one and a run
// of fixed inputs finds the same faults on each.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/settings/settings.h"
#include "core/time/app_time.h"
#include "core/window/message.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/board.h"
#include "game/flow/profiles.h"
#include "game/model/ent_text.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/math_functions.h"
#include "game/model/mouse_state.h"
#include "game/model/sound_commands.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"
#include "game/objects/object.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

// --- Caps -----------------------------------------------------------------------------------

constexpr int kInstructionCap = 400000;
constexpr int kHookStep = 100;
// A call, native ones included, counts as this many instructions: natives do far more work
// than an instruction, and a loop of them must end as soon as a loop of arithmetic does.
constexpr int kCallCost = 50;
constexpr long long kMemoryCap = 256ll << 20;
// Growing a large block counts against a budget of its own, spent over the whole run: copying
// and rehashing large blocks takes time in proportion. It also ends the loops the instruction
// cap cannot see: a hook that raises leaves Lua's hooks off until the error is handled, so the
// script's error handler runs uncounted, and a loop there ends only when its memory does.
// Small blocks stay within the plain cap, so native code that makes a message or grows a
// stack outside any protected call still finds memory after a loop spent the budget.
constexpr size_t kLargeBlock = 64 << 10;
constexpr long long kLargeBudget = 16ll << 20;

struct TCaps {
    bool on = false;
    int steps = 0;
    long long used = 0;
    long long large = 0;
};
TCaps gCaps;

// Whether the function on the stack's given level is Lua code.
bool IsLuaLevel(lua_State* state, int level) {
    lua_Debug frame;
    if (lua_getstack(state, level, &frame) == 0 || lua_getinfo(state, "S", &frame) == 0) {
        return false;
    }
    return frame.what != nullptr && frame.what[0] != 'C';
}

void CountSteps(lua_State* state, lua_Debug* event) {
    if (!gCaps.on) {
        return;
    }
    gCaps.steps += event->event == LUA_HOOKCOUNT ? kHookStep : kCallCost;
    // A capped run is stopped at each instruction and at each call made from Lua code: a loop
    // that catches the error in a protected call still ends at its own next call. Calls made
    // from native code go on, as nothing there may expect an error.
    if (gCaps.steps > kInstructionCap && (event->event == LUA_HOOKCOUNT || IsLuaLevel(state, 1))) {
        luaL_error(state, "fuzz: run capped");
    }
}

void* Allocate(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        gCaps.used -= static_cast<long long>(oldSize);
        std::free(block);
        return nullptr;
    }
    const long long grown = static_cast<long long>(newSize) - static_cast<long long>(oldSize);
    const bool large = newSize >= kLargeBlock && grown > 0;
    if (gCaps.on && grown > 0 &&
        (gCaps.used + grown > kMemoryCap || (large && gCaps.large + grown > kLargeBudget))) {
        return nullptr;  // Lua raises a memory error
    }
    void* moved = std::realloc(block, newSize);
    if (moved != nullptr) {
        gCaps.used += grown;
        gCaps.large += large ? grown : 0;
    }
    return moved;
}

int gNow = 1000;
int FakeNow() {
    return gNow;
}

// --- The world ------------------------------------------------------------------------------

// The sound commands' view of the board: the scene objects are the board's, everything else
// is empty.
class TSoundBoard : public sound_command_board, public music_context_link {
public:
    explicit TSoundBoard(board& game) : game_(game) {}

    entity* object_find(const TString& name) override {
        return object_map_find(&game_.registry, nullptr, name);
    }
    entity* scene_object_find(const TString& name) override { return object_find(name); }
    bool pick_item(entity* object, float, float) override {
        inventory_.push_back(object);
        return true;
    }
    entity* inventory_item_at(int index) override {
        return index >= 0 && index < static_cast<int>(inventory_.size())
                   ? inventory_[static_cast<size_t>(index)]
                   : nullptr;
    }
    int inventory_count() override { return static_cast<int>(inventory_.size()); }
    void inventory_clear() override { inventory_.clear(); }
    void inventory_remove(entity* object) override {
        inventory_.erase(std::remove(inventory_.begin(), inventory_.end(), object),
                         inventory_.end());
    }
    entity* dragged_get() override { return nullptr; }
    void drag_cancel() override {}
    void unsaved_item_add(const TString&) override {}
    void draggable_add(entity*) override {}
    void scene_sound_add(object_sound*) override {}
    TString current_scene_name() const override { return game_.current_scene_name(); }
    TString scene_display_name(const TString& scene) override { return scene; }
    void music_map_load(TLuaTable&) override {}
    music_context_link* music_current() override { return this; }
    music_song* music_cue_at(int index) override {
        return index >= 0 && index < 2 ? Song(index) : nullptr;
    }
    void fader_set_time(float) override {}
    void fader_set_max_alpha(float) override {}
    void fader_show(float, float) override {}
    void fader_hide() override {}

    int song_count() const override { return 2; }
    music_song* song_at(int index) const override {
        return index >= 0 && index < 2 ? Song(index) : nullptr;
    }
    void play_interrupt(music_song*, bool) override {}

private:
    // Songs are opaque to the commands: marks stand for them.
    music_song* Song(int index) const {
        return reinterpret_cast<music_song*>(const_cast<char*>(&marks_[index]));
    }

    board& game_;
    std::vector<entity*> inventory_;
    char marks_[2] = {};
};

// Files the scripts can open: a dialog that works, one that fails half-way through its
// description and one that opens itself again.
test::TScratchAssets& Assets() {
    static test::TScratchAssets* assets = [] {
        auto* made = new test::TScratchAssets;
        made->Write("dialogs/menu.lua",
                    "Window{ name = 'menu', w = 200, h = 100, Button{ name = 'quit' }, "
                    "Text{ name = 'label', w = 100, h = 20 } }()\n");
        made->Write("dialogs/bad.lua",
                    "Window{ name = 'bad', Window{ name = 'inner' }, "
                    "function() error('child raised') end }()\n");
        made->Write("dialogs/again.lua",
                    "Window{ name = 'again' }() DoModal('dialogs/again.lua')\n");
        made->Write("scripts/run.lua", "ran = (ran or 0) + 1\n");
        return made;
    }();
    return *assets;
}

// Members in the order they must be made; torn down in reverse, the script first, while the
// board, the entities and the commands its globals reach still live.
class TWorld {
public:
    TWorld() {
        script = dialogs.script;
        lua_State* state = script->GetMainState();
        lua_setallocf(state, &Allocate, nullptr);
        lua_sethook(state, &CountSteps, LUA_MASKCOUNT | LUA_MASKCALL, kHookStep);
        messages.register_messages(*manager);
        register_entity_kind_parents(*manager);
        register_object_kind_parents(*manager);
        manager->realm_check = false;
        game.setup(*script, std::move(manager));
        register_math_functions(*script);
        Add(hero, "hero");
        Add(door, "door");
        Add(label, "label");
        Add(plain, "plain");
        game.set_current_object(&hero);
    }
    ~TWorld() {
        TSettings::Clear();
        profiles::clear();
        mouse_state::get().reset();
        game_frame_time_set(0);
    }

    // Each frame the mouse moves to the next of a few points near the screen's top-left
    // corner, where descriptions put their windows, pressing on some frames and letting go on
    // others: input meets whatever the script made, changed or took away, drags across frames.
    void Step(int frames) {
        static constexpr int kPoints[][2] = {{10, 10}, {100, 12}, {12, 60}, {150, 150}, {5, 400}};
        for (int i = 0; i < frames; ++i) {
            gNow += 150;
            dialogs.manager.Update();
            const int* at = kPoints[frame_ % std::size(kPoints)];
            Mouse(kEventMouseMove, at);
            if (frame_ % 4 == 1) {
                Mouse(kEventLeftButtonDown, at);
            } else if (frame_ % 4 == 3) {
                Mouse(kEventLeftButtonUp, at);
            }
            ++frame_;
        }
    }

    FakePlatformServices platform;
    msg_registry messages;
    board game;
    std::unique_ptr<message_mngr> manager = std::make_unique<message_mngr_realm>(&game.registry);
    TSoundBoard soundBoard{game};
    sound_commands sounds{game.commands, soundBoard};
    object hero;
    obj_door door;
    ent_text label;
    ent_2d plain;
    test::TScriptedScreen dialogs;
    TWindowScript* script = nullptr;

private:
    void Mouse(int kind, const int* at) {
        TEvent event;
        event.kind = kind;
        event.x = at[0];
        event.y = at[1];
        dialogs.manager.HandleEvent(event);
    }
    void Add(entity& e, const char* name) {
        e.name = name;
        game.registry.add(nullptr, &e);
    }

    size_t frame_ = 0;
};

// --- What the generator draws from ----------------------------------------------------------

// Functions to call: every global function of a world that a plain Lua state lacks, less the
// one that ends the process on purpose, plus the library functions that run or suspend code.
struct TCatalogue {
    std::vector<std::string> functions;
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> arguments;  // each message's argument names
};

std::set<std::string> GlobalFunctions(lua_State* state) {
    std::set<std::string> names;
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1)) {
            names.insert(lua_tostring(state, -2));
        }
        lua_pop(state, 1);
    }
    return names;
}

const TCatalogue& Catalogue() {
    static const TCatalogue catalogue = [] {
        TCatalogue made;
        lua_State* plain = luaL_newstate();
        luaL_openlibs(plain);
        const std::set<std::string> library = GlobalFunctions(plain);
        lua_close(plain);
        TWorld world;
        for (const std::string& name : GlobalFunctions(world.script->GetMainState())) {
            if (library.count(name) == 0 && name != "debug_message_fatal") {
                made.functions.push_back(name);
            }
        }
        for (const char* name : {"pcall", "xpcall", "dofile", "require", "coroutine.yield",
                                 "coroutine.resume", "coroutine.wrap", "collectgarbage"}) {
            made.functions.emplace_back(name);
        }
        message_mngr* manager = world.game.messages();
        for (int n = 1; n <= manager->count(); ++n) {
            const message* item = manager->message_at(n);
            made.messages.emplace_back(item->name.CStr());
            std::vector<std::string> names;
            for (const message_argument& argument : item->arguments) {
                names.emplace_back(argument.name.CStr());
            }
            made.arguments.push_back(names);
        }
        return made;
    }();
    return catalogue;
}

const char* const kScalars[] = {"nil",
                                "true",
                                "false",
                                "0",
                                "1",
                                "-1",
                                "2",
                                "7",
                                "0.5",
                                "-7.25",
                                "2^31",
                                "-2^31",
                                "2^31-1",
                                "2^32",
                                "-2^32",
                                "2^53",
                                "1e10",
                                "-1e10",
                                "2e8",
                                "1e9",
                                "65536",
                                "1e300",
                                "-1e300",
                                "0/0",
                                "-(0/0)",
                                "1/0",
                                "-1/0",
                                "''",
                                "'hero'",
                                "'door'",
                                "'label'",
                                "'plain'",
                                "'nope'",
                                "'menu'",
                                "'quit'",
                                "'inner'",
                                "'x'",
                                "'dialogs/menu.lua'",
                                "'dialogs/bad.lua'",
                                "'dialogs/again.lua'",
                                "'scripts/run.lua'",
                                "'sounds/none.ogg'",
                                "'12'",
                                "' 0x10 '",
                                "'-3'",
                                "'nan'",
                                "'1e999'",
                                "'%s%s%n%d'",
                                "'a\\0b'",
                                "'../../etc/passwd'",
                                "string.rep('x', 70000)",
                                "string.rep('\\255\\128', 300)",
                                "'alpha'",
                                "'timed'",
                                "'pos_spiral'",
                                "'tint'",
                                "'rotation'",
                                "'random_interpolated'",
                                "'spline'",
                                "'linear'",
                                "'color'",
                                "'scale'",
                                "'<b>bold<size=900>'",
                                "_SCRIPT",
                                "newproxy(true)",
                                "CreateNamedMessage(1, 'm')",
                                "coroutine.create(print)",
                                "GetTimer",
                                "print",
                                "Yield",
                                "WaitForMessage",
                                "coroutine.yield",
                                "_G"};

const char* const kKeys[] = {"x",           "y",
                             "w",           "h",
                             "name",        "kind",
                             "f",           "con",
                             "intervals",   "turns",
                             "min_value",   "amplitude",
                             "a",           "b",
                             "c",           "first_color",
                             "final_color", "min_rotations",
                             "last_value",  "control_points",
                             "program",     "start_time",
                             "end_time",    "run",
                             "reset",       "no_autoplay",
                             "font",        "size",
                             "color",       "text",
                             "cue",         "idx",
                             "def",         "org",
                             "dest",        "time",
                             "parent",      "typename",
                             "fit",         "align"};

const char* const kWindowTypes[] = {"Window", "Button", "Text",        "TextEdit",
                                    "Bitmap", "Slider", "XSellWindow", "Group"};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

// --- The generator --------------------------------------------------------------------------

// What the world does with one piece of the input.
enum class TAction { kRun, kStart, kStep, kDeliver, kCollect };

struct TPiece {
    TAction action;
    std::string text;
    int number = 0;
};

class TGenerator {
public:
    TGenerator(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool More() const { return at_ < size_; }

    TPiece Piece() {
        const uint8_t b = Next();
        switch (b % 12) {
            case 0:
                return {TAction::kStart, Block(0)};
            case 1:
                return {TAction::kStep, std::string(), 1 + Next() % 4};
            case 2:
                return {TAction::kDeliver, Scalar(), Next() % 16};
            case 3:
                return {TAction::kCollect, std::string()};
            default:
                return {TAction::kRun, Block(0)};
        }
    }

private:
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

    std::string Scalar() { return kScalars[Next() % Count(kScalars)]; }

    // A raising metatable: every access it can answer raises.
    static std::string Raising() {
        return "setmetatable({}, { __index = function() error('index raised') end, "
               "__newindex = function() error('newindex raised') end, "
               "__tostring = function() error('tostring raised') end, "
               "__concat = function() error('concat raised') end, "
               "__lt = function() error('lt raised') end })";
    }

    std::string Table(int depth) {
        std::string text = "{ ";
        const int entries = Next() % 5;
        for (int i = 0; i < entries; ++i) {
            if (Next() % 4 == 0) {
                text += Value(depth + 1) + ", ";
            } else {
                text += std::string(kKeys[Next() % Count(kKeys)]) + " = " + Value(depth + 1) + ", ";
            }
        }
        return text + "}";
    }

    std::string Value(int depth) {
        const uint8_t b = Next();
        if (depth > 2) {
            return kScalars[b % Count(kScalars)];
        }
        switch (b % 16) {
            case 0:
                return Table(depth);
            case 1:
                return Raising();
            case 2:
                return "setmetatable(" + Table(depth) + ", { __index = " + Table(depth) + " })";
            case 3:
                return "function(...) " + Block(depth + 1) + " end";
            case 4:
                return "function() error('callback raised') end";
            case 5:
                return "(function() local t = {} t.parent = t t[1] = t return t end)()";
            default:
                return kScalars[b % Count(kScalars)];
        }
    }

    std::string Arguments(int depth) {
        std::string text;
        const int count = Next() % 6;
        for (int i = 0; i < count; ++i) {
            text += (i == 0 ? "" : ", ") + Value(depth);
        }
        return text;
    }

    std::string Call(int depth) {
        const TCatalogue& catalogue = Catalogue();
        const uint8_t b = Next();
        if (b % 8 == 0 && !catalogue.messages.empty()) {
            // A message to an entity, its arguments by their own names.
            const size_t which = Next() % catalogue.messages.size();
            std::string table = "{ ";
            for (const std::string& name : catalogue.arguments[which]) {
                if (Next() % 4 != 0) {
                    table += name + " = " + Value(depth) + ", ";
                }
            }
            table += "}";
            if (Next() % 8 == 0) {
                table = Value(depth);
            }
            return "msg_send('" + catalogue.messages[which] + "', " + Value(depth) + ", " + table +
                   ")";
        }
        if (b % 8 == 1) {
            return Special(depth);
        }
        const std::string& name = catalogue.functions[Next() % catalogue.functions.size()];
        if (Next() % 2 == 0) {
            return "pcall(" + name + (Next() % 2 ? ", " + Arguments(depth) : "") + ")";
        }
        return name + "(" + Arguments(depth) + ")";
    }

    // Shapes that reach the window script's deeper paths. With KS50_FUZZ_SKIP_KNOWN set, the
    // shapes of faults already known (a guard on the globals, the message finalizer taken
    // away) are left out, so that a search looks past them.
    std::string Special(int depth) {
        static const bool skipKnown = std::getenv("KS50_FUZZ_SKIP_KNOWN") != nullptr;
        const uint8_t shape = Next() % 12;
        if (skipKnown && shape <= 2) {
            return "collectgarbage()";
        }
        switch (shape) {
            case 0:
                return "setmetatable(_G, { __index = function(_, k) error('undeclared ' .. "
                       "tostring(k), 2) end, __newindex = function(t, k, v) rawset(t, k, v) "
                       "end })";
            case 1:
                return "setmetatable(_G, { __newindex = function(_, k) error('assignment to ' .. "
                       "tostring(k), 2) end })";
            case 2:
                return "pcall(function() getmetatable(CreateNamedMessage(1, 'm')).__gc = nil end)";
            case 3:
                return "kept = { SetupXSell, LaunchGameLink, kept }";
            case 4:
                return "if kept then pcall(kept[1]) pcall(kept[2], " + Value(depth) + ") end";
            case 5:
                return Description(depth) + "()";
            case 6:
                return "for i = 1, " + std::to_string(1 + Next() % 3) +
                       " do pcall(WaitForMessage, " + Value(depth) + ") end";
            case 7:
                return "string.find(string.rep('a', 20000), string.rep('a?', 20000))";
            case 8:
                return "table.insert(gCommandQueue, function() " + Block(depth + 1) + " end)";
            case 9:
                return "SetCommand('quit', function() " + Block(depth + 1) + " end)";
            case 10:
                return "repeat local ok, r = pcall(DoModal, " + Value(depth) + ") until true";
            default:
                return "collectgarbage()";
        }
    }

    std::string Description(int depth) {
        std::string text =
            std::string(kWindowTypes[Next() % Count(kWindowTypes)]) + "{ name = " + Scalar();
        const int entries = Next() % 4;
        for (int i = 0; i < entries; ++i) {
            const uint8_t b = Next();
            if (b % 3 == 0 && depth < 2) {
                text += ", " + Description(depth + 1);
            } else if (b % 3 == 1) {
                text += ", function() " + Block(depth + 1) + " end";
            } else {
                text += ", " + std::string(kKeys[Next() % Count(kKeys)]) + " = " + Value(depth + 1);
            }
        }
        return text + " }";
    }

    // Statements in a context.
    std::string Block(int depth) {
        if (depth > 2) {
            return "return nil";
        }
        std::string body;
        const int statements = 1 + Next() % 4;
        for (int i = 0; i < statements; ++i) {
            body += Call(depth + 1) + "\n";
        }
        switch (Next() % 10) {
            case 0:
                return "pcall(function()\n" + body + "end)";
            case 1:
                return "coroutine.wrap(function()\n" + body + "end)()";
            case 2:
                return "string.gsub('ab', '.', function()\n" + body + "end)";
            case 3:
                return "table.sort({ 3, 1, 2 }, function(a, b)\n" + body + "return a < b end)";
            case 4:
                return "tostring(setmetatable({}, { __tostring = function()\n" + body +
                       "return '' end }))";
            case 5:
                return "setmetatable({}, { __call = function()\n" + body + "end })()";
            case 6:
                return "local _ = setmetatable({}, { __index = function()\n" + body + "end }).x";
            case 7:
                return "xpcall(function() error('raised') end, function(e)\n" + body +
                       "return e end)";
            default:
                return body;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// --- Running --------------------------------------------------------------------------------

void RunCapped(TWorld& world, const TPiece& piece) {
    switch (piece.action) {
        case TAction::kRun:
            // Every byte of the input, a zero byte too.
            world.script->DoLuaString(
                TString(piece.text.data(), static_cast<int>(piece.text.size())));
            break;
        case TAction::kStart: {
            const std::string text = "return function()\n" + piece.text + "\nend";
            world.script->DoLuaString(TString(text.data(), static_cast<int>(text.size())));
            break;
        }
        case TAction::kStep:
            world.Step(piece.number);
            break;
        case TAction::kDeliver:
            world.dialogs.manager.OnScriptMessage(
                std::make_unique<TMessage>(piece.number, TString(piece.text.c_str()), nullptr),
                nullptr);
            break;
        case TAction::kCollect:
            lua_gc(world.script->GetMainState(), LUA_GCCOLLECT, 0);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_log_console_set([](const TString&, int) {});
    SetAppTimeSource(&FakeNow);
    Assets();
    if (std::getenv("KS50_FUZZ_SHOW") != nullptr) {
        for (const std::string& name : Catalogue().functions) {
            std::fprintf(stderr, "%s ", name.c_str());
        }
        std::fprintf(stderr, "\n%zu functions, %zu messages\n", Catalogue().functions.size(),
                     Catalogue().messages.size());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TPiece> pieces;
    if (size > 0 && data[0] == '-') {
        // Lua text: parts between lines "--step" run one after the other, a frame apart.
        const std::string text(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find("\n--step\n", start);
            if (end == std::string::npos) {
                end = text.size();
            }
            pieces.push_back({TAction::kRun, text.substr(start, end - start)});
            pieces.push_back({TAction::kStep, std::string(), 1});
            start = end + 8;
        }
    } else {
        TGenerator generator(data, size);
        for (int i = 0; i < 8 && generator.More(); ++i) {
            pieces.push_back(generator.Piece());
        }
        // KS50_FUZZ_SHOW prints what an input stands for: the start of a readable reproducer.
        static const bool show = std::getenv("KS50_FUZZ_SHOW") != nullptr;
        for (const TPiece& piece : show ? pieces : std::vector<TPiece>()) {
            static const char* const kNames[] = {"run", "start", "step", "deliver", "collect"};
            std::fprintf(stderr, "-- %s %d\n%s\n", kNames[static_cast<int>(piece.action)],
                         piece.number, piece.text.c_str());
        }
    }
    gNow = 1000;
    {
        TWorld world;
        gCaps.used = lua_gc(world.script->GetMainState(), LUA_GCCOUNT, 0) * 1024ll;
        gCaps.large = 0;
        gCaps.steps = 0;
        gCaps.on = true;
        for (const TPiece& piece : pieces) {
            RunCapped(world, piece);
        }
        // Whatever the script started runs a few frames, with messages arriving.
        world.Step(2);
        world.dialogs.manager.OnScriptMessage(
            std::make_unique<TMessage>(TMessage::kModalClosed, "menu", nullptr), nullptr);
        world.Step(2);
        gCaps.on = false;
    }
    return 0;
}
