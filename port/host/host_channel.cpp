/*
 * Frames records for a local stream socket and takes them apart again. Sending encodes a whole
 * record before writing it under a time limit. Receiving appends what the socket holds to a buffer
 * and decodes from its front, so a record may come in pieces or several at once. A broken rule or
 * the end of the stream is kept in broken_, and from then on both directions refuse to work.
 */
#include "port/host/host_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "port/host/local_socket.h"
#include "port/input/utf8.h"

namespace port {

namespace {

constexpr char kMagic[4] = {'K', 'S', 'H', '1'};
constexpr int kSendMilliseconds = 1000;
constexpr std::size_t kReadChunk = 16 * 1024;

void PutLe(std::string* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Reads from the highest byte down, so 2C 01 00 00 gives 300. The cast stops bytes above 0x7F from
// sign-extending. The caller makes sure the bytes are there.
std::uint64_t GetLe(const std::string& in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[offset + i]);
    }
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// An empty result cannot be mistaken for a record, as even one without text has its 20-byte
// header.
std::string EncodeHostRecord(const HostRecord& record) {
    if (record.text.size() > HostChannel::kMaxText || !IsValidUtf8(record.text)) {
        return std::string();
    }
    std::string out(kMagic, sizeof(kMagic));
    PutLe(&out, record.kind, 4);
    PutLe(&out, static_cast<std::uint64_t>(record.word), 8);
    PutLe(&out, record.text.size(), 4);
    out += record.text;
    return out;
}

int HostChannel::ParseHandle(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    // The prefix is skipped only when a digit follows it: "0x1F" gives 31, while "0xg" stops at
    // the x and gives 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    long long value = 0;
    bool any = false;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + HexDigit(text[i]);
        // Checked at each digit, so a long run of digits cannot overflow value.
        if (value > INT_MAX) {
            return -1;
        }
        any = true;
    }
    return any ? static_cast<int>(value) : -1;
}

std::unique_ptr<HostChannel> HostChannel::Adopt(int fd) {
    if (fd <= 0 || !IsConnectedLocalStream(fd) || !PeerIsSameUser(fd) ||
        !MakeNonBlockingPrivate(fd)) {
        return nullptr;
    }
    // From here the channel owns the descriptor and its destructor closes it.
    return std::unique_ptr<HostChannel>(new HostChannel(fd));
}

HostChannel::~HostChannel() {
    close(fd_);
}

bool HostChannel::Send(const HostRecord& record) {
    const std::string wire = EncodeHostRecord(record);
    if (wire.empty() || broken_ != Status::kNothing) {
        return false;
    }
    return WriteAll(fd_, wire.data(), wire.size(), kSendMilliseconds);
}

// Looks at the socket only, not at buffer_. Call Receive until it gives kNothing before waiting,
// or a record already buffered goes unnoticed.
bool HostChannel::WaitReadable(int timeoutMilliseconds) const {
    return port::WaitReadable(fd_, timeoutMilliseconds);
}

HostChannel::Status HostChannel::Decode(HostRecord* record) {
    if (buffer_.size() < kHeaderSize) {
        // A wrong magic is known from the first bytes; no need to wait for the rest.
        const std::size_t have = buffer_.size() < sizeof(kMagic) ? buffer_.size() : sizeof(kMagic);
        return std::memcmp(buffer_.data(), kMagic, have) == 0 ? Status::kNothing : Status::kRefused;
    }
    if (std::memcmp(buffer_.data(), kMagic, sizeof(kMagic)) != 0) {
        return Status::kRefused;
    }
    const std::uint64_t length = GetLe(buffer_, 16, 4);
    // Refused before the text is awaited, so a huge length cannot make the buffer grow.
    if (length > kMaxText) {
        return Status::kRefused;
    }
    if (buffer_.size() < kHeaderSize + length) {
        return Status::kNothing;
    }
    // Filled apart from *record, which stays untouched unless the text passes too.
    HostRecord decoded;
    decoded.kind = static_cast<std::uint32_t>(GetLe(buffer_, 4, 4));
    decoded.word = static_cast<std::int64_t>(GetLe(buffer_, 8, 8));
    decoded.text = buffer_.substr(kHeaderSize, length);
    if (!IsValidUtf8(decoded.text)) {
        return Status::kRefused;
    }
    // Bytes after this record stay as the start of the next.
    buffer_.erase(0, kHeaderSize + length);
    *record = std::move(decoded);
    return Status::kRecord;
}

HostChannel::Status HostChannel::Receive(HostRecord* record) {
    if (broken_ != Status::kNothing) {
        return broken_;
    }
    for (;;) {
        // Decoding comes before reading, so records already buffered are handed out before a
        // closed stream is reported.
        Status status = Decode(record);
        if (status == Status::kRefused) {
            broken_ = status;
            // With the framing lost, no later record boundary can be found.
            buffer_.clear();
            return status;
        }
        if (status == Status::kRecord) {
            return status;
        }
        char chunk[kReadChunk];
        const ssize_t got = recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (got > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Status::kNothing;
        }
        // End of stream or a broken connection. A record cut short by it is lost with it.
        broken_ = Status::kClosed;
        return broken_;
    }
}

}  // namespace port
