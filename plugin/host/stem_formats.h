// The host's stem formats by number: how many audio channels each carries.
#pragma once

namespace quadrel::plugin::host {

// 0 for a format the host does not know.
inline int stemFormatChannels(int format) {
    constexpr int kChannels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
    return format >= 0 && format < static_cast<int>(sizeof kChannels / sizeof kChannels[0]) ? kChannels[format] : 0;
}

}  // namespace quadrel::plugin::host
