// The unit command set: one operation per request the application sends.
// Each takes the UnitLink first and returns a Status; data come back through
// output arguments only when the status is Ok. Count and index checks are
// made before anything is sent; nothing here retries (the retry counts belong
// to the callers, except the catalogue reader's page repeats).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/status.h"
#include "link/unit_link.h"

namespace quadrel::link {

// ---- identity and reservation ----------------------------------------------

// One reply to Identify.
struct IdentityRecord {
    std::uint32_t value24 = 0;  // reply bytes 2-4, carried
    std::uint32_t identifier = 0;
    std::uint32_t value32 = 0;  // reply bytes 9-12, carried
    std::array<std::uint32_t, 3> nameWords{};
    Ipv4Address sender;  // the datagram's source address

    // The 12 name characters as sent (blank-padded), cut at a zero byte.
    std::string name() const;
};

// Sends Identify once and collects up to `*count` replies (1 when `count` is
// null) into `records`, stopping at the first failed receive or check. `*count`
// becomes the number of good replies. A wrong answer byte gives 103.
Status identify(UnitLink& link, std::span<IdentityRecord> records, std::size_t* count = nullptr);
Status reserve(UnitLink& link, std::uint32_t* value = nullptr);
Status release(UnitLink& link, std::uint32_t* value = nullptr);

// ---- flash ------------------------------------------------------------------

Status programMode(UnitLink& link, bool enter, bool retry);
// Reads `length` (1-256) bytes at `address` into `buffer`; `length` becomes the
// number of bytes received.
Status readFlash(UnitLink& link, std::span<std::uint8_t> buffer, std::uint32_t address,
                 std::size_t& length);
Status eraseSector(UnitLink& link, std::uint32_t address);
// Length 0 sends nothing; above 256 gives 102.
Status writeFlash(UnitLink& link, std::span<const std::uint8_t> data, std::uint32_t address);

// ---- state --------------------------------------------------------------------

// What one StatusPoll reports, one byte per field (15 bytes in all).
struct PollResult {
    std::array<std::uint8_t, 4> level{};         // 0-127
    std::array<std::uint8_t, 4> clip{};          // 1 = clipped
    std::array<std::uint8_t, 4> sessionSaver{};  // 1 = session-saver event
    std::uint8_t parametersChanged = 0;
    std::uint8_t clockNotLocked = 0;
    std::uint8_t unitInfoChanged = 0;
};
Status statusPoll(UnitLink& link, PollResult& result);

// Copies min(count, 4 × reply byte 2) bytes from reply byte 2 on; `count`
// becomes that number.
Status readVersion(UnitLink& link, std::size_t& count, std::span<std::uint8_t> buffer);

struct FirmwareVersion {
    std::uint8_t major = 0, minor = 0, build = 0;
    std::uint32_t number() const {
        return static_cast<std::uint32_t>(major) * 65536u + static_cast<std::uint32_t>(minor) * 256u +
               build;
    }
};
// ReadVersion for 24 bytes, decoded; fewer than 24 bytes gives 106.
Status readFirmwareVersion(UnitLink& link, FirmwareVersion& version);

// Count 1-64: words 0..count-1 into image[0..]; `count` becomes min(count, n).
// Count 0: the changed words, stored at their places in `image` per the
// change mask (returned in `mask`); a length that does not match the mask
// gives 116 with the words already stored left in place.
Status readParameters(UnitLink& link, std::size_t& count, std::span<std::uint32_t, 64> image,
                      std::uint32_t* mask = nullptr);
// Writes words[0..count-1] to image words start..start+count-1.
Status writeParameters(UnitLink& link, std::size_t count, std::span<const std::uint32_t> words,
                       std::size_t start);
Status readUnitInfo(UnitLink& link, std::size_t& count, std::span<std::uint32_t> buffer);
Status writeUnitInfo(UnitLink& link, const std::array<std::uint32_t, 3>& nameWords);

inline constexpr std::uint8_t kIndicatorsShowPattern = 255;
inline constexpr std::uint8_t kIndicatorsNormal = 0;
using IndicatorPattern = std::array<std::uint32_t, 4>;
// Mode 255 sends the pattern; mode 0 (or a null pattern) sends none.
Status setIndicators(UnitLink& link, std::uint8_t mode, const IndicatorPattern* pattern);

// Where each bit of a changed-words mask puts its words in the image.
struct ChangeMaskBit {
    std::uint8_t firstWord;
    std::uint8_t wordCount;
};
inline constexpr std::size_t kChangeMaskBits = 19;
ChangeMaskBit changeMaskBit(std::size_t bit);

// ---- model catalogue ------------------------------------------------------------

struct ModelListPage {
    std::uint8_t entryCount = 0;  // k
    std::size_t byteCount = 0;    // data bytes
    std::array<std::uint8_t, kModelPageMax> data{};
};
Status readModelList(UnitLink& link, std::uint8_t startIndex, ModelListPage& page);

struct ModelEntry {
    std::uint32_t id = 0;
    std::uint8_t availability = 0;  // bit r: usable at sample rate index r
    std::string name;               // at most 12 characters
    std::string description;        // at most 32 characters
    bool availableAt(int rateIndex) const { return (availability >> rateIndex) & 1u; }
};

// Decodes the entries of one page; false when an entry runs past the data or a
// text is longer than its field.
bool decodeModelPage(const ModelListPage& page, std::vector<ModelEntry>& out);

inline constexpr int kCataloguePageAttempts = 11;  // a failed page is repeated 10 times
// Reads every page from entry 0 until a page with no entries. A page that still
// fails after its repeats gives up the whole list (`models` is left empty) and
// returns the last failure. Undecodable page data counts as 100.
Status readCatalogue(UnitLink& link, std::vector<ModelEntry>& models);

// ---- identify channel -----------------------------------------------------------

// The lit pattern of channel 0-3: 0x7FFF in its half of words 0/1 and 0x1FFF in
// its half of words 2/3.
IndicatorPattern identifyPattern(int channel);
// Flashes the channel's front-panel indicators four times (200 ms lit, 200 ms
// dark) and returns them to normal; statuses are not checked. Blocks the
// calling thread for 1.6 s of `clock` time.
void identifyChannel(UnitLink& link, platform::Clock& clock, int channel);

}  // namespace quadrel::link
