// What waits for a pipe client that has not read, over a made-up socket and
// made-up times: nothing is lost or reordered for a client that reads,
// however little its socket takes at a time; a client that reads nothing for
// a second, or falls too far behind, is given up.
#include "bridge/server/pipe_outbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace quadrel::bridge {
namespace {

using platform::PipeSend;
using Written = PipeOutbox::Written;

// A client's socket with room for `room` more messages; what it took, in order.
struct FakeSocket {
    int room = 0;
    bool gone = false;
    std::vector<std::vector<std::uint8_t>> taken;

    PipeOutbox::TrySend send() {
        return [this](std::span<const std::uint8_t> m) {
            if (gone) return PipeSend::Gone;
            if (room == 0) return PipeSend::Full;
            --room;
            taken.emplace_back(m.begin(), m.end());
            return PipeSend::Sent;
        };
    }
};

std::vector<std::uint8_t> numbered(int i) {
    return {static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8), 0x55};
}

TEST(PipeOutbox, AClientThatReadsGetsEveryMessageInOrder) {
    PipeOutbox outbox;
    FakeSocket socket;
    constexpr int kWrites = 1000;
    std::uint64_t now = 0;
    for (int i = 0; i < kWrites; ++i, now += 1000) {
        // The client reads in fits and starts; now and then the pipe thread
        // finds room before the next write.
        if (i % 7 == 0) socket.room += 3;
        if (i % 50 == 0) {
            socket.room += 20;
            outbox.flush(now, socket.send());
        }
        ASSERT_NE(outbox.write(numbered(i), now, socket.send()), Written::Dropped) << i;
        ASSERT_FALSE(outbox.givenUp(now)) << i;
    }
    EXPECT_TRUE(outbox.pending());
    socket.room = kWrites;
    outbox.flush(now, socket.send());
    EXPECT_FALSE(outbox.pending());
    ASSERT_EQ(socket.taken.size(), static_cast<std::size_t>(kWrites));
    for (int i = 0; i < kWrites; ++i) ASSERT_EQ(socket.taken[static_cast<std::size_t>(i)], numbered(i)) << i;
}

TEST(PipeOutbox, AClientThatTakesNothingForASecondIsGivenUp) {
    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, int>> reads;  // when, and how many messages' room it made
        std::uint64_t givenUpAt;
    };
    const Case cases[] = {
        {"never reads", {}, 1'000'000},
        {"reads one, then stops", {{900'000, 1}}, 1'900'000},
        {"reads one every 0.9 s, three times", {{900'000, 1}, {1'800'000, 1}, {2'700'000, 1}}, 3'700'000},
        {"reads everything", {{500'000, 100}}, kNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipeOutbox outbox;
        FakeSocket socket;
        // The first write finds the socket full: its second starts now.
        for (int i = 0; i < 10; ++i) ASSERT_EQ(outbox.write(numbered(i), 0, socket.send()), Written::Queued);
        for (std::uint64_t t = 0; t <= 5'000'000; t += 50'000) {
            for (const auto& [at, room] : c.reads)
                if (at == t) socket.room += room;
            outbox.flush(t, socket.send());  // as the pipe thread does before it judges
            ASSERT_EQ(outbox.givenUp(t), t >= c.givenUpAt) << t;
            if (outbox.pending()) {
                ASSERT_EQ(outbox.microsLeft(t) == 0, t >= c.givenUpAt) << t;
            }
        }
    }
}

TEST(PipeOutbox, AClientTooFarBehindIsGivenUpAtOnce) {
    struct Case {
        const char* name;
        std::size_t size;
        int firstDropped;
    };
    const Case cases[] = {
        {"value messages, by count", 3, static_cast<int>(PipeOutbox::kMaxMessages)},
        {"list messages, by bytes", 2047, static_cast<int>(PipeOutbox::kMaxBytes / 2047)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipeOutbox outbox;
        FakeSocket socket;
        const std::vector<std::uint8_t> message(c.size, 0x41);
        for (int i = 0; i < c.firstDropped; ++i) ASSERT_EQ(outbox.write(message, 0, socket.send()), Written::Queued) << i;
        EXPECT_FALSE(outbox.givenUp(0));
        EXPECT_EQ(outbox.write(message, 0, socket.send()), Written::Dropped);
        EXPECT_TRUE(outbox.givenUp(0));
        // Nothing more goes out to it, even where it reads again.
        socket.room = 1;
        EXPECT_EQ(outbox.write(message, 1, socket.send()), Written::Dropped);
        EXPECT_TRUE(socket.taken.empty());
        // The next client starts afresh.
        outbox.reset();
        EXPECT_FALSE(outbox.givenUp(1));
        EXPECT_EQ(outbox.write(message, 1, socket.send()), Written::Sent);
    }
}

// A client that left is not given up here: the pipe thread still reads what
// it sent last before it sees the end. What is written meanwhile is lost.
TEST(PipeOutbox, AClientThatLeftLosesWhatWaitsAndIsLeftToThePipeThread) {
    PipeOutbox outbox;
    FakeSocket socket;
    ASSERT_EQ(outbox.write(numbered(0), 0, socket.send()), Written::Queued);
    socket.gone = true;
    outbox.flush(10, socket.send());
    EXPECT_FALSE(outbox.pending());
    EXPECT_EQ(outbox.write(numbered(1), 20, socket.send()), Written::Dropped);
    EXPECT_FALSE(outbox.givenUp(5'000'000));
}

}  // namespace
}  // namespace quadrel::bridge
