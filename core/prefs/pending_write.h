// A write of the preferences database (or a removal of a user) not yet stored, as its storage
// side was given it: made again in order over the file's last committed state, the pending
// writes give the same database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KS50 {

struct TPendingWrite {
    int user = -1;
    std::string key;
    std::vector<uint8_t> enciphered;
    bool removesUser = false;
    // A commit was refused with it.
    bool refused = false;
    // Written as the value read already: it changed nothing, and waits for no commit, but it is
    // the newest write of the value, over an older one taken back and put back after it.
    bool unchanged = false;
    // When it was written, among all the writes of the database: of two writes of one value,
    // the later one holds.
    uint64_t order = 0;
};

using TPendingWrites = std::vector<TPendingWrite>;

}  // namespace KS50
