// The optional servlet stub library a game maker may ship beside the program: it answers
// high-score requests in place of HTTP. It loads only from the program's own folder and
// counts as absent unless it exports every function the client calls unconditionally.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace port {
class DynamicLibrary;
}

namespace KS50 {

class TServletStub {
public:
    using CreateLocalServer = std::int32_t (*)();
    using SetServerInfo = void (*)(std::int32_t server, const char* game, const char* key,
                                   const char** modes, std::int32_t modeCount, const char** medals,
                                   std::int32_t medalCount);
    using LoadServerDefFile = void (*)(std::int32_t server);
    using RequestCategoryInformation = std::int32_t (*)(std::int32_t server, const char* game);
    using RequestScores = std::int32_t (*)(std::int32_t server, const char* game, const char* mode,
                                           const char* category, const char* username);
    using SubmitScore = std::int32_t (*)(std::int32_t server, const char* game, const char* mode,
                                         const char* name, const char* password, const char* guid,
                                         const char* version, const char* gameData,
                                         std::int32_t score, const char* key, const char* medals);
    using SubmitMedals = std::int32_t (*)(std::int32_t server, const char* game, const char* mode,
                                          const char* name, const char* password,
                                          const char* medals, const char* key);
    using GetStatus = std::int32_t (*)(std::int32_t server);
    using GetContents = const char* (*)(std::int32_t server);
    using FreeLocalServer = void (*)(std::int32_t server);

    // The library at path (relative to the program's folder); null when it is missing, lies
    // elsewhere or lacks a required export.
    static std::unique_ptr<TServletStub> Load(const std::string& path);
    ~TServletStub();

    CreateLocalServer createLocalServer = nullptr;
    SetServerInfo setServerInfo = nullptr;          // optional
    LoadServerDefFile loadServerDefFile = nullptr;  // optional
    RequestCategoryInformation requestCategoryInformation = nullptr;
    RequestScores requestScores = nullptr;
    SubmitScore submitScore = nullptr;
    SubmitMedals submitMedals = nullptr;
    GetStatus getStatus = nullptr;
    GetContents getContents = nullptr;
    FreeLocalServer freeLocalServer = nullptr;

private:
    TServletStub() = default;
    std::unique_ptr<port::DynamicLibrary> library_;
};

// Where the client looks for the stub: "lhservlet_stub.so" in the program's folder unless a
// test points elsewhere below it.
void SetServletStubPath(const std::string& path);
const std::string& GetServletStubPath();

}  // namespace KS50
