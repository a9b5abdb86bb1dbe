// What the support and metrics reports say about the machine: processor, memory, system and
// the OpenGL driver. Read from /proc, uname and the current GL context; no program is run.
#pragma once

#include <cstdint>
#include <string>

namespace port {

struct CpuSpec {
    std::string vendor;  // "GenuineIntel", "AuthenticAMD", an ARM implementer code...
    std::string model;   // the marketing name when the system gives one
    int logicalProcessors = 0;
    double megahertz = 0.0;  // current clock of the first processor; 0 when unknown
};

struct MemorySpec {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
    std::uint64_t swapTotalBytes = 0;
    std::uint64_t swapFreeBytes = 0;
};

struct OsSpec {
    std::string system;   // uname: "Linux"
    std::string release;  // kernel release
    std::string version;  // kernel build
    std::string machine;  // "x86_64"
    std::string hostName;
    std::string distribution;  // PRETTY_NAME of os-release, e.g. "Debian GNU/Linux 12 (bookworm)"
    std::string language;      // the messages locale from the environment, e.g. "de_DE.UTF-8"
};

struct GlSpec {
    bool available = false;  // false without a current context
    std::string vendor;
    std::string renderer;
    std::string version;
    std::string shadingLanguage;
    int maxTextureSize = 0;
    int maxTextureUnits = 0;  // fixed-function texture stages
};

CpuSpec ReadCpuSpec();
MemorySpec ReadMemorySpec();
OsSpec ReadOsSpec();
// Needs an OpenGL context current on the calling thread (the game window's).
GlSpec ReadGlSpec();

// The parsers behind the readers, for the texts of /proc/cpuinfo, /proc/meminfo and
// os-release. Fields a text lacks stay empty or 0.
CpuSpec ParseCpuInfo(const std::string& text);
MemorySpec ParseMemInfo(const std::string& text);
std::string ParseOsReleaseName(const std::string& text);

}  // namespace port
