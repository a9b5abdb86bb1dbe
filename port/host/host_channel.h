// The channel between a game started inside a host program and that host.
//
// The host starts the game with "-wnd=" followed by, in hexadecimal, the number of an
// inherited descriptor: one end of a connected local stream socket (a socketpair) whose other
// end the host keeps. Anything else is not a host: not a socket, another kind of socket, a
// listening or unconnected one, or one whose far end runs as another user.
//
// Words and texts travel as records: a 20-byte header (all numbers little-endian: the magic
// "KSH1", a 32-bit kind, a 64-bit word, a 32-bit text length) followed by that many bytes of
// UTF-8 text. What the kinds mean is the game's and the host's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace port {

struct HostRecord {
    std::uint32_t kind = 0;
    std::int64_t word = 0;
    std::string text;
};

// The wire form; empty when the text is longer than HostChannel::kMaxText or not UTF-8.
std::string EncodeHostRecord(const HostRecord& record);

class HostChannel {
public:
    static constexpr std::size_t kHeaderSize = 20;
    static constexpr std::size_t kMaxText = 64 * 1024;

    enum class Status {
        kRecord,   // *record holds the next record
        kNothing,  // no whole record waiting yet
        kClosed,   // the host closed its end
        kRefused,  // the stream broke the record rules; the channel stays refused
    };

    // The descriptor number in the text after "-wnd=": hexadecimal digits after optional
    // spaces and "0x", up to the first other character. -1 when there are none or the number
    // does not fit.
    static int ParseHandle(const std::string& text);

    // Takes the descriptor when it is a valid host channel (see above); null otherwise, and
    // then the descriptor is left as it was. 0 is never a handle.
    static std::unique_ptr<HostChannel> Adopt(int fd);

    ~HostChannel();
    HostChannel(const HostChannel&) = delete;
    HostChannel& operator=(const HostChannel&) = delete;

    int Descriptor() const { return fd_; }

    // Sends one record, waiting at most a second for room. False for a record that cannot be
    // encoded, a write failure or a closed channel.
    bool Send(const HostRecord& record);

    // The next record, without waiting.
    Status Receive(HostRecord* record);

    // Waits until something can be received; false on time-out.
    bool WaitReadable(int timeoutMilliseconds) const;

private:
    explicit HostChannel(int fd) : fd_(fd) {}
    Status Decode(HostRecord* record);

    int fd_;
    std::string buffer_;
    Status broken_ = Status::kNothing;  // kClosed or kRefused once the channel is done
};

}  // namespace port
