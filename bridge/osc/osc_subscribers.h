// The remote control's subscribers: where changes, meters and clips go. A
// subscription lasts 30 s from its last /quadrel/subscribe; at most eight
// are kept, and a ninth sender is refused until one lapses.
//
// UI thread only; time is given by the caller (microseconds, any origin).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/datagram_socket.h"

namespace quadrel::osc {

inline constexpr std::size_t kMaxSubscribers = 8;
inline constexpr std::uint64_t kSubscriptionMicros = 30'000'000;

struct Subscriber {
    platform::SocketAddress to;
    std::uint64_t until = 0;  // when it lapses
};

class Subscribers {
public:
    enum class Outcome { Added, Renewed, Full };
    Outcome subscribe(platform::SocketAddress to, std::uint64_t now);
    // Drops every subscription that has lapsed by `now`.
    void expire(std::uint64_t now);
    const std::vector<Subscriber>& list() const { return list_; }
    bool empty() const { return list_.empty(); }

private:
    std::vector<Subscriber> list_;
};

}  // namespace quadrel::osc
