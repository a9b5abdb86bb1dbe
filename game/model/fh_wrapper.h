// Text sinks: where saved property text, the message documentation and the script file
// commands write. Three kinds: a framework file (virtual names), a stdio stream (plain file
// names) and a growing memory buffer that can hand its text to the window script as a global.
#pragma once

#include <cstdio>
#include <memory>

#include "core/files/file.h"
#include "core/text/string.h"

class fh_wrapper {
public:
    virtual ~fh_wrapper() = default;
    virtual bool open(const KS50::TString& name) = 0;
    virtual void close() = 0;
    virtual void put_char(char character) = 0;
    // Writes a NUL-terminated text without its terminator.
    virtual void write(const char* text) = 0;
    // Writes `length` bytes as they are (saved text arrives in one piece). Sinks that can take
    // a block at once override it.
    virtual void write_bytes(const char* bytes, int length) {
        for (int i = 0; i < length; ++i) {
            put_char(bytes[i]);
        }
    }
    virtual void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

    // 0 read, 1 write, 2 append, 3 read and write.
    int mode = 1;
};

class fh_wrapper_tfile : public fh_wrapper {
public:
    bool open(const KS50::TString& name) override { return file_.Open(name, mode); }
    void close() override { file_.Close(); }
    void put_char(char character) override { file_.Write(&character, 1); }
    void write(const char* text) override;
    void write_bytes(const char* bytes, int length) override { file_.Write(bytes, length); }
    void printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    KS50::TFile file_;
};

class fh_wrapper_file : public fh_wrapper {
public:
    ~fh_wrapper_file() override;
    bool open(const KS50::TString& name) override;
    void close() override;
    void put_char(char character) override;
    void write(const char* text) override;
    void write_bytes(const char* bytes, int length) override;
    void printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    std::FILE* stream_ = nullptr;
};

class fh_wrapper_string : public fh_wrapper {
public:
    // Buffers grow in steps of this many bytes.
    static constexpr int kGrowStep = 32768;

    fh_wrapper_string();
    ~fh_wrapper_string() override = default;

    bool open(const KS50::TString& name) override;
    // With a name, sets the window script's global of that name to the buffered text. A name
    // that is not a Lua identifier is refused with a log line; an empty name does nothing.
    void close() override;
    void put_char(char character) override;
    void write(const char* text) override;
    void printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void write_bytes(const char* bytes, int length) override;

    // Makes room for n more bytes and the terminator.
    void reserve(int n);
    void advance(int n);

    // At most this many bytes are kept (0: no bound); a write that does not fit is dropped,
    // and the first one dropped is logged.
    void limit_set(int bytes) { limit_ = bytes; }

    const char* buffer() const { return buffer_.get(); }
    int used() const { return used_; }
    int capacity() const { return capacity_; }
    const KS50::TString& name() const { return name_; }

private:
    KS50::TString name_;
    int capacity_ = 0;
    int used_ = 0;
    int limit_ = 0;
    bool overflow_logged_ = false;
    std::unique_ptr<char[]> buffer_;  // always NUL-terminated after the used bytes
};

void write_tabs(fh_wrapper& sink, int n);
KS50::TString make_repeated_string(int n, char character);
