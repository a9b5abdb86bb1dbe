// Music programs as a level's table or the music map gives them: the bytes choose steps that
// play a song (its name and time) or go to another step, with hostile numbers (huge, negative,
// non-finite, at the int range's ends), then every step is played from, with hostile step
// indexes too, and the program runs some frames. Whatever the input: nothing overflows, and
// the playing song is one of the program's own. The Lua is built here from a closed
// vocabulary, so nothing loops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/music_context.h"
#include "game/model/frame_time.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kNumbers[] = {
    "0",    "1",     "-1",   "2",     "3",      "-3",  "2147483647", "-2147483648",
    "2^31", "-2^31", "2^63", "1e300", "-1e300", "0/0", "1/0",        "-1/0",
    "0.5",  "-0.5",  "'2'",  "'x'",   "true",   "{}",  "nil",        "4294967295",
};
const char* const kNames[] = {"'a.ogg'", "'b.ogg'", "''", "'sounds/none.ogg'", "7", "{}"};
const int kStepIndexes[] = {0, 1, -1, 2147483647, -2147483647 - 1, 5, 64};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

// The program's Lua table from the bytes: each step takes two or three of them.
std::string ProgramText(const uint8_t* data, size_t size) {
    std::string text = "program = {";
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    for (int steps = 0; at < size && steps < 32; ++steps) {
        const uint8_t kind = next();
        if (kind % 4 == 0) {
            text += "{load = ";
            text += kNames[next() % Count(kNames)];
            text += ", time = ";
            text += kNumbers[next() % Count(kNumbers)];
            text += "},";
        } else if (kind % 4 == 3) {
            text += "7,";  // not a table: the program ends here
        } else {
            text += "{go_to = ";
            text += kNumbers[next() % Count(kNumbers)];
            text += "},";
        }
    }
    return text + "}";
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Check(const music_context& context) {
    if (context.main != nullptr && !context.owns(context.main)) {
        Fail("the playing song is not the program's");
    }
    if (context.position < 0) {
        Fail("the program's position went below its first step");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KS50::TScript* script = new KS50::TScript();
    script->DoLuaString(ProgramText(data, size).c_str());
    std::unique_ptr<KS50::TLuaTable> table = script->GetGlobalTable("program");
    if (!table) {
        return 0;
    }
    music_context context;
    context.program_load(*table, 0.5f);
    const int steps = static_cast<int>(context.program.size());
    for (int step = 0; step < steps; ++step) {
        context.play_step(step, step % 2 == 0);
        Check(context);
    }
    for (int step : kStepIndexes) {
        context.play_step(step, false);
        Check(context);
    }
    game_frame_time_set(0.25f);
    for (int frame = 0; frame < 8; ++frame) {
        context.update();
        Check(context);
    }
    game_frame_time_set(0);
    script->DoLuaString("program = nil");
    return 0;
}
