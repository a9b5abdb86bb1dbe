// String tables: the spreadsheet XML rows, plain or behind a "ZXML" header (zlib), then the
// lookup of labels the input names, with arguments, as the game would show them (escapes,
// nested labels).
#include <cstdint>
#include <string>

#include "core/text/string_table.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStringTable table;
    table.ParseMemory(reinterpret_cast<const char*>(data), size, "fuzz.xml");
    if (table.Size() == 0) {
        return 0;
    }
    // Every cell text of the input is tried as a label: among them are the ones the table has.
    const std::string text(reinterpret_cast<const char*>(data), size);
    int tried = 0;
    for (size_t at = text.find("<Data"); at != std::string::npos && tried < 64;
         at = text.find("<Data", at + 1), ++tried) {
        const size_t open = text.find('>', at);
        const size_t close = open == std::string::npos ? open : text.find('<', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string label = text.substr(open + 1, close - open - 1);
        table.GetString(TString(label.data(), int(label.size())), "one", "%2%", "");
    }
    TStringTable::TEntryList flash;
    table.GetFlashStrings(flash);
    return 0;
}
