/*
 * Keeps up to kMaxSubscribers addresses, each with a lapse time; subscribe expires the lapsed ones
 * first, so a slot freed by a lapse can be taken at once.
 */
#include "bridge/osc/osc_subscribers.h"

#include <algorithm>

namespace quadrel::osc {

Subscribers::Outcome Subscribers::subscribe(platform::SocketAddress to, std::uint64_t now) {
    expire(now);
    for (Subscriber& s : list_) {
        if (s.to.address == to.address && s.to.port == to.port) {
            // Renewing at now 5'000'000 sets until to 35'000'000.
            s.until = now + kSubscriptionMicros;
            return Outcome::Renewed;
        }
    }
    if (list_.size() >= kMaxSubscribers) return Outcome::Full;
    list_.push_back(Subscriber{to, now + kSubscriptionMicros});
    return Outcome::Added;
}

void Subscribers::expire(std::uint64_t now) {
    std::erase_if(list_, [now](const Subscriber& s) { return now >= s.until; });
}

}  // namespace quadrel::osc
