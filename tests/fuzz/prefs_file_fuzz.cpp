// The preferences file as it may be found on disk (damaged, cut short, foreign, with a stray
// write-ahead log beside it): opened, read, written and committed through the storage side.
// A damaged file is kept aside under a new name, so each run starts from an empty folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/prefs/prefs_db_data.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    const std::string folder = ks50_fuzz::ScratchFolder() + "/prefs";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/prefsdb.dat";

    // With the first bit set the input's second half is a write-ahead log beside the file.
    size_t databaseBytes = input.size;
    if (input.choice & 1) {
        databaseBytes = input.size / 2;
        ks50_fuzz::WriteScratchFile("prefs/prefsdb.dat-wal", input.data + databaseBytes,
                                    input.size - databaseBytes);
    }
    ks50_fuzz::WriteScratchFile("prefs/prefsdb.dat", input.data, databaseBytes);

    TPrefsDBData storage(path, (input.choice & 2) != 0);
    std::string id;
    storage.ReadLastKey(id);
    storage.SelectInstall(id.empty() ? "fuzz" : id);
    std::vector<uint8_t> value;
    storage.Read(TPrefsDBData::kGlobals, "curuser", value);
    for (int user = 0; user < storage.UserCount() && user < 4; ++user) {
        storage.Read(user, "name", value);
    }
    const uint8_t written[] = {1, 2, 3, 0, 4};
    storage.Write(1, "name", written, int(sizeof written));
    if (storage.UserCount() > 1) {
        storage.RemoveUser(0);
    }
    storage.Commit();
    return 0;
}
