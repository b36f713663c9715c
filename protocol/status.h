// The one status every unit-link operation returns: 0 success, 1-14 transport
// codes, 100-116 link and unit codes, each with a fixed user-visible text.
// Failures are returned, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quadrel::link {

enum class [[nodiscard]] Status : std::uint32_t {
    Ok = 0,
    // transport (UdpStatus)
    UdpGeneral = 1,
    UdpTimeout = 2,
    UdpSocket = 3,
    UdpNoResources = 4,
    UdpBadParameter = 5,
    UdpBufferExceeded = 6,
    SocketUnspecified = 7,
    SocketUnreachable = 8,
    SocketTryAgain = 9,
    SocketNotFound = 10,
    SocketRefused = 11,
    SocketAddressError = 12,
    SocketAddressNotValid = 13,
    SocketBadParameter = 14,
    // link and unit (LinkStatus)
    ChannelGeneral = 100,
    ChannelNoResources = 101,
    BufferTooLong = 102,
    WrongAcknowledgeCode = 103,
    WrongResponse = 104,
    TargetError = 105,
    WrongResponseLength = 106,
    ResponseChecksum = 107,
    TargetReserved = 108,
    TargetCommandChecksum = 109,
    TargetCommandTooShort = 110,
    TargetDspTimeout = 111,
    TargetFlashDenied = 112,
    TargetDspError = 113,
    ParameterError = 114,
    ChecksumSignalledDspTimeout = 115,
    DeltaDataError = 116,
};

constexpr std::uint32_t code(Status s) { return static_cast<std::uint32_t>(s); }
constexpr bool ok(Status s) { return s == Status::Ok; }

// One code's facts: its enumerator's name and its fixed user-visible text.
struct StatusFacts {
    Status status;
    std::string_view name;
    std::string_view text;
};

// The enumerator's name of a code ("UdpTimeout"); empty for a value no row holds.
std::string_view statusName(Status s);

// Text of a transport code (below 100); 15 and above give the "unexpected" text.
std::string_view udpStatusText(std::uint32_t code);
// Text of any code: below 100 as the transport's, 100-116 the link's, above
// 116 "Qd Channel unexpected error code".
std::string_view statusText(std::uint32_t code);
inline std::string_view statusText(Status s) { return statusText(code(s)); }

// The caller-buffer forms: copy the text when it fits in 128 bytes (with its
// terminating zero) and return its length, else return 0 and leave the buffer.
std::size_t udpStatusText(std::uint32_t code, std::span<char, 128> buffer);
std::size_t statusText(std::uint32_t code, std::span<char, 128> buffer);

// What callers preset their text buffer with.
inline constexpr std::string_view kNoErrorText = "<couldn't get error>";

}  // namespace quadrel::link
