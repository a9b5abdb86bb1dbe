/*
 * Drives one end of a local stream socket as a channel and plays the host on the other with raw
 * bytes, so that broken framing can be sent as easily as proper records. The fixture tests follow
 * records through encoding, the socket and reassembly, and check what ends a channel: a malformed
 * record or the host closing. The remaining tests cover how a channel begins, from parsing a
 * handle out of text to deciding which descriptors may be adopted. A refusal at adoption leaves
 * the descriptor with the caller, while a refusal in the stream is final for that channel.
 */
#include "port/host/host_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "port/host/local_socket.h"
#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

namespace port {
namespace {

// A connected pair: the game's end adopted as a channel, the host's end kept raw.
class HostChannelTest : public ::testing::Test {
protected:
    void SetUp() override { Connect(); }
    void TearDown() override { CloseHost(); }

    // Can be called again within a test: it closes the old host end, and assigning game_ destroys
    // the previous channel.
    void Connect() {
        CloseHost();
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        host_ = ends[1];
        game_ = HostChannel::Adopt(ends[0]);
        ASSERT_NE(game_, nullptr);
    }
    void CloseHost() {
        if (host_ >= 0) {
            close(host_);
            // Resetting to -1 lets a test close the host end early and TearDown call this again
            // without closing a descriptor number that may since have been reused.
            host_ = -1;
        }
    }
    void HostWrites(const std::string& bytes) {
        ASSERT_TRUE(WriteAll(host_, bytes.data(), bytes.size(), 1000));
    }
    HostChannel::Status Receive(HostRecord* record) {
        // The result of the wait is ignored on purpose of the check that follows: after a timeout
        // Receive itself reports that there is nothing.
        game_->WaitReadable(1000);
        return game_->Receive(record);
    }
    // Builds 4 bytes of magic, 4 of kind, 8 of word and 4 of text length, 20 in all. The length is
    // whatever the caller says, so it can disagree with the text that follows. The magic must have
    // at least four characters.
    std::string Header(std::uint32_t textLength, const char* magic = "KSH1") {
        std::string h(magic, 4);
        const std::uint32_t kind = 7;
        const std::uint64_t word = 1;
        h.append(reinterpret_cast<const char*>(&kind), 4);  // the test machine is little-endian
        h.append(reinterpret_cast<const char*>(&word), 8);
        h.append(reinterpret_cast<const char*>(&textLength), 4);
        return h;
    }

