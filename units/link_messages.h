// Hands the link messages of the main window's queue to channel linking:
// msg::kLinkAssigned (a channel's bus was set), msg::kAbsoluteLinkChange and
// msg::kRelativeLinkChange (spread a change over an absolute or relative
// bus). UI thread.
#pragma once

#include "units/linking.h"
#include "units/message_queue.h"
#include "units/messages.h"

namespace quadrel::units {

// True when the message was a link message (and was handled).
inline bool handleLinkMessage(const Message& m, Linking& linking) {
    switch (m.id) {
    case msg::kLinkAssigned:
        linking.onLinkAssigned(static_cast<int>(m.first), static_cast<int>(m.second));
        return true;
    case msg::kAbsoluteLinkChange:
    case msg::kRelativeLinkChange:
        linking.onLinkChange(static_cast<int>(m.first), static_cast<int>(m.second));
        return true;
    default: return false;
    }
}

}  // namespace quadrel::units
