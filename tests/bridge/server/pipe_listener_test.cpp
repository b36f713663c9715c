// The pipe thread on a real socket: what reaches the main thread, what
// reaches the client, one client at a time, a client that stops reading, and
// the folder it trusts.
#include "bridge/server/pipe_listener.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "bridge/pipe_protocol.h"
#include "tests/bridge/pipe_fixture.h"

namespace quadrel::test {
namespace {

using bridge::PipeListener;
using platform::PipeClient;

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

std::vector<std::uint8_t> readChunk(PipeClient& client) {
    std::array<std::uint8_t, 512> buffer{};
    std::size_t length = 0;
    if (client.receive(buffer, length, 10'000'000) != PipeClient::ReadStatus::Chunk) return {};
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)};
}

// True when the server has ended the client's connection.
bool closedByServer(PipeClient& client) {
    std::array<std::uint8_t, 512> buffer{};
    std::size_t length = 0;
    return client.receive(buffer, length, 10'000'000) == PipeClient::ReadStatus::Closed;
}

class PipeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.folder().empty());
        std::string error;
        ASSERT_TRUE(listener.start(folder.path(), inbox.sink(), error)) << error;
    }
    std::unique_ptr<PipeClient> connectAndWait() {
        auto client = connectWhenServed(folder.path());
        EXPECT_TRUE(client);
        EXPECT_TRUE(eventually([&] { return listener.connected(); }));
        return client;
    }

    PipeFolder folder;
    Inbox inbox;
    PipeListener listener;
};

TEST_F(PipeListenerTest, OnlyThreeByteMessagesReachTheMainThreadPacked) {
    auto client = connectAndWait();
    ASSERT_TRUE(client);
    // 1, 2, 4 and 0 bytes are dropped without ending the connection.
    for (const auto& m : {bytes({0xB0}), bytes({0xB0, 0x09}), bytes({0xB0, 0x09, 0x02, 0x00}),
                          bytes({}), bytes({0xB1, 0x52, 0x3C}), bytes({0xB0, 0x09, 0x02})})
        ASSERT_TRUE(client->send(m));
    const auto got = inbox.waitFor(2);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0x3C52B1u, 0x0209B0u}));
    for (const auto id : inbox.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(PipeListenerTest, WritesReachTheClientWholeAndInOrder) {
    listener.write(bytes({0xB0, 0x09, 0x02}));  // nobody connected: lost, no harm
    auto client = connectAndWait();
    ASSERT_TRUE(client);
    const auto value = bridge::encodeValueMessage(0, 0, bridge::param::kPresence, 66);
    listener.write(value);
    // A list message longer than the client's read comes in successive chunks.
    std::vector<std::uint8_t> list(1200);
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = static_cast<std::uint8_t>(i % 251);
    listener.write(list);
    EXPECT_EQ(readChunk(*client), std::vector<std::uint8_t>(value.begin(), value.end()));
    std::vector<std::uint8_t> joined;
    std::vector<std::size_t> sizes;
    while (joined.size() < list.size()) {
        const auto chunk = readChunk(*client);
        if (chunk.empty()) break;
        sizes.push_back(chunk.size());
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{512, 512, 176}));
    EXPECT_EQ(joined, list);
}

TEST_F(PipeListenerTest, ASecondClientIsRefusedUntilTheFirstLeaves) {
    auto first = connectAndWait();
    ASSERT_TRUE(first);
    std::string error;
    EXPECT_EQ(PipeClient::connect(folder.path(), error), nullptr);
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
    ASSERT_TRUE(first->send(bytes({0xB0, 0x09, 0x02})));
    inbox.waitFor(1);

    first.reset();
    ASSERT_TRUE(eventually([&] { return !listener.connected(); }));
    auto second = connectWhenServed(folder.path());
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->send(bytes({0xB0, 0x09, 0x40})));
    EXPECT_EQ(inbox.waitFor(2).size(), 2u);
    EXPECT_TRUE(listener.connected());
}

