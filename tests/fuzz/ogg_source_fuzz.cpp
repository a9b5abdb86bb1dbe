// Ogg Vorbis files through our sources: the input, registered as a file in memory, opened
// streamed from the file or from a copy in memory, or built as an in-memory sound (which may
// decode it whole); the first byte chooses, and also where the reads start. A source that opens
// never reads more than asked, nor past the length it reports.
#include <cstdint>
#include <vector>

#include "core/files/file_index.h"
#include "core/sound/ogg_data_source.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

constexpr uint32_t kPiece = 4096;

void ReadAround(TSoundDataSource& source, uint8_t choice) {
    const uint64_t total = source.GetTotalLength();
    std::vector<uint8_t> piece(kPiece);
    uint32_t position = 0;
    // From the start, then one jump backwards and one forwards, as voices sharing a source do.
    for (int reads = 0; reads < 64; ++reads) {
        const uint32_t n = source.Read(piece.data(), position, kPiece);
        if (n > kPiece || position + uint64_t(n) > total) {
            __builtin_trap();
        }
        if (n == 0) {
            break;
        }
        position += n;
    }
    const uint32_t jumps[] = {uint32_t(choice) * 4, position + uint32_t(choice) * 64};
    for (uint32_t at : jumps) {
        const uint32_t n = source.Read(piece.data(), at, kPiece);
        if (n > kPiece || (n > 0 && at + uint64_t(n) > total)) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    RegisterMemoryFile("fuzz.ogg", input.data, input.size);
    switch (input.choice % 3) {
        case 0:
        case 1: {
            TOggDataSource source;
            if (source.Open("fuzz.ogg", input.choice % 3 == 0)) {
                ReadAround(source, input.choice);
            }
            break;
        }
        default: {
            TOggDataSourceBuilder builder;
            if (std::shared_ptr<TSoundDataSource> source = builder.Build("fuzz.ogg", false)) {
                ReadAround(*source, input.choice);
            }
            break;
        }
    }
    ClearFileIndex();
    return 0;
}
