/*
 * Maps status codes to their enumerator names and fixed texts. One table, kStatuses, holds every
 * row, and compile-time checks keep it at 32 rows in strictly rising code order. Lookups scan it
 * linearly. Codes with no row fall back to one of two unexpected-error texts, chosen by whether
 * the code is below 100. The buffer forms copy a looked-up text into a 128-byte caller buffer only
 * when the whole text and its zero fit.
 */
#include "protocol/status.h"

#include <algorithm>
#include <iterator>

namespace quadrel::link {
namespace {

// Every code with its name and its fixed text, in code order.
constexpr StatusFacts kStatuses[] = {
    {Status::Ok, "Ok", "No error"},
    {Status::UdpGeneral, "UdpGeneral", "Qd UDP Interface general error"},
    {Status::UdpTimeout, "UdpTimeout", "Qd UDP Interface timeout"},
    {Status::UdpSocket, "UdpSocket", "Qd UDP Interface socket error"},
    {Status::UdpNoResources, "UdpNoResources", "Qd UDP Interface no resources"},
    {Status::UdpBadParameter, "UdpBadParameter", "Qd UDP Interface bad parameter"},
    {Status::UdpBufferExceeded, "UdpBufferExceeded", "Qd UDP Interface buffer exceeded"},
    {Status::SocketUnspecified, "SocketUnspecified", "Qd UDP Interface socket error: unspecified"},
    {Status::SocketUnreachable, "SocketUnreachable", "Qd UDP Interface socket error: unreachable"},
    {Status::SocketTryAgain, "SocketTryAgain", "Qd UDP Interface socket error: try again"},
    {Status::SocketNotFound, "SocketNotFound", "Qd UDP Interface socket error: not found"},
    {Status::SocketRefused, "SocketRefused", "Qd UDP Interface socket error: connection refused"},
    {Status::SocketAddressError, "SocketAddressError",
     "Qd UDP Interface socket error: address error"},
    {Status::SocketAddressNotValid, "SocketAddressNotValid",
     "Qd UDP Interface socket error: address not valid"},
    {Status::SocketBadParameter, "SocketBadParameter",
     "Qd UDP Interface socket error: bad parameter"},
    {Status::ChannelGeneral, "ChannelGeneral", "Qd Channel general error"},
    {Status::ChannelNoResources, "ChannelNoResources", "Qd Channel no resources"},
    {Status::BufferTooLong, "BufferTooLong", "Qd Channel buffer too long"},
    {Status::WrongAcknowledgeCode, "WrongAcknowledgeCode", "Qd Channel wrong acknowledge code"},
    {Status::WrongResponse, "WrongResponse", "Qd Channel wrong response"},
    {Status::TargetError, "TargetError", "Qd Channel target returns error"},
    {Status::WrongResponseLength, "WrongResponseLength", "Qd Channel wrong response length"},
    {Status::ResponseChecksum, "ResponseChecksum", "Qd Channel response has checksum error"},
    {Status::TargetReserved, "TargetReserved", "Qd Channel target reserved"},
    {Status::TargetCommandChecksum, "TargetCommandChecksum",
     "Qd Channel target reports command checksum error"},
    {Status::TargetCommandTooShort, "TargetCommandTooShort",
     "Qd Channel target reports command too short (truncated)"},
    {Status::TargetDspTimeout, "TargetDspTimeout", "Qd Channel target reports DSP timeout"},
    {Status::TargetFlashDenied, "TargetFlashDenied",
     "Qd Channel target reports DSP has denied access to flash ROM"},
    {Status::TargetDspError, "TargetDspError", "Qd Channel target DSP reports error"},
    {Status::ParameterError, "ParameterError", "Qd Channel parameter error in call"},
    {Status::ChecksumSignalledDspTimeout, "ChecksumSignalledDspTimeout",
     "Qd Channel checksum signalled DSP timeout error"},
    {Status::DeltaDataError, "DeltaDataError", "Qd Channel delta data error"},
};
// The 32 rows are 15 transport codes (0-14) and 17 link codes (100-116); adding or dropping a row
// fails here until this count changes.
static_assert(std::size(kStatuses) == 32);

// Strictly rising order also rules out duplicate codes; the lookups do not depend on the order,
// since factsOf scans every row.
constexpr bool inCodeOrder() {
    for (std::size_t i = 1; i < std::size(kStatuses); ++i)
        if (code(kStatuses[i - 1].status) >= code(kStatuses[i].status)) return false;
    return true;
}
static_assert(inCodeOrder());

// Texts of codes no row holds: one for each range.
constexpr std::string_view kUdpUnexpected = "Qd UDP Interface unexpected error code";
constexpr std::string_view kLinkUnexpected = "Qd Channel unexpected error code";

// Returns nullptr for a value no row holds, such as 15 or 117.
const StatusFacts* factsOf(std::uint32_t value) {
    for (const StatusFacts& f : kStatuses)
        if (code(f.status) == value) return &f;
    return nullptr;
}

std::size_t copyText(std::string_view text, std::span<char, 128> buffer) {
    // A text of up to 127 characters fits; 128 or more returns 0 and writes nothing.
    if (text.size() + 1 > buffer.size()) return 0;
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
    return text.size();
}

}  // namespace

std::string_view udpStatusText(std::uint32_t code) {
    // Codes of 100 and above go straight to the transport unexpected text without lookup, so a
    // link code such as 104 never gets its own text here.
    const StatusFacts* facts = code < 100 ? factsOf(code) : nullptr;
    return facts != nullptr ? facts->text : kUdpUnexpected;
}

std::string_view statusText(std::uint32_t code) {
    // Every code below 100 goes through the transport lookup, so 50 gives the transport unexpected
    // text rather than the link one.
    if (code < 100) return udpStatusText(code);
    const StatusFacts* facts = factsOf(code);
    // From 100 up, codes 100-116 find their row, and any other value, such as 117, gets
    // kLinkUnexpected.
    return facts != nullptr ? facts->text : kLinkUnexpected;
}

std::string_view statusName(Status s) {
    // A Status cast from a number with no row gives an empty name, not a fallback.
    const StatusFacts* facts = factsOf(code(s));
    return facts != nullptr ? facts->name : std::string_view{};
}

std::size_t udpStatusText(std::uint32_t code, std::span<char, 128> buffer) {
    // The buffer forms use the same lookups, so a code with no row copies the fallback text.
    return copyText(udpStatusText(code), buffer);
}

std::size_t statusText(std::uint32_t code, std::span<char, 128> buffer) {
    return copyText(statusText(code), buffer);
}

}  // namespace quadrel::link
