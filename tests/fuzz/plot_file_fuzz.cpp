// Conversation files and saved conversation progress: the bytes choose a file's nodes and
// answers over their keys with hostile values (huge, negative and non-finite numbers, texts
// where numbers belong, tables, functions that raise or replace the globals, metatables that
// raise, nodes that lead to themselves or nowhere) and a saved progress table in both of its
// forms, with lists of any length and entries of any type. The plot is loaded, spent as the
// progress says, walked by choices and steps the bytes pick, and written back. The Lua is
// built here from a closed vocabulary, so nothing loops.
#include <lua.hpp>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/objects/plot.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The '1' becomes a quoted string key in Lua, so it never meets the number 1 from kValues.
const char* const kNames[] = {"a", "b", "c", "", "1"};
const char* const kNodeKeys[] = {"string",    "speaker", "action",   "post_action",
                                 "only_once", "enabled", "next_node"};
const char* const kAnswerKeys[] = {"string", "next_node", "enabled", "always_enabled"};
// Each entry is pasted into the Lua text as it stands, so it must be a complete expression that
// brings its own quotes.
const char* const kValues[] = {
    "0",
    "1",
    "-1",
    "2147483648",
    "-1e300",
    "0/0",
    "1/0",
    "'a'",
    "'b'",
    "'nowhere'",
    "''",
    "true",
    "false",
    "{}",
    "function() end",
    "function() error('raised') end",
    "function() plot = nil plot_head = {} end",
    "setmetatable({}, { __index = function() error('raised') end })",
};

// Binding to the array itself keeps its length; a pointer argument does not compile, which is why
// Table takes key_count separately.
template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

// Turns the input bytes into Lua text, one byte per decision. It keeps the caller's pointer
// without copying, so the bytes must outlive it.
class TBuilder {
public:
    TBuilder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string Value() { return kValues[Next() % Count(kValues)]; }
    std::string Name() { return std::string("'") + kNames[Next() % Count(kNames)] + "'"; }

    // Writes up to five fields, where a repeated key takes its last value. Answers are built by a
    // second call with answers false, so nesting stops there.
    std::string Table(const char* const* keys, size_t key_count, bool answers) {
        std::string text = "{ ";
        const int count = Next() % 6;
        for (int i = 0; i < count; ++i) {
            text += std::string(keys[Next() % key_count]) + " = " + Value() + ", ";
        }
        if (answers && Next() % 2 == 0) {
            text += "answers = { ";
            const int answer_count = Next() % 4;
            for (int i = 0; i < answer_count; ++i) {
                text +=
                    "[" + Name() + "] = " +
                    (Next() % 8 == 0 ? Value() : Table(kAnswerKeys, Count(kAnswerKeys), false)) +
                    ", ";
            }
            text += "}, ";
        }
        return text + "}";
    }
    // With no bytes left each pick is 0, giving "plot_head = 0" and "plot = 0".
    std::string File() {
        std::string text = "plot_head = " + (Next() % 4 == 0 ? Value() : Name()) + "\n";
        switch (Next() % 6) {
            case 0:
                return text + "plot = " + Value();
            case 1:
                return text + "plot = setmetatable({}, { __index = function() error('x') end })";
            default:
                break;
        }
        text += "plot = { ";
        const int nodes = Next() % 5;
        for (int i = 0; i < nodes; ++i) {
            // A raw value may be the key, and 0/0 as a key raises when the chunk runs: plot_head
            // is then already set but plot is not.
            text += "[" + (Next() % 8 == 0 ? Value() : Name()) + "] = " +
                    (Next() % 8 == 0 ? Value() : Table(kNodeKeys, Count(kNodeKeys), true)) + ", ";
        }
        return text + "}";
    }
    std::string Progress() {
        std::string text = "progress = { ";
        const int entries = Next() % 5;
        for (int i = 0; i < entries; ++i) {
            text += "[" + (Next() % 8 == 0 ? Value() : Name()) + "] = ";
            // An entry is either a single value, mostly a name, or a list of up to five.
            if (Next() % 2 == 0) {
                text += Next() % 4 == 0 ? Value() : Name();
            } else {
                text += "{ ";
                const int markers = Next() % 6;
                for (int m = 0; m < markers; ++m) {
                    text += (Next() % 4 == 0 ? Value() : Name()) + ", ";
                }
                text += "}";
            }
            text += ", ";
        }
        if (Next() % 8 == 0) {
            // The closing brace ends the assignment first, so progress exists even if setmetatable
            // raises because progress.a is a string. When progress.a is a list, its missing
            // indexes all answer 'a', so a reader waiting for nil finds no end.
            text += "} setmetatable(progress.a or {}, { __index = function() return 'a' end })";
            return text;
        }
        return text + "}";
    }
    // Past the end it returns 0, which makes the remaining counts zero, so input of any length
    // still gives finished text.
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool rooted = [] {
        KS50::TFileSystemRoots roots;
        roots.working = ks50_fuzz::ScratchFolder().c_str();
        roots.user = ks50_fuzz::ScratchFolder().c_str();
        KS50::SetFileSystemRoots(roots);
        return true;
    }();
    (void)rooted;
    TBuilder builder(data, size);
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the load.
    std::ofstream(ks50_fuzz::ScratchFolder() + "/talk.lua") << builder.File();

    // Declared before the graph and the tables so that the Lua state is destroyed after them.
    KS50::TScript script;
    plot graph;
    graph.load(script, "user:talk.lua");
    script.DoLuaString(builder.Progress().c_str());
    if (std::unique_ptr<KS50::TLuaTable> progress = script.GetGlobalTable("progress")) {
        graph.spent_restore(*progress);
    }
    // The low two bits pick the call and the rest its argument: 14 gives go_to with kNames[3], the
    // empty name.
    for (int step = 0; step < 8; ++step) {
        const uint8_t choice = builder.Next();
        switch (choice % 4) {
            case 0:
                graph.advance();
                break;
            case 1:
                // Ranges from -1 (byte 1) to 3 (byte 17), though a generated node has at most
                // three answers.
                graph.choose(choice / 4 % 5 - 1);
                break;
            case 2:
                graph.go_to(kNames[choice / 4 % Count(kNames)]);
                break;
            default:
                graph.set_previous(kNames[choice / 4 % Count(kNames)]);
                break;
        }
        // The results are dropped; the reads only have to survive whatever node the step led to.
        graph.current_string();
        graph.previous_string();
        graph.answer_string(choice % 3);
    }
    lua_State* state = script.GetState();
    // The new table must be on the stack before the wrapper is constructed, since that is given
    // only the state.
    lua_newtable(state);
    KS50::TLuaTable written(state);
    graph.spent_write(written);
    return 0;
}
