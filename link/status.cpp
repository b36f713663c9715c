/*
 * Turns numeric link statuses into fixed English texts. Codes below 100 go to the UDP table, and
 * codes from 100 go to the channel table. Any code past either table gets that table's
 * "unexpected" text. The buffer overloads copy the same text into a 128-char span with a
 * terminating NUL and return its length, or 0 when it does not fit.
 */
#include "link/status.h"

#include <algorithm>
#include <array>

namespace quadrel::link {
namespace {

// Entry i is the text of code i, for codes 0 to 14.
constexpr std::array<std::string_view, 15> kUdpTexts = {
    "No error",
    "Qd UDP Interface general error",
    "Qd UDP Interface timeout",
    "Qd UDP Interface socket error",
    "Qd UDP Interface no resources",
    "Qd UDP Interface bad parameter",
    "Qd UDP Interface buffer exceeded",
    "Qd UDP Interface socket error: unspecified",
    "Qd UDP Interface socket error: unreachable",
    "Qd UDP Interface socket error: try again",
    "Qd UDP Interface socket error: not found",
    "Qd UDP Interface socket error: connection refused",
    "Qd UDP Interface socket error: address error",
    "Qd UDP Interface socket error: address not valid",
    "Qd UDP Interface socket error: bad parameter",
};
constexpr std::string_view kUdpUnexpected = "Qd UDP Interface unexpected error code";

// Entry i is the text of code 100 + i, so codes 100 to 116 are covered.
constexpr std::array<std::string_view, 17> kLinkTexts = {
    "Qd Channel general error",
    "Qd Channel no resources",
    "Qd Channel buffer too long",
    "Qd Channel wrong acknowledge code",
    "Qd Channel wrong response",
    "Qd Channel target returns error",
    "Qd Channel wrong response length",
    "Qd Channel response has checksum error",
    "Qd Channel target reserved",
    "Qd Channel target reports command checksum error",
    "Qd Channel target reports command too short (truncated)",
    "Qd Channel target reports DSP timeout",
    "Qd Channel target reports DSP has denied access to flash ROM",
    "Qd Channel target DSP reports error",
    "Qd Channel parameter error in call",
    "Qd Channel checksum signalled DSP timeout error",
    "Qd Channel delta data error",
};
constexpr std::string_view kLinkUnexpected = "Qd Channel unexpected error code";

// The terminator needs room too. A 127-char text fits, while a 128-char one returns 0 and leaves
// the buffer untouched. Every text here is far shorter.
std::size_t copyText(std::string_view text, std::span<char, 128> buffer) {
    if (text.size() + 1 > buffer.size()) return 0;
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
    return text.size();
}

}  // namespace

std::string_view udpStatusText(std::uint32_t code) {
    return code < kUdpTexts.size() ? kUdpTexts[code] : kUdpUnexpected;
}

std::string_view statusText(std::uint32_t code) {
    // Codes 15 to 99 fall through to the UDP unexpected text.
    if (code < 100) return udpStatusText(code);
    // Since code is at least 100 here, code - 100 cannot wrap. For example, 107 gives index 7, the
    // response-checksum text, and 117 or above gives the channel unexpected text.
    if (code - 100 < kLinkTexts.size()) return kLinkTexts[code - 100];
    return kLinkUnexpected;
}

std::size_t udpStatusText(std::uint32_t code, std::span<char, 128> buffer) {
    return copyText(udpStatusText(code), buffer);
}

std::size_t statusText(std::uint32_t code, std::span<char, 128> buffer) {
    return copyText(statusText(code), buffer);
}

}  // namespace quadrel::link
