#include "core/text/collate.h"

#include <utility>

#include "port/dynlib/dynamic_library.h"

namespace KS50 {

namespace {

constexpr const char* kCollateLibraryName = "lhlocale.so";
constexpr const char* kCollateAssetsFolder = "assets/";
constexpr const char* kCollateExport = "lhCollate";

}  // namespace

TDllCollateHandler::TDllCollateHandler(std::unique_ptr<port::DynamicLibrary> library,
                                       TCollateFunction collate)
    : library_(std::move(library)), collate_(collate) {}

TDllCollateHandler::~TDllCollateHandler() = default;

std::unique_ptr<TDllCollateHandler> TDllCollateHandler::Load(const std::string& folder) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') {
        prefix += '/';
    }
    std::unique_ptr<port::DynamicLibrary> library =
        port::DynamicLibrary::Open(prefix + kCollateLibraryName);
    if (!library) {
        library = port::DynamicLibrary::Open(prefix + kCollateAssetsFolder + kCollateLibraryName);
    }
    if (!library) {
        return nullptr;
    }
    auto collate = reinterpret_cast<TCollateFunction>(library->FindSymbol(kCollateExport));
    if (collate == nullptr) {
        return nullptr;  // the library is closed again as it goes out of scope
    }
    return std::unique_ptr<TDllCollateHandler>(new TDllCollateHandler(std::move(library), collate));
}

const TDllCollateHandler* GetCollateHandler() {
    // Made once and never destroyed: maps keyed by strings compare during the teardown of
    // other statics, after this one would otherwise be gone.
    static const TDllCollateHandler* handler = TDllCollateHandler::Load("").release();
    return handler;
}

}  // namespace KS50
