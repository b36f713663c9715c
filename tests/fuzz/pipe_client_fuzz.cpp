// Fuzzes the plug-in side's receive step with what a server might write:
// the input is cut into chunks, each preceded by one byte giving its size
// (below 0x80: 0-127 bytes; from 0x80: 4-512 bytes in steps of 4), and fed
// as reads from the pipe. Nothing may crash or write past the tables, and
// the tables must stay in the shape their readers rely on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "bridge/pipe_client_receiver.h"

namespace {

using namespace quadrel::bridge;

void check(bool condition) {
    if (!condition) std::abort();
}

void checkTables(const PipeClientReceiver& rx) {
    check(rx.channelCount() >= 0 && rx.channelCount() <= kMaxChannels);
    for (int g = 0; g < kMaxChannels; ++g) {
        const ChannelRecord& r = rx.channel(g);
        for (std::uint8_t b : r.bytes) check(b <= 0x7F);
        for (std::size_t i = 5; i <= 8; ++i) check(r.bytes[i] <= 1);
        check((r.receivedMask & ~0xFFFFu) == 0 && (r.receivedMask & (1u << param::kPresence)) == 0);
    }
    for (int u = 0; u < kMaxUnits; ++u) {
        const UnitNames& names = rx.unit(u);
        check(names.text.back() == '\0');
        const auto end = std::find(names.text.begin(), names.text.end(), '\0');
        const auto lineFeeds = std::count(names.text.begin(), end, '\n');
        check(names.names >= 0 && names.names <= lineFeeds + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);

    // The whole input as one message, too.
    if (const auto list = decodeListMessage(input)) {
        check(list->unit >= 0 && list->unit < kMaxUnits && list->names >= 0);
        check(list->text.size() + kListOverhead <= size);
    }

    PipeClientReceiver rx;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t lead = input[at++];
        const std::size_t want = lead < 0x80 ? lead : (static_cast<std::size_t>(lead & 0x7F) + 1) * 4;
        const std::size_t take = std::min(want, size - at);
        rx.receive(input.subspan(at, take));
        at += take;
    }
    checkTables(rx);
    return 0;
}
