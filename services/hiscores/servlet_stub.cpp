/*
 * Opens an optional shared library and resolves its exported functions into the pointers of one
 * TServletStub object. Load binds the required exports first, then the optional ones, and finally
 * moves the open library into the object, so the code behind the pointers stays loaded as long as
 * the object lives. The path kept here is one process-wide string; Load does not read it, so the
 * caller passes it in.
 */
#include "services/hiscores/servlet_stub.h"

#include "port/dynlib/dynamic_library.h"

namespace KS50 {

namespace {

std::string& StubPath() {
    static std::string path = "lhservlet_stub.so";
    return path;
}

template <typename T>
bool Bind(const port::DynamicLibrary& library, const char* name, T& function) {
    // A missing symbol leaves the pointer null, which is what the result reports.
    function = reinterpret_cast<T>(library.FindSymbol(name));
    return function != nullptr;
}

}  // namespace

void SetServletStubPath(const std::string& path) {
    StubPath() = path;
}

const std::string& GetServletStubPath() {
    return StubPath();
}

TServletStub::~TServletStub() = default;

std::unique_ptr<TServletStub> TServletStub::Load(const std::string& path) {
    std::unique_ptr<port::DynamicLibrary> library = port::DynamicLibrary::Open(path);
    if (!library) {
        return nullptr;
    }
    std::unique_ptr<TServletStub> stub(new TServletStub);
    const port::DynamicLibrary& lib = *library;
    const bool complete =
        Bind(lib, "HiscoreServer_CreateLocalServer", stub->createLocalServer) &&
        Bind(lib, "HiscoreServer_RequestCategoryInformation", stub->requestCategoryInformation) &&
        Bind(lib, "HiscoreServer_RequestScores", stub->requestScores) &&
        Bind(lib, "HiscoreServer_SubmitScore", stub->submitScore) &&
        Bind(lib, "HiscoreServer_SubmitMedals", stub->submitMedals) &&
        Bind(lib, "HiscoreServer_GetStatus", stub->getStatus) &&
        Bind(lib, "HiscoreServer_GetContents", stub->getContents) &&
        Bind(lib, "HiscoreServer_FreeLocalServer", stub->freeLocalServer);
    // One missing required export rejects the library: the half-filled stub and the library are
    // both released here.
    if (!complete) {
        return nullptr;
    }
    // The results are dropped because these two exports may be absent; test their pointers before
    // calling.
    Bind(lib, "HiscoreServer_SetServerInfo", stub->setServerInfo);
    Bind(lib, "HiscoreServer_LoadServerDefFile", stub->loadServerDefFile);
    stub->library_ = std::move(library);
    return stub;
}

}  // namespace KS50
