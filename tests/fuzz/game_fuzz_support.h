// What the game's targets share: a game log that writes nowhere (a fuzzer runs a reader many
// thousand times) and a script whose files lie in the private scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "game/model/game_log.h"
#include "tests/fuzz/fuzz_support.h"

namespace ks50_fuzz {

// An input's bytes read one at a time, each choosing a word of a closed vocabulary (so that
// the Lua the target builds never loops); past the end every byte is 0.
struct byte_reader {
    const uint8_t* at;
    const uint8_t* end;
    bool more() const { return at < end; }
    uint8_t next() { return at < end ? *at++ : 0; }
    template <size_t N>
    const char* pick(const char* const (&words)[N]) {
        return words[next() % N];
    }
};

inline void QuietGameLog() {
    game_log_console_set([](const KS50::TString&, int) {});
}

// Made once per process by the caller: the log quiet, every root the scratch folder.
inline KS50::TScript* ScratchScript() {
    QuietGameLog();
    KS50::TFileSystemRoots roots;
    roots.working = ScratchFolder().c_str();
    roots.user = ScratchFolder().c_str();
    roots.assets = ScratchFolder().c_str();
    KS50::SetFileSystemRoots(roots);
    return new KS50::TScript();
}

}  // namespace ks50_fuzz