    int host_ = -1;
    std::unique_ptr<HostChannel> game_;
};

TEST_F(HostChannelTest, RecordsTravelBothWays) {
    // Covers the edges of each field: empty and longest text, a negative and the smallest word,
    // and characters of several bytes.
    const HostRecord sent[] = {
        {1, 0, ""},
        {0x400, -5, "windowmessage"},
        {2, INT64_MIN, "Grüße \xF0\x9F\x8E\xB2"},
        {3, 42, std::string(HostChannel::kMaxText, 'x')},
    };
    // All the records are written before any is read, so the channel has to find the boundaries
    // between them itself.
    for (const HostRecord& r : sent) {
        const std::string wire = EncodeHostRecord(r);
        ASSERT_EQ(wire.size(), HostChannel::kHeaderSize + r.text.size());
        HostWrites(wire);
    }
    for (const HostRecord& r : sent) {
        HostRecord got;
        ASSERT_EQ(Receive(&got), HostChannel::Status::kRecord);
        EXPECT_EQ(got.kind, r.kind);
        EXPECT_EQ(got.word, r.word);
        EXPECT_EQ(got.text, r.text);
    }
    HostRecord none;
    // Calls the channel directly, since the helper would first wait up to a second for data that
    // is not coming.
    EXPECT_EQ(game_->Receive(&none), HostChannel::Status::kNothing);

    ASSERT_TRUE(game_->Send({9, 123456789012345, "ready"}));
    char wire[64];
    const ssize_t n = recv(host_, wire, sizeof(wire), 0);
    // A failed recv gives a negative count; using 0 instead makes the comparison fail rather than
    // building a string of a bogus length.
    EXPECT_EQ(std::string(wire, n > 0 ? n : 0), EncodeHostRecord({9, 123456789012345, "ready"}));
}

TEST_F(HostChannelTest, ARecordArrivingByteByByteIsAssembled) {
    const std::string wire = EncodeHostRecord({5, 6, "slow"});
    HostRecord got;
    // Stops one byte short of the end, so each of these reads must keep what it has and report
    // nothing yet.
    for (std::size_t i = 0; i + 1 < wire.size(); ++i) {
        HostWrites(wire.substr(i, 1));
        EXPECT_EQ(Receive(&got), HostChannel::Status::kNothing) << i;
    }
    HostWrites(wire.substr(wire.size() - 1));
    ASSERT_EQ(Receive(&got), HostChannel::Status::kRecord);
    EXPECT_EQ(got.text, "slow");
}

TEST_F(HostChannelTest, GarbledOrOversizedRecordsAreRefusedForGood) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The two bytes "KX" must be refused without waiting for a full header, and the bad lengths
    // without waiting for text. The length near 4 GiB would wrap if the 20 header bytes were added
    // in 32 bits: 0xFFFFFFFF + 20 gives 19. The last two have a lead byte without its
    // continuation, and U+D800 encoded in three bytes.
    const Case cases[] = {
        {"wrong magic", Header(0, "XXXX")},
        {"wrong magic seen early", std::string("KX")},
        {"text over the bound", Header(HostChannel::kMaxText + 1)},
        {"length near 4 GiB", Header(0xFFFFFFFFu)},
        {"text not UTF-8", Header(2) + "\xC3\x28"},
        {"encoded surrogate", Header(3) + "\xED\xA0\x80"},
    };
    for (const Case& c : cases) {
        // Each case needs a new connection because the refusal before it is permanent.
        Connect();
        HostWrites(c.bytes);
        HostRecord got;
        EXPECT_EQ(Receive(&got), HostChannel::Status::kRefused) << c.what;
        // A proper record afterwards is not trusted: the stream has lost its framing.
        HostWrites(EncodeHostRecord({1, 1, "after"}));
        EXPECT_EQ(Receive(&got), HostChannel::Status::kRefused) << c.what;
        EXPECT_FALSE(game_->Send({1, 1, ""})) << c.what;
    }
}

TEST_F(HostChannelTest, EncodingRefusesWhatCouldNotBeRead) {
    // An empty result means refusal. It cannot be confused with a record, as even one without text
    // has a header.
    EXPECT_EQ(EncodeHostRecord({1, 1, std::string(HostChannel::kMaxText + 1, 'x')}), "");
    EXPECT_EQ(EncodeHostRecord({1, 1, "\xFF"}), "");
    EXPECT_FALSE(game_->Send({1, 1, "\xC0\x80"}));  // overlong zero
}

TEST_F(HostChannelTest, ReportsTheHostClosingItsEnd) {
    HostWrites(EncodeHostRecord({1, 2, "last"}));
    CloseHost();
    HostRecord got;
    // What was written before the close is still delivered; only the next read reports the end.
    ASSERT_EQ(Receive(&got), HostChannel::Status::kRecord);
    EXPECT_EQ(Receive(&got), HostChannel::Status::kClosed);
    EXPECT_FALSE(game_->Send({1, 1, "x"}));
}

TEST(HostChannelHandle, ParsesHexadecimalLikeTheCommandLineReader) {
    struct Case {
        const char* text;
        int fd;
    };
    // Reading skips leading blanks and an optional 0x, and stops at the first character that is
    // not a hexadecimal digit: "12g" gives 0x12 = 18. No digits, or a value above INT32_MAX, gives
    // -1, while "0" is a valid 0.
    const Case cases[] = {
        {"1f", 31},       {"1F -x", 31}, {"0x10", 16}, {"  a", 10}, {"7fffffff", INT32_MAX},
        {"80000000", -1}, {"", -1},      {"zz", -1},   {"0", 0},    {"12g", 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostChannel::ParseHandle(c.text), c.fd) << c.text;
    }
}

TEST(HostChannelHandle, AnythingButAConnectedLocalStreamIsAnInvalidHandle) {
    port_test::TempFolder folder;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int datagrams[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
    const int unconnected = socket(AF_UNIX, SOCK_STREAM, 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const std::string path = folder / "listening";
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    const int file = open((folder / "file").c_str(), O_CREAT | O_RDWR, 0600);
    // Yields a number that was a valid descriptor a moment ago but is no longer open.
    const int closed = dup(file);
    close(closed);

    for (const int fd : {-1, 0, pipeEnds[0], datagrams[0], unconnected, listening, file, closed}) {
        EXPECT_EQ(HostChannel::Adopt(fd), nullptr) << fd;
    }
    // Refused descriptors are left open for their owner.
    for (const int fd :
         {pipeEnds[0], pipeEnds[1], datagrams[0], datagrams[1], unconnected, listening, file}) {
        // Closing succeeds only if the descriptor is still open, so a 0 here shows that Adopt did
        // not close it.
        EXPECT_EQ(close(fd), 0) << fd;
    }
}

TEST(HostChannelHandle, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the far end as another user";
    }
    port_test::TempFolder folder;
    // The other user must be able to pass through the folder, and connecting needs write
    // permission on the socket file, hence the wider modes here and below.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    const std::string path = folder / "host";
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    // Listening starts before the fork, so the child finds the socket ready.
    ASSERT_EQ(listen(listening, 1), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        // The group has to change first: once the user is no longer root, setgid would be denied.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) {
            // The separate exit codes tell the parent which step failed, and _exit keeps the child
            // from running exit handlers inherited from the test program.
            _exit(2);
        }
        const int fd = ConnectLocal(path, ks50_testing::kHangMilliseconds);
        if (fd < 0) {
            _exit(3);
        }
        char ignored;
        recv(fd, &ignored, 1, 0);  // stay connected until the parent has looked
        _exit(0);
    }
    const int accepted = accept(listening, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // Shows that the socket itself is acceptable, so the refusal below comes from the user at the
    // far end.
    EXPECT_TRUE(IsConnectedLocalStream(accepted));
    EXPECT_FALSE(PeerIsSameUser(accepted));
    EXPECT_EQ(HostChannel::Adopt(accepted), nullptr);
    // Must come before waitpid: the child sits in recv until this end closes, and the parent would
    // otherwise wait for it forever.
    close(accepted);
    close(listening);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace port
