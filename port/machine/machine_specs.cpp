/*
 * Gathers facts about the processor, memory, system and OpenGL driver into plain structs. The
 * readers fetch a text or ask the system, and the parsers turn a text into fields without touching
 * the machine. ForEachField drives the three parsers: it cuts a text into trimmed keys and values
 * and hands them to a lambda that picks the keys it knows. Failures are not reported as such: a
 * file that cannot be opened becomes an empty text, and the fields it would have filled keep their
 * defaults.
 */
#include "port/machine/machine_specs.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace port {

namespace {

// Streams to the end instead of asking for the size first, because files under /proc report a size
// of 0. A missing file and an empty one both give an empty string.
std::string ReadWholeFile(const char* path) {
    std::ifstream in(path);
    if (!in) {
        return std::string();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Splits "key<sep>value" lines; calls visit(key, value) with both trimmed until it returns
// false.
template <typename Visit>
void ForEachField(const std::string& text, char separator, Visit visit) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Cuts at the first separator, so a value may contain further ones. Lines without one,
        // such as the blank lines between processors in /proc/cpuinfo, are skipped.
        const std::size_t at = line.find(separator);
        if (at == std::string::npos) {
            continue;
        }
        if (!visit(Trim(line.substr(0, at)), Trim(line.substr(at + 1)))) {
            return;
        }
    }
}

// Takes off one matching pair of quotes. The size test keeps a lone quote from counting as both
// ends; backslash escapes inside stay as written.
std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

CpuSpec ParseCpuInfo(const std::string& text) {
    CpuSpec info;
    int processors = 0;
    // The listing repeats its fields per processor, so vendor, model and clock keep the first
    // value that is not empty or 0, while the "processor" lines are counted. Keys compare
    // case-sensitively: the numeric "model" line on x86 does not match "Model".
    ForEachField(text, ':', [&](const std::string& key, const std::string& value) {
        if (key == "processor") {
            ++processors;
        } else if (info.vendor.empty() && (key == "vendor_id" || key == "CPU implementer")) {
            info.vendor = value;
        } else if (info.model.empty() && (key == "model name" || key == "Model" ||
                                          key == "cpu model" || key == "Hardware")) {
            info.model = value;
        } else if (info.megahertz == 0.0 && (key == "cpu MHz" || key == "clock")) {
            info.megahertz = std::strtod(value.c_str(), nullptr);
        }
        return true;
    });
    info.logicalProcessors = processors;
    return info;
}

MemorySpec ParseMemInfo(const std::string& text) {
    MemorySpec info;
    // strtoull stops at the space before the unit, so "16318596 kB" becomes 16318596 * 1024 =
    // 16710242304 bytes.
    ForEachField(text, ':', [&](const std::string& key, const std::string& value) {
        // Values are in kibibytes ("16318596 kB").
        const std::uint64_t bytes = std::strtoull(value.c_str(), nullptr, 10) * 1024u;
        if (key == "MemTotal") {
            info.totalBytes = bytes;
        } else if (key == "MemAvailable") {
            info.availableBytes = bytes;
        } else if (key == "SwapTotal") {
            info.swapTotalBytes = bytes;
        } else if (key == "SwapFree") {
            info.swapFreeBytes = bytes;
        }
        return true;
    });
    return info;
}

std::string ParseOsReleaseName(const std::string& text) {
    std::string pretty;
    std::string name;
    ForEachField(text, '=', [&](const std::string& key, const std::string& value) {
        if (key == "PRETTY_NAME") {
            pretty = Unquote(value);
        } else if (key == "NAME") {
            name = Unquote(value);
        }
        return true;
    });
    // Chosen after the whole text is read, since the two keys may come in either order.
    return pretty.empty() ? name : pretty;
}

CpuSpec ReadCpuSpec() {
    CpuSpec info = ParseCpuInfo(ReadWholeFile("/proc/cpuinfo"));
    // Processors taken offline or hidden from the listing still count as the system says.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; the counted "processor" lines then stand.
    if (online > 0) {
        info.logicalProcessors = static_cast<int>(online);
    }
    return info;
}

MemorySpec ReadMemorySpec() {
    return ParseMemInfo(ReadWholeFile("/proc/meminfo"));
}

OsSpec ReadOsSpec() {
    OsSpec info;
    struct utsname names;
    if (uname(&names) == 0) {
        info.system = names.sysname;
        info.release = names.release;
        info.version = names.version;
        info.machine = names.machine;
        info.hostName = names.nodename;
    }
    std::string release = ReadWholeFile("/etc/os-release");
    if (release.empty()) {
        release = ReadWholeFile("/usr/lib/os-release");
    }
    info.distribution = ParseOsReleaseName(release);
    // The order is the precedence of the locale variables, and an empty one counts as unset: with
    // LC_ALL empty, LC_MESSAGES unset and LANG "de_DE.UTF-8", the language is "de_DE.UTF-8".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            info.language = value;
            break;
        }
    }
    return info;
}

GlSpec ReadGlSpec() {
    GlSpec info;
    if (SDL_GL_GetCurrentContext() == nullptr) {
        return info;
    }
    // Through SDL so that the system layer needs no link to a GL library of its own.
    using GetString = const unsigned char* (*)(unsigned);
    using GetIntegerv = void (*)(unsigned, int*);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    if (getString == nullptr || getIntegerv == nullptr) {
        return info;
    }
    constexpr unsigned kVendor = 0x1F00;
    constexpr unsigned kRenderer = 0x1F01;
    constexpr unsigned kVersion = 0x1F02;
    constexpr unsigned kShadingLanguageVersion = 0x8B8C;
    constexpr unsigned kMaxTextureSize = 0x0D33;
    constexpr unsigned kMaxTextureUnits = 0x84E2;
    // glGetString returns null on an error, which a std::string must not be built from.
    auto text = [&](unsigned name) {
        const unsigned char* value = getString(name);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    info.vendor = text(kVendor);
    info.renderer = text(kRenderer);
    info.version = text(kVersion);
    info.shadingLanguage = text(kShadingLanguageVersion);
    // A driver that rejects a query leaves the target untouched, so the limit stays 0.
    getIntegerv(kMaxTextureSize, &info.maxTextureSize);
    getIntegerv(kMaxTextureUnits, &info.maxTextureUnits);
    info.available = !info.version.empty();
    return info;
}

}  // namespace port
