// Telling the plug-in bridge that a channel changed (msg::kChannelChanged).
// A channel's whole state goes out as one event per pipe parameter, in the
// order the plug-in expects; with `forgetFirst` the bridge first forgets what
// it last sent for the channel (event::kForgetChannel), so everything goes
// out again.
// Any thread may post.
#pragma once

#include <cstdint>

#include "units/message_queue.h"
#include "units/messages.h"

namespace quadrel::units {

// The parameters of a channel's state, in sending order.
inline constexpr std::int64_t kChannelStateEvents[] = {
    event::kEmulationPage, event::kModel,    event::kInput,         event::kGain,
    event::kHarmonics,     event::kSwitches, event::kPhantom,       event::kLinkChanged,
    event::kSessionSaver,  event::kClip,     event::kSessionSaverIndicator};

inline void postChannelState(MessageQueue& queue, int globalChannel, bool forgetFirst) {
    if (forgetFirst) queue.post(msg::kChannelChanged, event::kForgetChannel, globalChannel);
    for (std::int64_t code : kChannelStateEvents) queue.post(msg::kChannelChanged, code, globalChannel);
}

}  // namespace quadrel::units