// A second Orvalink may not take the pipe over while the first serves a
// client (and so listens nowhere, which looked like a socket left behind):
// it is refused and says why, and the first keeps its socket and its client.
TEST_F(PipeListenerTest, ASecondServerIsRefusedWhileTheFirstServesAClient) {
    auto client = connectAndWait();
    ASSERT_TRUE(client);
    {
        PipeListener second;
        std::string error;
        EXPECT_FALSE(second.start(folder.path(), [](std::uint32_t) {}, error));
        EXPECT_NE(error.find("another Orvalink serves the pipe"), std::string::npos) << error;
    }
    ASSERT_TRUE(client->send(bytes({0xB0, 0x09, 0x02})));
    EXPECT_EQ(inbox.waitFor(1).size(), 1u);
    client.reset();
    EXPECT_TRUE(connectWhenServed(folder.path())) << "the first still serves at its path";
}

// A client that sends its last message and leaves with answers of ours still
// unread resets the connection; that last message (an edit from a pipe
// client that read only the answer it waited for) used to be lost with it.
TEST_F(PipeListenerTest, TheLastMessageOfAClientThatLeavesWithAnswersUnreadArrives) {
    auto client = connectAndWait();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(bytes({0xB0, 0x09, 0x02})));
    inbox.waitFor(1);
    for (int answer : {2, 66, 2, 66})
        listener.write(bridge::encodeValueMessage(0, 0, bridge::param::kPresence, answer));
    ASSERT_FALSE(readChunk(*client).empty());
    ASSERT_TRUE(client->send(bytes({0xB5, 0x02, 0x64})));
    client.reset();
    EXPECT_EQ(inbox.waitFor(2), (std::vector<std::uint32_t>{0x0209B0u, 0x6402B5u}));
    EXPECT_TRUE(eventually([&] { return !listener.connected(); }));
    // The next client is served.
    EXPECT_TRUE(connectWhenServed(folder.path()));
}

TEST_F(PipeListenerTest, AMessageLongerThanFourBytesEndsTheConnection) {
    auto first = connectAndWait();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->send(bytes({0xB0, 0x09, 0x02, 0x00, 0x00})));
    EXPECT_TRUE(closedByServer(*first));
    ASSERT_TRUE(eventually([&] { return !listener.connected(); }));

    auto next = connectWhenServed(folder.path());
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->send(bytes({0xB0, 0x09, 0x02})));
    EXPECT_EQ(inbox.waitFor(1), std::vector<std::uint32_t>{0x0209B0u});
}

// Three bytes that tell their place in a long run of writes.
std::vector<std::uint8_t> numbered(int i) {
    return bytes({i & 0xFF, (i >> 8) & 0xFF, 0x55});
}

// A client that stops reading (`quadrelctl pipe watch` piped into a pager
// nobody scrolls, a suspended host) used to fill its socket and then hold
// the writing thread, and the application's window with it, until it read
// again. Writes now return at once; a client that has taken nothing for a
// second, or has let more pile up than is kept for it, is let go, and the
// next client is served.
TEST_F(PipeListenerTest, AClientThatStopsReadingIsLetGoAndTheNextIsServed) {
    struct Case {
        const char* name;
        int writes;
    };
    const Case cases[] = {
        {"more than its socket holds", 5000},
        {"more than is kept for it", 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stuck = connectAndWait();
        ASSERT_TRUE(stuck);
        {
            Watchdog watchdog(std::string("writes to a client that does not read: ") + c.name);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < c.writes; ++i) listener.write(numbered(i));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
        EXPECT_TRUE(eventually([&] { return !listener.connected(); }));
        // Reading after all, it finds the messages in order up to where its
        // connection ended, and then the end.
        int read = 0;
        for (std::vector<std::uint8_t> chunk; !(chunk = readChunk(*stuck)).empty(); ++read)
            ASSERT_EQ(chunk, numbered(read));
        EXPECT_GT(read, 0);
        EXPECT_LT(read, c.writes);
    }
    auto next = connectAndWait();
    ASSERT_TRUE(next);
    const auto value = bridge::encodeValueMessage(0, 0, bridge::param::kPresence, 66);
    listener.write(value);
    EXPECT_EQ(readChunk(*next), std::vector<std::uint8_t>(value.begin(), value.end()));
}

// A client that reads slowly but keeps reading is not let go, even while its
// socket stays nearly full for longer than a second, and gets every message
// in order, however many are written at once.
TEST_F(PipeListenerTest, AClientThatReadsSlowlyGetsEveryMessageInOrder) {
    auto client = connectAndWait();
    ASSERT_TRUE(client);
    constexpr int kWrites = 3000;
    std::vector<std::vector<std::uint8_t>> got;
    std::thread reader([&] {
        for (int i = 0; i < kWrites; ++i) {
            // About 2.4 s of reading one message at a time, slowly.
            if (i < 300) std::this_thread::sleep_for(std::chrono::milliseconds(8));
            auto chunk = readChunk(*client);
            if (chunk.empty()) return;
            got.push_back(std::move(chunk));
        }
    });
    {
        Watchdog watchdog("writes to a client that reads slowly");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kWrites; ++i) listener.write(numbered(i));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    reader.join();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kWrites));
    for (int i = 0; i < kWrites; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], numbered(i)) << i;
    EXPECT_TRUE(listener.connected());
}

