/*
 * Writes trees of named values as Lua table text, runs that text back in an environment without
 * globals, and compares the results. For the round trip, Declare binds a record twice: first to
 * build a tree from its members, then to fill a second record from the table the text produced,
 * after which both trees must write the same bytes. The other cases cover the sinks the text goes
 * to: a growing string that can end up as a script global, and files opened by plain path or
 * through "user:".
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/datatype.h"
#include "game/model/fh_wrapper.h"
#include "game/model/game_log.h"
#include "game/model/lua_text.h"
#include "game/model/saved_text.h"
#include "game/model/var_bind_callback_table.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/temp_folder.h"

namespace {

using KS50::TString;

// Takes used() bytes instead of stopping at the terminator, so a wrong count shows up in the
// comparison.
std::string Text(const fh_wrapper_string& sink) {
    return std::string(sink.buffer(), sink.used());
}

// The table takes ownership of the new node. The returned pointer is for setting the value
// afterwards and is valid as long as the table keeps the node.
template <typename T>
T* AddNamed(dt_table& table, const char* name, const char* default_text = "") {
    auto value = std::make_unique<T>();
    value->name = name;
    value->default_text = default_text;
    T* raw = value.get();
    table.add_child(std::move(value));
    return raw;
}

TEST(SaveText, SevenLineExampleByteForByte) {
    dt_table items;
    items.name = "items";
    dt_table* key = AddNamed<dt_table>(items, "key");
    AddNamed<dt_bool>(*key, "active", "false")->value = true;
    // A rational gets the suffix _rational on its key and six decimals, so 0.5 under fade_time
    // becomes fade_time_rational = 0.500000.
    AddNamed<dt_rational>(*key, "fade_time", "0")->value = 0.5f;
    AddNamed<dt_string>(*key, "free_text")->value = "a\"b";
    fh_wrapper_string sink;
    items.write(sink, 0, false);
    EXPECT_EQ(Text(sink),
              "items = {\n"
              "\tkey = {\n"
              "\t\tactive = true,\n"
              "\t\tfade_time_rational = 0.500000,\n"
              "\t\tfree_text = \"a\\\"b\",\n"
              "\t},\n"
              "}\n");
}

// A full write leaves out values that equal their default, here same and empty. A changes-only
// write compares with loaded_text instead.
TEST(SaveText, DefaultFilterAndChangesOnly) {
    dt_table table;
    dt_number* same = AddNamed<dt_number>(table, "same", "3");
    same->value = 3;
    same->loaded_text = "3";
    dt_number* moved = AddNamed<dt_number>(table, "moved", "3");
    moved->value = 4;
    moved->loaded_text = "4";
    AddNamed<dt_rational>(table, "zero", "0")->loaded_text = "0.000000";  // differs from "0"
    AddNamed<dt_string>(table, "empty");
    // A child without a name is written as a bare array item, after the named ones.
    auto unnamed = std::make_unique<dt_number>();
    unnamed->value = 8;
    unnamed->loaded_text = "8";
    table.add_child(std::move(unnamed));

    fh_wrapper_string all;
    table.write(all, 0, false);
    EXPECT_EQ(Text(all), "{\n\tmoved = 4,\n\tzero_rational = 0.000000,\n\t8,\n}\n");

    // Now same holds 5 against a loaded "3" and is the one change; moved still matches its loaded
    // "4". The indent of 1 puts a tab before the braces and a comma after the closing one, which
    // the outermost level does not have.
    same->value = 5;
    fh_wrapper_string changes;
    table.write(changes, 1, true);
    EXPECT_EQ(Text(changes), "\t{\n\t\tsame = 5,\n\t},\n");
}

TEST(SaveText, NonFiniteFloatsKeepTheChunkValid) {
    dt_table table;
    AddNamed<dt_rational>(table, "up")->value = INFINITY;
    AddNamed<dt_rational>(table, "down")->value = -INFINITY;
    AddNamed<dt_rational>(table, "odd")->value = NAN;
    table.name = "t";
    fh_wrapper_string sink;
    table.write(sink, 0, false);
    // Children come out sorted by name, not in the order they were added. Lua reads 1e999 as
    // infinity because it overflows a double, and 0/0 gives NaN; a printed inf or nan would be
    // read as a variable name.
    EXPECT_EQ(Text(sink),
              "t = {\n\tdown_rational = -1e999,\n\todd_rational = 0/0,\n"
              "\tup_rational = 1e999,\n}\n");
    KS50::TScript script;
    auto env = saved_text_run(script.GetState(), sink.buffer(), sink.used(), "=t");
    ASSERT_NE(env, nullptr);
    auto t = env->GetTable("t");
    EXPECT_TRUE(std::isinf(t->GetNumber("up_rational", 0)));
    EXPECT_TRUE(std::isnan(t->GetNumber("odd_rational", 0)));
}

TEST(SaveText, FunctionSourceEndingInCrLfWritesAnEmptyLastLine) {
    dt_function fn;
    fn.name = "on_click";
    // Two line ends split the source into three lines, the last one empty. The quoted copy keeps
    // \r\n as escapes, while the function body drops the \r and indents each line, so the empty
    // one appears as three tabs.
    fn.source = "a = 1\r\nb = \"x\"\r\n";
    fh_wrapper_string sink;
    fn.write(sink, 1, false);
    EXPECT_EQ(Text(sink),
              "\ton_click_fnc_text = \"a = 1\\r\\nb = \\\"x\\\"\\r\\n\",\n"
              "\ton_click_fnc = \n"
              "\t\tfunction()\n"
              "\t\t\ta = 1\n"
              "\t\t\tb = \"x\"\n"
              "\t\t\t\n"
              "\t\tend,\n");
    // In changes-only mode this function writes nothing, not even its key.
    fh_wrapper_string changes;
    fn.write(changes, 1, true);
    EXPECT_EQ(changes.used(), 0);
}

TEST(SaveText, QuotedTextsAndKeysStayInsideTheirLiterals) {
    dt_table table;
    table.name = "t";
    // The text passes through c_str(), so it stops at the zero byte and the value is just "nul".
    // The control bytes are therefore tested below by calling lua_append_quoted with a length.
    AddNamed<dt_string>(table, "end")->value = std::string("nul\0ctl\x01\x1b", 9).c_str();
    AddNamed<dt_string>(table, "a b")->value = "x";
    fh_wrapper_string sink;
    table.write(sink, 0, false);
    // "a b" is no identifier and "end" is a reserved word, so both keys need the bracketed form to
    // parse.
    EXPECT_EQ(Text(sink), "t = {\n\t[\"a b\"] = \"x\",\n\t[\"end\"] = \"nul\",\n}\n");

    // Control bytes the backslash table misses become decimal escapes.
    std::string line;
    // The '1' after the zero byte checks that escapes are padded to three digits: \0001 reads back
    // as a zero and a '1', whereas \01 would be a single byte of value 1.
    const char bytes[] = {'a', 0, '1', 1, 27, 127};
    lua_append_quoted(line, bytes, sizeof bytes);
    EXPECT_EQ(line, "\"a\\0001\\001\\027\\127\"");
}

// Every kind of property, declared the way an entity declares its own.
struct record {
    int number = 0;
    float rational = 0;
    TString text;
    bool flag = false;
    std::unique_ptr<KS50::TLuaFunction> function;
    TString display;
    obj_ref object;
    obj_list_ref objects;
    float floats[3] = {0, 0, 0};
    TString nasty_key_value;
};

// If quoting failed, this text would close its literal and add a field named injected, which the
// tests look for.
const char* const kInjection = "\", injected = true, x = \"";
// Holds a quote, a backslash, CR, LF, a tab, the end mark of a long string and a two-byte UTF-8
// letter.
const char* const kNasty = "q\"b\\s\rc\nl\tt]]\xc3\xa9";

// Used for both saving and loading, so keys and types agree in both directions. One descriptor is
// reused throughout: member and type must be right at each bind, and a type left alone carries
// over from the bind before.
void Declare(var_bind_callback& binder, record& r) {
    var_bind_desc desc;
    desc.member = &r.number;
    desc.type = kVarInt;
    binder.bind(desc, "number");
    desc.member = &r.rational;
    desc.type = kVarFloat;
    binder.bind(desc, "rational");
    desc.member = &r.flag;
    desc.type = kVarBool;
    binder.bind(desc, "flag");
    desc.member = &r.function;
    desc.type = kVarFunction;
    binder.bind(desc, "on_click");
    desc.member = &r.display;
    desc.type = kVarGameString;
    binder.bind(desc, "label");
    desc.member = &r.object;
    desc.type = kVarObject;
    binder.bind(desc, "target");
    desc.member = &r.objects;
    desc.type = kVarObjectList;
    binder.bind(desc, "group");
    // enter opens a nested table under the given key. Each successful enter is paired with a
    // leave, or the following properties would land one level too deep.
    if (binder.enter(kNasty)) {
        desc.member = &r.text;
        desc.type = kVarString;
        binder.bind(desc, kInjection);
        // The type is still kVarString from the bind above.
        desc.member = &r.nasty_key_value;
        binder.bind(desc, "end");
        binder.leave();
    }
    if (binder.enter("floats")) {
        for (int i = 0; i < 3; ++i) {
            desc.member = &r.floats[i];
            desc.type = kVarFloat;
            // Lua arrays start at 1, so floats[0] is bound to index 1.
            binder.bind_index(desc, i + 1);
        }
        binder.leave();
    }
}

std::string Written(dt_table& root) {
    fh_wrapper_string sink;
    root.write(sink, 0, false);
    return Text(sink);
}

TEST(SaveText, RoundTripOfEveryKindThroughAnEmptyEnvironment) {
    record first;
    first.number = -12;
    first.rational = 2.25f;
    first.flag = true;
    first.object.name = kInjection;
    first.objects.names = kNasty;
    first.text = kNasty;
    first.nasty_key_value = kInjection;
    first.floats[0] = 1.5f;
    first.floats[1] = -0.0f;  // Lua 5.1 would read a later 0 of the chunk as this -0
    first.floats[2] = -3.0f;
    dt_table root1;
    root1.name = "state";
    var_bind_callback_table binder1;
    binder1.node = &root1;
    // This binder has no current table to read from; force makes it build the tree from the
    // record's members.
    binder1.force = true;
    Declare(binder1, first);
    // The function's source and the label's id are set on the nodes, since the record has no
    // member holding either of them.
    static_cast<dt_function*>(root1.child_named("on_click"))->source = "return 7\r\n";
    static_cast<dt_game_string*>(root1.child_named("label"))->string_id = kInjection;
    const std::string text = Written(root1);
    EXPECT_EQ(text.find("-0.000000"), std::string::npos) << text;

    // Declared before env, state and second, the script is destroyed after them, so objects tied
    // to its Lua state go first.
    KS50::TScript script;
    auto env = saved_text_run(script.GetState(), text.data(), text.size(), "=saved");
    ASSERT_NE(env, nullptr) << text;
    // Checked at both levels, as a broken key or value could add the field to the environment or
    // to the state table.
    EXPECT_FALSE(env->GetBool("injected", false));
    auto state = env->GetTable("state");
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->GetBool("injected", false));

    record second;
    dt_table root2;
    root2.name = "state";
    var_bind_callback_table binder2;
    binder2.node = &root2;
    // With current set, the second pass reads the members from the loaded table; Declare itself is
    // unchanged.
    binder2.current = state.get();
    Declare(binder2, second);
    EXPECT_EQ(Written(root2), text);
    EXPECT_EQ(second.number, -12);
    EXPECT_EQ(second.rational, 2.25f);
    EXPECT_TRUE(second.flag);
    EXPECT_EQ(second.text, kNasty);
    EXPECT_EQ(second.nasty_key_value, kInjection);
    EXPECT_EQ(second.object.name, kInjection);
    EXPECT_EQ(second.objects.names, kNasty);
    EXPECT_EQ(second.display, kInjection);  // no string table: the id is its own text
    EXPECT_EQ(second.floats[0], 1.5f);
    EXPECT_EQ(second.floats[2], -3.0f);
    ASSERT_NE(second.function, nullptr);
    // Call(1) asks for one result, which stays on the Lua stack until it is popped.
    second.function->Call(1);
    EXPECT_EQ(lua_tonumber(script.GetState(), -1), 7);
    lua_pop(script.GetState(), 1);
}

TEST(SavedText, RunsWithoutGlobalsAndRefusesBytecode) {
    KS50::TScript script;
    // The assignment to print touches the chunk's own environment, and type is nil there, so x is
    // never set and its default "none" comes back.
    const std::string grab = "print = nil; x = type";
    auto env = saved_text_run(script.GetState(), grab.data(), grab.size(), "=t");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetString("x", "none"), "none");
    EXPECT_EQ(script.GetGlobalFunction("print") != nullptr, true);

    // Precompiled Lua chunks start with the escape byte 0x1b, which is enough to have this one
    // refused.
    const std::string bytecode = "\x1bLua\x51";
    TString error;
    EXPECT_EQ(saved_text_run(script.GetState(), bytecode.data(), bytecode.size(), "=b", &error),
              nullptr);
    EXPECT_EQ(error, "precompiled chunks are refused");
    const std::string broken = "x = {";
    EXPECT_EQ(saved_text_run(script.GetState(), broken.data(), broken.size(), "=b"), nullptr);
    // Neither the successful run nor the two failures leave anything on the stack.
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST(StringSink, GrowsPastItsFirstBlockAndStaysTerminated) {
    fh_wrapper_string sink;
    EXPECT_EQ(sink.capacity(), fh_wrapper_string::kGrowStep);
    EXPECT_EQ(sink.buffer()[0], 0);
    const std::string big(40000, 'x');
    sink.write(big.c_str());
    sink.printf("%s|%d", "\xc3\xa9t\xc3\xa9", 5);
    sink.put_char('!');
    // The 8 bytes are five for the accented word (2 + 1 + 2), two for "|5" and one for "!".
    EXPECT_EQ(sink.used(), 40000 + 8);
    // The total no longer fits one step, so the buffer has grown to two.
    EXPECT_EQ(sink.capacity(), 2 * fh_wrapper_string::kGrowStep);
    EXPECT_EQ(Text(sink), big + "\xc3\xa9t\xc3\xa9|5!");
    EXPECT_EQ(sink.buffer()[sink.used()], 0);
}

TEST(StringSink, CloseSetsTheWindowScriptGlobalOrRefusesTheName) {
    KS50::TWindowManager manager;
    manager.SetScript(std::make_unique<KS50::TWindowScript>());
    KS50::TScript* script = manager.GetScript();
    std::vector<std::string> lines;
    game_log_console_set([&](const TString& line, int) { lines.push_back(line.CStr()); });

    fh_wrapper_string named;
    named.open("saved");
    named.write(kInjection);
    named.write(kNasty);
    named.close();
    // Both writes arrive joined and unaltered, quotes and line ends included.
    EXPECT_EQ(script->GetGlobalString("saved"), TString(kInjection) + kNasty);
    EXPECT_EQ(script->GetGlobalString("injected"), "");

    // Closing a sink that was never opened with a name stores nothing and logs nothing.
    fh_wrapper_string unnamed;
    unnamed.write("x");
    unnamed.close();
    EXPECT_TRUE(lines.empty());

    // None of these is a plain Lua name: the first holds an assignment, the second is reserved and
    // the third is a field path. Each close logs one refusal.
    for (const char* name : {"a = 1 b", "end", "x.y"}) {
        fh_wrapper_string refused;
        refused.open(name);
        refused.write("text");
        refused.close();
    }
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "script: Refused to store text in the global 'a = 1 b': not a Lua name");
    EXPECT_EQ(script->GetGlobalNumber("a"), 0);
    game_log_console_set(nullptr);
    manager.Shutdown();
}

// Binary mode keeps line ends untranslated, so the comparison is byte for byte.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FileSinks, WriteAppendAndReadModesOnRealFiles) {
    KS50::test::TTempFolder folder;
    const std::string path = folder.File("plain.txt");
    {
        fh_wrapper_file sink;
        ASSERT_TRUE(sink.open(path.c_str()));
        sink.write("one ");
        sink.printf("%d %s", 2, "\xc3\xa9");
        sink.put_char('\n');
        // left open: the destructor closes and flushes it
    }
    {
        fh_wrapper_file sink;
        // Mode 2 appends: the first sink's line stays and "more" follows it. The default mode used
        // above writes, and mode 0 reads, so opening an absent file with it fails.
        sink.mode = 2;
        ASSERT_TRUE(sink.open(path.c_str()));
        sink.write("more");
        sink.close();
        sink.write("ignored after close");
    }
    EXPECT_EQ(ReadFile(path), "one 2 \xc3\xa9\nmore");
    fh_wrapper_file missing;
    missing.mode = 0;
    EXPECT_FALSE(missing.open(folder.File("absent.txt").c_str()));

    // Points the "user:" root at the temporary folder, which is why user:virtual.txt can be read
    // back there by its real path.
    KS50::testing_files::RootFilesIn(folder.Path());
    fh_wrapper_tfile tfile;
    ASSERT_TRUE(tfile.open("user:virtual.txt"));
    tfile.write("a");
    tfile.printf("%s=%i", "b", 3);
    tfile.put_char('\n');
    tfile.close();
    tfile.write("lost");
    EXPECT_EQ(ReadFile(folder.File("virtual.txt")), "ab=3\n");
}

}  // namespace
