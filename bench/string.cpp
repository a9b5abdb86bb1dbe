// TString and Format costs. Allocations are counted by wrapping the C allocator (string blocks
// come from malloc, and operator new ends there too), and reported per iteration as "allocs".
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text/format.h"
#include "core/text/string.h"

extern "C" {
// Times TString and Format operations, several beside std::string or snprintf doing comparable
// work, and counts the heap allocations of some. The malloc, calloc and realloc defined below add
// to one process-wide counter and forward to glibc's own entry points, declared here. A benchmark
// that wants the figure makes its inputs first and then an AllocationCounter, which compares the
// counter before and after the timed loop. The BENCHMARK lines register the functions during
// static initialization, and the main at the end runs them.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {
// Constant-initialized, so it is ready for allocations made while other static objects are still
// being constructed. Every thread adds to it.
std::atomic<long> gAllocations{0};
}

// Must forward to the __libc_ name: a call to malloc here would recurse. free is not replaced,
// since the blocks still come from glibc's heap. Relaxed order is enough because the counter
// guards no other data.
extern "C" void* malloc(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

// Each call counts as one allocation, even when the block is resized in place.
extern "C" void* realloc(void* pointer, std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

using namespace KS50;

namespace {

// Counts allocations made inside the timed loop.
class AllocationCounter {
public:
    // The starting count is taken here, so whatever a benchmark builds above its counter stays out
    // of the figure.
    explicit AllocationCounter(benchmark::State& state) : state_(state), start_(gAllocations) {}
    // Reports when the benchmark function returns. kAvgIterations divides by the iteration count:
    // 2,000 allocations over 1,000 iterations show as 2. Anything else in the process that
    // allocates during this span is included.
    ~AllocationCounter() {
        const double made = static_cast<double>(gAllocations - start_);
        state_.counters["allocs"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long start_;
};

// Four characters take 1 + 2 + 3 + 4 = 10 bytes, so 200 characters make 500 bytes. A count of zero
// or less gives an empty string.
std::string NonAsciiText(int characters) {
    // A mix of one-, two-, three- and four-byte characters.
    static const char* const kPieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
    std::string text;
    for (int i = 0; i < characters; ++i) {
        text += kPieces[i % 4];
    }
    return text;
}

void BM_ConstructShort(benchmark::State& state) {
    AllocationCounter count(state);
    for (auto _ : state) {
        TString text("a settings key");
        benchmark::DoNotOptimize(text.Data());
    }
}
BENCHMARK(BM_ConstructShort);

void BM_ConstructStdStringShort(benchmark::State& state) {
    AllocationCounter count(state);
    for (auto _ : state) {
        // At 29 characters this exceeds the inline buffer of the common standard libraries (15
        // characters in libstdc++, 22 in libc++), so the figure includes a heap block. The
        // 14-character text of the TString case would fit inline.
        std::string text("a settings key that is longer");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ConstructStdStringShort);

void BM_Copy(benchmark::State& state) {
    const TString source(NonAsciiText(200).c_str());
    AllocationCounter count(state);
    for (auto _ : state) {
        TString copy(source);
        benchmark::DoNotOptimize(copy.Data());
    }
}
BENCHMARK(BM_Copy);

void BM_CopyAndAssign(benchmark::State& state) {
    const TString a("first text");
    const TString b("second text");
    TString target;
    AllocationCounter count(state);
    for (auto _ : state) {
        // Two assignments per iteration, with different texts, so neither assigns the value that
        // the target already holds.
        target = a;
        target = b;
        benchmark::DoNotOptimize(target.Data());
    }
}
BENCHMARK(BM_CopyAndAssign);

void BM_CompareLess(benchmark::State& state) {
    // The texts differ first at index 35 of 40, so the order is decided only after a long common
    // prefix.
    const TString a("textures/scenes/garden/background_01.png");
    const TString b("textures/scenes/garden/background_02.png");
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a < b);
    }
}
BENCHMARK(BM_CompareLess);

void BM_CompareEqual(benchmark::State& state) {
    const TString a("textures/scenes/garden/background_01.png");
    // Built separately from the same characters instead of copied from a. With equal texts there
    // is no mismatch to end the comparison early.
    const TString b("textures/scenes/garden/background_01.png");
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
}
BENCHMARK(BM_CompareEqual);

void BM_LengthCached(benchmark::State& state) {
    const TString text(NonAsciiText(1000).c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.Length());
    }
}
BENCHMARK(BM_LengthCached);

// Counting once per block: construction plus the first Length.
void BM_LengthFirstCount(benchmark::State& state) {
    const std::string bytes = NonAsciiText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Made anew in each iteration; a text kept across iterations would have its characters
        // counted only once.
        TString text(bytes.c_str());
        benchmark::DoNotOptimize(text.Length());
    }
    state.SetComplexityN(state.range(0));
}
// Runs 100, 1,000, 10,000 and 100,000 characters. Complexity fits a growth curve to the times,
// using the N that each run sets.
BENCHMARK(BM_LengthFirstCount)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

// Walking the whole text by ascending index: linear overall when each step costs the same.
void BM_CharAtWalkAscending(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    const TString text(NonAsciiText(characters).c_str());
    for (auto _ : state) {
        TCodePoint sum = 0;
        for (int i = 0; i < characters; ++i) {
            // The index counts characters, not bytes: 100 characters here occupy 250 bytes.
            sum += text.CharAt(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_CharAtWalkAscending)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

void BM_CharAtWalkDescending(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    const TString text(NonAsciiText(characters).c_str());
    for (auto _ : state) {
        TCodePoint sum = 0;
        // Starts at the last valid index. The text matches the ascending walk's, so only the
        // direction differs.
        for (int i = characters - 1; i >= 0; --i) {
            sum += text.CharAt(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_CharAtWalkDescending)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

void BM_CharAtWalkAscii(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    // One byte per character, so byte and character offsets coincide. Compare its items per second
    // with the mixed text's run of 100,000.
    const TString text(std::string(static_cast<std::size_t>(characters), 'x').c_str());
    for (auto _ : state) {
        TCodePoint sum = 0;
        for (int i = 0; i < characters; ++i) {
            sum += text.CharAt(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_CharAtWalkAscii)->Arg(100000);

void BM_FindAscii(benchmark::State& state) {
    std::string bytes(10000, 'a');
    // No earlier character can start a match, so the search has to pass all 10,000 before it
    // succeeds.
    bytes += "needle";
    const TString text(bytes.c_str());
    const TString needle("needle");
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.Find(needle));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}
BENCHMARK(BM_FindAscii);

void BM_FindNonAscii(benchmark::State& state) {
    std::string bytes = NonAsciiText(10000);
    bytes += "needle";
    const TString text(bytes.c_str());
    const TString needle("needle");
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.Find(needle));
    }
    // The rate is in bytes: 10,000 mixed characters are 25,000 bytes, plus 6 for the needle.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}
BENCHMARK(BM_FindNonAscii);

void BM_FindCharReverse(benchmark::State& state) {
    const TString text("common:profiles/player one/saved games/slot_03.sav");
    for (auto _ : state) {
        // The last slash has 11 characters after it and two other slashes before it.
        benchmark::DoNotOptimize(text.FindChar('/', kStringReverse));
    }
}
BENCHMARK(BM_FindCharReverse);

void BM_AppendCharBuild(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    AllocationCounter count(state);
    for (auto _ : state) {
        TString text;
        for (int i = 0; i < characters; ++i) {
            // Even turns append a character of two bytes in UTF-8, odd turns one of a single byte.
            // The text starts empty, so the allocation count shows how its storage grows.
            text.AppendChar(i % 2 ? 'x' : 0xE9);
        }
        benchmark::DoNotOptimize(text.Data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendCharBuild)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

// Format against snprintf on the same work. snprintf writes into a stack buffer and makes no
// string; "SnprintfToString" adds making the TString result, the fair comparison.
void BM_FormatTextAndInt(benchmark::State& state) {
    const TString key("volume");
    AllocationCounter count(state);
    for (auto _ : state) {
        TString text = Format("%s=%d", key, 42);
        benchmark::DoNotOptimize(text.Data());
    }
}
BENCHMARK(BM_FormatTextAndInt);

void BM_SnprintfTextAndInt(benchmark::State& state) {
    const TString key("volume");
    for (auto _ : state) {
        char buffer[64];
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer), "%s=%d", key.CStr(), 42));
        // Makes the compiler treat the buffer's bytes as read, not just the returned length.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfTextAndInt);

void BM_SnprintfToStringTextAndInt(benchmark::State& state) {
    const TString key("volume");
    for (auto _ : state) {
        char buffer[64];
        const int length = std::snprintf(buffer, sizeof(buffer), "%s=%d", key.CStr(), 42);
        // snprintf returns the length the full output needs, even when it truncates. Here
        // "volume=42" gives 9, well inside the buffer; with longer input the length could run past
        // it.
        TString text(buffer, length);
        benchmark::DoNotOptimize(text.Data());
    }
}
BENCHMARK(BM_SnprintfToStringTextAndInt);

void BM_FormatLogLine(benchmark::State& state) {
    AllocationCounter count(state);
    for (auto _ : state) {
        TString text = Format("DX Error: %s (0x%x), File %s, Line %d", "D3DERR_INVALIDCALL",
                              0x8876086c, "rendererimpl", 1234);
        benchmark::DoNotOptimize(text.Data());
    }
}
BENCHMARK(BM_FormatLogLine);

void BM_SnprintfLogLine(benchmark::State& state) {
    for (auto _ : state) {
        char buffer[128];
        benchmark::DoNotOptimize(
            std::snprintf(buffer, sizeof(buffer), "DX Error: %s (0x%x), File %s, Line %d",
                          "D3DERR_INVALIDCALL", 0x8876086cu, "rendererimpl", 1234));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfLogLine);

void BM_FormatFloats(benchmark::State& state) {
    for (auto _ : state) {
        TString text = Format("pos %5.2f, %5.2f scale %.02f", 12.5f, 300.25, 0.75);
        benchmark::DoNotOptimize(text.Data());
    }
}
BENCHMARK(BM_FormatFloats);

void BM_SnprintfFloats(benchmark::State& state) {
    for (auto _ : state) {
        char buffer[128];
        // Writes "pos 12.50, 300.25 scale 0.75": the width 5 is a minimum, so 300.25 keeps its six
        // characters.
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer),
                                               "pos %5.2f, %5.2f scale %.02f", 12.5, 300.25, 0.75));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfFloats);

void BM_FormatPositional(benchmark::State& state) {
    const TString label("You found %2% of %1% hidden objects in %3%.");
    const TString place("the garden");
    for (auto _ : state) {
        // The numbers in the label pick arguments by position, so 7 comes before 12 in the text
        // although it is passed second.
        TString text = Format(label, 12, 7, place);
        benchmark::DoNotOptimize(text.Data());
    }
}
BENCHMARK(BM_FormatPositional);

void BM_SnprintfPositional(benchmark::State& state) {
    const TString place("the garden");
    for (auto _ : state) {
        char buffer[128];
        // The numbered form %2$d is a POSIX extension to printf; once one conversion is numbered,
        // all must be.
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer),
                                               "You found %2$d of %1$d hidden objects in %3$s.", 12,
                                               7, place.CStr()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfPositional);

}  // namespace

BENCHMARK_MAIN();