TEST_F(PipeListenerTest, StopEndsTheConnectionRemovesTheSocketAndMayBeRepeated) {
    auto client = connectAndWait();
    ASSERT_TRUE(client);
    listener.stop();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.path())));
    EXPECT_FALSE(listener.connected());
    EXPECT_TRUE(closedByServer(*client));
    listener.stop();
    listener.write(bytes({0xB0, 0x09, 0x02}));

    std::string error;  // and the pipe can be served again
    ASSERT_TRUE(listener.start(folder.path(), inbox.sink(), error)) << error;
    EXPECT_TRUE(connectWhenServed(folder.path()));
}

TEST_F(PipeListenerTest, TheSocketIsTheUsersAlone) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// --- Start-up: the folder and what is already at the path -------------------

// Binds a socket at `path` and closes it unlistened: what a crash leaves.
void leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    path.copy(sa.sun_path, sizeof sa.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    ::close(fd);
}

TEST(PipeListenerStart, AStaleSocketFileIsReplaced) {
    PipeFolder folder;
    leaveStaleSocket(folder.path());
    Inbox inbox;
    PipeListener listener;
    std::string error;
    ASSERT_TRUE(listener.start(folder.path(), inbox.sink(), error)) << error;
    auto client = connectWhenServed(folder.path());
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(bytes({0xB0, 0x09, 0x02})));
    EXPECT_EQ(inbox.waitFor(1).size(), 1u);
}

TEST(PipeListenerStart, ALiveServerOrAnotherFileIsLeftAlone) {
    PipeFolder folder;
    Inbox inbox;
    PipeListener first;
    PipeListener second;
    std::string error;
    ASSERT_TRUE(first.start(folder.path(), inbox.sink(), error)) << error;
    EXPECT_FALSE(second.start(folder.path(), inbox.sink(), error));
    EXPECT_NE(error.find("serves the pipe"), std::string::npos) << error;
    first.stop();

    std::filesystem::create_directory(folder.path());
    EXPECT_FALSE(second.start(folder.path(), inbox.sink(), error));
    EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
}

TEST(PipeListenerStart, RefusesAFolderThatIsNotTheUsersOwn) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& folder)> make;  // the folder to use
        const char* reason;
    };
    const Case cases[] = {
        {"open to others",
         [](const std::string& f) {
             ::chmod(f.c_str(), 0755);
             return f;
         },
         "mode 0755"},
        {"another user's",
         [](const std::string& f) {
             // nobody; as an unprivileged user the chown fails and the owner
             // stays ours, which the expectation below then reports.
             EXPECT_EQ(::chown(f.c_str(), 65534, 65534), 0);
             return f;
         },
         "belongs to another user"},
        {"a symbolic link to a good folder",
         [](const std::string& f) {
             const std::string real = f + "/real";
             ::mkdir(real.c_str(), 0700);
             const std::string link = f + "/link";
             EXPECT_EQ(::symlink(real.c_str(), link.c_str()), 0);
             return link;
         },
         "symbolic link"},
        {"missing", [](const std::string& f) { return f + "/none"; }, "No such file"},
    };
    for (const Case& c : cases) {
        PipeFolder base;
        const std::string folder = c.make(base.folder());
        const std::string path = folder + "/Orvalink";
        Inbox inbox;
        PipeListener listener;
        std::string error;
        EXPECT_FALSE(listener.start(path, inbox.sink(), error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.name;
        // The client does not trust such a folder either.
        EXPECT_EQ(PipeClient::connect(path, error), nullptr) << c.name;
    }
}

TEST(PipeListenerStart, NoPathIsRefusedWithAReason) {
    Inbox inbox;
    PipeListener listener;
    std::string error;
    EXPECT_FALSE(listener.start("", inbox.sink(), error));
    EXPECT_NE(error.find("runtime folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace quadrel::test
