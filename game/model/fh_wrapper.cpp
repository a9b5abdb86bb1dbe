/*
 * Writes text to three kinds of sink: a file object, a C stream, or a growing memory buffer that
 * ends up as a Lua global. The stream sink drops writes while nothing is open. The memory sink
 * takes its writes through write_bytes, which checks the limit, grows the buffer and keeps it
 * zero-terminated; its text reaches Lua only in close, under the name given to open.
 */
#include "game/model/fh_wrapper.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/script/script.h"
#include "core/text/format.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/game_log.h"
#include "game/model/lua_text.h"

using KS50::TString;

namespace {

TString FormatArgs(const char* format, va_list args) {
    return KS50::VPrintf(format, args);
}

}  // namespace

void fh_wrapper_tfile::write(const char* text) {
    file_.Write(text, static_cast<int>(std::strlen(text)));
}

void fh_wrapper_tfile::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const TString text = FormatArgs(format, args);
    va_end(args);
    file_.Write(text.CStr(), text.ByteLength());
}

fh_wrapper_file::~fh_wrapper_file() {
    close();
}

bool fh_wrapper_file::open(const TString& name) {
    close();
    // Mode 0 reads, 2 appends, 3 truncates for writing and reading, and any other value truncates
    // for writing. Modes 2 and 3 have no `b`, so a platform that tells text from binary streams
    // translates line ends there.
    const char* streamMode = mode == 0 ? "rb" : mode == 2 ? "a" : mode == 3 ? "w+" : "wb";
    stream_ = std::fopen(name.CStr(), streamMode);
    return stream_ != nullptr;
}

void fh_wrapper_file::close() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

void fh_wrapper_file::put_char(char character) {
    if (stream_ != nullptr) {
        std::fputc(static_cast<unsigned char>(character), stream_);
    }
}

void fh_wrapper_file::write(const char* text) {
    if (stream_ != nullptr) {
        std::fputs(text, stream_);
    }
}

void fh_wrapper_file::write_bytes(const char* bytes, int length) {
    if (stream_ != nullptr && length > 0) {
        std::fwrite(bytes, 1, static_cast<size_t>(length), stream_);
    }
}

void fh_wrapper_file::printf(const char* format, ...) {
    if (stream_ == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stream_, format, args);
    va_end(args);
}

fh_wrapper_string::fh_wrapper_string() {
    // The buffer exists from the start, so closing without a write still has an empty string to
    // store.
    reserve(0);
}

void fh_wrapper_string::reserve(int n) {
    // Strictly less, to leave a byte for the terminator: with capacity 100 and 99 used, one more
    // byte already grows the buffer.
    if (used_ + n < capacity_) {
        return;
    }
    // Whole steps, at least doubling: a long save must not copy its text once per step.
    int capacity = capacity_ + kGrowStep;
    if (capacity < 2 * capacity_) {
        capacity = 2 * capacity_;
    }
    while (used_ + n >= capacity) {
        capacity += kGrowStep;
    }
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (buffer_) {
        std::memcpy(grown.get(), buffer_.get(), used_);
    }
    // The copy took only the used bytes, without their terminator.
    grown[used_] = 0;
    buffer_ = std::move(grown);
    capacity_ = capacity;
}

// Counts bytes already placed in the buffer; reserve must have made room for them first.
void fh_wrapper_string::advance(int n) {
    used_ += n;
}

bool fh_wrapper_string::open(const TString& name) {
    name_ = name;
    return true;
}

void fh_wrapper_string::write_bytes(const char* bytes, int length) {
    if (length <= 0) {
        return;
    }
    // A limit of 0 or less means none. A write that does not fit is dropped whole: with a limit of
    // 10 and 8 used, 3 bytes are refused. Subtracting keeps a huge length from overflowing the
    // test.
    if (limit_ > 0 && length > limit_ - used_) {
        if (!overflow_logged_) {
            overflow_logged_ = true;
            game_log("script", "The text '%s' is full at %d bytes: further writes are dropped",
                     name_.CStr(), used_);
        }
        return;
    }
    reserve(length);
    std::memcpy(buffer_.get() + used_, bytes, length);
    advance(length);
    buffer_[used_] = 0;
}

void fh_wrapper_string::put_char(char character) {
    write_bytes(&character, 1);
}

void fh_wrapper_string::write(const char* text) {
    write_bytes(text, static_cast<int>(std::strlen(text)));
}

void fh_wrapper_string::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const TString text = FormatArgs(format, args);
    va_end(args);
    write_bytes(text.CStr(), text.ByteLength());
}

void fh_wrapper_string::close() {
    if (name_.IsEmpty()) {
        return;
    }
    // The text reaches Lua as a value, never as source: a name that could change what a
    // built statement does is refused outright.
    if (!lua_is_identifier(name_)) {
        game_log("script", "Refused to store text in the global '%s': not a Lua name",
                 name_.CStr());
        return;
    }
    KS50::TWindowManager* manager = KS50::TWindowManager::Get();
    KS50::TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    if (script == nullptr) {
        return;
    }
    lua_State* state = script->GetState();
    // Passing the length keeps zero bytes inside the text; Lua takes its own copy.
    lua_pushlstring(state, buffer_.get(), used_);
    KS50::SetGlobalRaw(state, name_.CStr());
}

void write_tabs(fh_wrapper& sink, int n) {
    for (int i = 0; i < n; ++i) {
        sink.put_char('\t');
    }
}

TString make_repeated_string(int n, char character) {
    // A negative count would turn into a huge size, so it gives an empty string instead.
    const std::string text(n > 0 ? n : 0, character);
    return TString(text.data(), static_cast<int>(text.size()));
}
