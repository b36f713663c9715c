// ReadModelList and the catalogue reader.
#include <algorithm>

#include "link/commands.h"
#include "platform/byte_io.h"

namespace quadrel::link {

using platform::ByteReader;
namespace {

constexpr std::size_t kMaxModelName = 12;
constexpr std::size_t kMaxModelDescription = 32;
// Total entries kept by readCatalogue, however many pages the unit offers.
constexpr std::size_t kMaxCatalogue = 191;

// A zero-terminated text of at most `limit` characters.
bool readText(ByteReader& r, std::size_t limit, std::string& out) {
    out.clear();
    // The loop makes limit + 1 reads so that a text of exactly `limit` characters still fits with
    // its terminator. With limit 12, the 13th byte must be 0, otherwise the text is rejected.
    for (std::size_t i = 0; i <= limit; ++i) {
        if (!r.has(1)) return false;
        const std::uint8_t c = r.u8();
        if (c == 0) return true;
        out.push_back(static_cast<char>(c));
    }
    return false;
}

}  // namespace

Status readModelList(UnitLink& link, std::uint8_t startIndex, ModelListPage& page) {
    const std::array<std::uint8_t, 3> payload = {0, startIndex, 0};
    Reply reply;
    if (Status s = link.transact(Opcode::ReadModelList, payload, 0, reply); s != Status::Ok)
        return s;
    // Eight bytes are required before reply bytes 2 and 4 are read.
    if (reply.length < 8) return Status::WrongResponseLength;
    const std::size_t n = reply.bytes[2];
    // A zero n is rejected because 4 * n - 4 would underflow.
    if (n == 0) return Status::ChannelGeneral;
    // Reply byte 2 gives the page size: n = 10 means 36 data bytes.
    const std::size_t bytes = 4 * n - 4;
    if (bytes > kModelPageMax) return Status::ChannelGeneral;
    // The reply must hold 6 header bytes, the data and 2 trailing bytes.
    if (reply.length < 6 + bytes + 2) return Status::WrongResponseLength;
    page.entryCount = reply.bytes[4];
    page.byteCount = bytes;
    std::copy_n(reply.bytes.begin() + 6, bytes, page.data.begin());
    return Status::Ok;
}

bool decodeModelPage(const ModelListPage& page, std::vector<ModelEntry>& out) {
    // The reader sees only the copied bytes, with byteCount capped to the array.
    ByteReader r(std::span(page.data).first(std::min(page.byteCount, page.data.size())));
    std::vector<ModelEntry> entries;
    // Entries are collected locally and appended only after the whole page decodes, so `out` is
    // unchanged on failure.
    for (std::size_t i = 0; i < page.entryCount; ++i) {
        ModelEntry e;
        // Five bytes cover the 4-byte id and the availability byte.
        if (!r.has(5)) return false;
        e.id = r.u32le();
        e.availability = r.u8();
        if (!readText(r, kMaxModelName, e.name)) return false;
        if (!readText(r, kMaxModelDescription, e.description)) return false;
        entries.push_back(std::move(e));
    }
    out.insert(out.end(), entries.begin(), entries.end());
    return true;
}

Status readCatalogue(UnitLink& link, std::vector<ModelEntry>& models) {
    models.clear();
    std::size_t index = 0;
    // The start index goes out as a single byte, so paging stops once it passes 0xFF.
    while (models.size() < kMaxCatalogue && index <= 0xFF) {
        ModelListPage page;
        std::vector<ModelEntry> entries;
        Status s = Status::ChannelGeneral;
        for (int attempt = 0; attempt < kCataloguePageAttempts; ++attempt) {
            entries.clear();
            s = readModelList(link, static_cast<std::uint8_t>(index), page);
            // A page that arrives but cannot be decoded is treated like a failed read and
            // repeated.
            if (s == Status::Ok && !decodeModelPage(page, entries)) s = Status::ChannelGeneral;
            if (s == Status::Ok) break;
        }
        if (s != Status::Ok) {
            models.clear();
            return s;
        }
        // A page with no entries marks the end of the list.
        if (page.entryCount == 0) break;
        for (auto& e : entries) {
            if (models.size() == kMaxCatalogue) break;
            models.push_back(std::move(e));
        }
        // The next request starts after this page's entries: pages of 8 request 0, 8, 16 and so
        // on.
        index += page.entryCount;
    }
    return Status::Ok;
}

}  // namespace quadrel::link
