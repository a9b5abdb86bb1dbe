#pragma once

#include <memory>
#include <string>

namespace port {
class DynamicLibrary;
}

namespace KS50 {

// The optional collation library: when "lhlocale.so" sits in the program's folder (or in its
// "assets" folder) and exports lhCollate, that function orders every string comparison.
class TDllCollateHandler {
public:
    // Two zero-terminated UTF-8 texts in; the sign of the result orders them.
    using TCollateFunction = int (*)(const char*, const char*);

    // Looks for the library in folder (relative to the program's folder, "" for the folder
    // itself), then in its "assets" subfolder. Null when neither has a library with the export.
    static std::unique_ptr<TDllCollateHandler> Load(const std::string& folder);

    virtual ~TDllCollateHandler();

    int Compare(const char* a, const char* b) const { return collate_(a, b); }

private:
    TDllCollateHandler(std::unique_ptr<port::DynamicLibrary> library, TCollateFunction collate);

    std::unique_ptr<port::DynamicLibrary> library_;
    TCollateFunction collate_;
};

// The process's collation handler, looked for once on first use and kept to the end; null when
// there is none.
const TDllCollateHandler* GetCollateHandler();

}  // namespace KS50
