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
// The script runs under the game's own limits (core/script/script_limits.h), its time limit a
// fraction of a second: a hostile loop is stopped by the count hook or the watchdog as in the
// game, and the fuzzer's time-out (a few seconds, scripts/fuzz) makes any way round the limits
// a finding. Besides the state's memory limit, a generated input chooses one block that is
// refused (core/script/script_faults.h). After each input a new call into the script must
// still run, and a command handed to the script's message loop, when it waits in one, must
// run there: a stop that outlived its run, or one that ended the loop, shows as a crash.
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
#include "core/script/lua_function.h"
#include "core/script/script_faults.h"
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
#include "tests/sanitizer_runtime.h"

using namespace KS50;

namespace {

// --- Limits -----------------------------------------------------------------------------------

// The time limit of a run, in seconds of processor time: each call into the script, with the
// calls nested in it, ends within four times this.
constexpr const char* kTimeLimit = "0.05";

int gNow = 1000;

// Whether the command the check hands to the message loop ran.
bool gCommandRan = false;
int MarkCommandRun(lua_State*) {
    gCommandRan = true;
    return 0;
}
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

// A call into the script after the input is a run of its own, which no stop of the input's
// reaches; and a command handed to the message loop the script waits in runs there. Either
// failing is a finding: the process ends at once.
void CheckTheScriptGoesOn(TWorld& world) {
    lua_State* state = world.script->GetMainState();
    const int top = lua_gettop(state);
    if (luaL_loadstring(state, "return 1") == 0) {
        const int status = lua_pcall(state, 0, 1, 0);
        // A state the input left full may refuse even this; any other failure is a stop that
        // outlived its run.
        if (status != 0 && status != LUA_ERRMEM) {
            std::fprintf(stderr, "a call after the input failed: %s\n", lua_tostring(state, -1));
            std::abort();
        }
    }
    lua_settop(state, top);
    if (!world.script->IsWaitingForMessage()) {
        return;
    }
    lua_pushcfunction(state, &MarkCommandRun);
    TLuaFunction command(state);
    gCommandRan = false;
    world.dialogs.manager.OnScriptMessage(nullptr, &command);
    if (!gCommandRan && world.script->IsWaitingForMessage()) {
        std::fprintf(stderr, "a command handed to the message loop did not run\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The limits are the sanitized build's: with Release's, the last line would end an ordinary
    // long library call under the sanitizer, and a run that ends so says nothing of the code.
    const std::string mismatch = ks50_testing::ScriptLimitsSanitizerMismatch();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "lua_api_fuzz: %s\n", mismatch.c_str());
        std::abort();
    }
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
    // A generated input chooses a block to refuse among the first thousands.
    const unsigned long refused =
        size > 2 && data[0] != '-' ? 1 + (data[1] << 4 | data[2] % 16) : 0;
    TSettings::Set("scripttimelimit", kTimeLimit);
    {
        TWorld world;
        RefuseScriptGrowthAt(refused);
        for (const TPiece& piece : pieces) {
            RunCapped(world, piece);
        }
        // Whatever the script started runs a few frames, with messages arriving.
        world.Step(2);
        world.dialogs.manager.OnScriptMessage(
            std::make_unique<TMessage>(TMessage::kModalClosed, "menu", nullptr), nullptr);
        world.Step(2);
        RefuseScriptGrowthAt(0);
        CheckTheScriptGoesOn(world);
    }
    return 0;
}
