// The high-score store's text: read, written, read and written again. The two writes must be
// equal, so that no save changes what the store holds (a value the parser reads across a
// closing quote loses the records after it); the file form (enciphered, with its checksum)
// must give the text back. The same bytes as the record of a kept score (a player's stored
// value): one that reads must write back as what it read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/crypto/cipher.h"
#include "services/hiscores/hiscore_documents.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TCipher cipher("fuzz key");
    THiscoreLocalData first;
    ParseLocalStoreText(TString(reinterpret_cast<const char*>(data), int(size)), first);
    const TString written = BuildLocalStoreText(first);
    THiscoreLocalData second;
    ParseLocalStoreText(written, second);
    const TString rewritten = BuildLocalStoreText(second);
    if (rewritten != written) {
        std::fprintf(stderr, "written:\n%s\nrewritten:\n%s\n", written.CStr(), rewritten.CStr());
        std::abort();
    }
    TString decoded;
    if (!DecodeLocalStore(EncodeLocalStore(written, cipher), cipher, decoded) ||
        decoded != written) {
        std::abort();
    }
    TKeptScore kept;
    if (ParseKeptScore(TString(reinterpret_cast<const char*>(data), int(size)), kept)) {
        TKeptScore again;
        if (!ParseKeptScore(FormatKeptScore(kept), again) || again.guid != kept.guid ||
            again.score != kept.score || again.medal != kept.medal) {
            std::abort();
        }
    }
    return 0;
}
