// The hint task file ("scenes/tasks.lua") as a game maker may write it: the bytes choose its
// entries (names, repeated names, empty texts, numbers, tables, a list cut short) and a stored
// hints table over it (the current task and the done flags, hostile numbers among them); the
// list is loaded, the tasks done by name in the order the bytes give, and the stored table
// read back. Whatever the input: the current task lies in 0 to the number of tasks, and every
// task index the list keeps is one of its tasks. The Lua is built here from a closed
// vocabulary, so nothing loops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/hint_tasks.h"
#include "game/flow/pers_manager.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kEntries[] = {
    "'explore_house'",
    "'light_lamp'",
    "'open_cellar'",
    "'explore_house'",
    "''",
    "7",
    "{}",
    "true",
    "'a b'",
    "'\\0'",
    "nil",
    "0/0",
};
const char* const kNumbers[] = {"0",    "1",     "2",   "-1",  "2147483647", "-2147483648",
                                "2^31", "1e300", "0/0", "1/0", "-1/0",       "'1'"};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Check(const hint_tasks& tasks) {
    if (tasks.cur_task < 0 || tasks.cur_task > tasks.task_count()) {
        Fail("the current task lies outside the list");
    }
    for (const auto& [name, index] : tasks.task_index) {
        if (index < 0 || index >= tasks.task_count()) {
            Fail("a task name points outside the list");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KS50::TScript* script = [] {
        KS50::TFileSystemRoots roots;
        roots.working = ks50_fuzz::ScratchFolder().c_str();
        roots.assets = ks50_fuzz::ScratchFolder().c_str();
        KS50::SetFileSystemRoots(roots);
        return new KS50::TScript();
    }();
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    std::string file = "tasks = {";
    for (int count = next() % 12; count > 0; --count) {
        file += kEntries[next() % Count(kEntries)];
        file += ",";
    }
    file += "}\n";
    std::filesystem::create_directories(ks50_fuzz::ScratchFolder() + "/scenes");
    ks50_fuzz::WriteScratchFile("scenes/tasks.lua", reinterpret_cast<const uint8_t*>(file.data()),
                                file.size());
    KS50::ClearFileIndex();
    KS50::IndexFolder(ks50_fuzz::ScratchFolder().c_str(), "");

    pers_manager pers;
    pers.script = script;
    hint_tasks tasks;
    tasks.load_tasks(*script, pers);
    Check(tasks);
    // Done by name, only names the list has: an unknown one ends the game by design.
    for (int count = next() % 8; count > 0 && tasks.task_count() > 0; --count) {
        tasks.hint_done(tasks.tasks[next() % tasks.task_count()].name, "fuzz");
        Check(tasks);
    }
    std::string stored = "stored = {cur_task = ";
    stored += kNumbers[next() % Count(kNumbers)];
    for (int i = 1; i <= 4; ++i) {
        stored += ", " + std::string(kNumbers[next() % Count(kNumbers)]);
    }
    stored += "}";
    script->DoLuaString(stored.c_str());
    if (std::unique_ptr<KS50::TLuaTable> table = script->GetGlobalTable("stored")) {
        tasks.hints_module.read_table(*table);
        Check(tasks);
        (void)tasks.current_hint_key();
    }
    script->DoLuaString("stored = nil hint_done = nil");
    return 0;
}
