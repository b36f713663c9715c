/*
 * Packs consecutive catalogue entries into one page. The first loop counts how many whole entries
 * fit within link::kModelPageMax. The second writes them into a zero-filled buffer rounded up to
 * four bytes.
 */
#include "sim/model_list.h"

#include "protocol/protocol.h"
#include "platform/byte_io.h"

namespace quadrel::sim {

namespace {
std::size_t entrySize(const ModelEntry& m) {
    // Four bytes of id, one of availability, and each text with its terminator. For example,
    // "BRASS 76" with a 32-character description takes 4+1+9+33 = 47 bytes, padded to 48 when
    // alone on a page.
    return 4 + 1 + m.name.size() + 1 + m.description.size() + 1;
}
void putZeroTerminated(platform::ByteWriter& w, const std::string& text) {
    for (char c : text) w.u8(static_cast<std::uint8_t>(c));
    w.u8(0);
}
}  // namespace

ModelPage encodeModelPage(std::span<const ModelEntry> catalogue, std::size_t start) {
    ModelPage page;
    std::size_t size = 0;
    std::size_t end = start;
    while (end < catalogue.size() && size + entrySize(catalogue[end]) <= link::kModelPageMax) {
        size += entrySize(catalogue[end]);
        ++end;
    }
    page.entries = end > start ? end - start : 0;
    page.data.assign((size + 3) / 4 * 4, 0);
    platform::ByteWriter w(page.data);
    for (std::size_t i = start; i < end; ++i) {
        const ModelEntry& m = catalogue[i];
        w.u32le(m.id);
        w.u8(m.availability);
        putZeroTerminated(w, m.name);
        putZeroTerminated(w, m.description);
    }
    return page;
}

}  // namespace quadrel::sim
