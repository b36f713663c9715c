// Constants of the unit protocol shared by the client and the simulated unit:
// port, opcodes, command extras, the identify challenge, the flash guards and
// sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quadrel::link {

inline constexpr std::uint16_t kUnitPort = 6060;
inline constexpr std::size_t kMaxFrame = 266;  // a flash write of 256 data bytes
inline constexpr std::size_t kDrainBufferSize = 512;
inline constexpr std::size_t kParameterWords = 64;

enum class Opcode : std::uint8_t {
    Identify = 1,
    Reserve = 2,
    Release = 3,
    ProgramMode = 4,
    ReadFlash = 5,
    EraseSector = 6,
    WriteFlash = 7,
    StatusPoll = 32,
    ReadVersion = 33,
    ReadParameters = 34,
    WriteParameters = 35,
    ReadUnitInfo = 36,
    WriteUnitInfo = 37,
    SetIndicators = 38,
    ReadModelList = 42,
};

constexpr std::uint8_t byte(Opcode op) { return static_cast<std::uint8_t>(op); }
constexpr std::uint8_t acknowledge(std::uint8_t opcode) {
    return static_cast<std::uint8_t>(opcode | 0x80u);
}

// Fixed time added to the link time-out while a command is in progress (µs).
namespace extra {
inline constexpr std::uint32_t kIdentify = 0;
inline constexpr std::uint32_t kReserve = 0;
inline constexpr std::uint32_t kRelease = 0;
inline constexpr std::uint32_t kProgramMode = 10'000;
inline constexpr std::uint32_t kReadFlash = 100'000;
inline constexpr std::uint32_t kEraseSector = 5'000'000;
inline constexpr std::uint32_t kWriteFlash = 1'000'000;
inline constexpr std::uint32_t kStatusPoll = 40'000;
inline constexpr std::uint32_t kReadVersion = 100'000;
inline constexpr std::uint32_t kReadParameters = 100'000;
inline constexpr std::uint32_t kWriteParameters = 2'000'000;
inline constexpr std::uint32_t kReadUnitInfo = 100'000;
inline constexpr std::uint32_t kWriteUnitInfo = 200'000;
inline constexpr std::uint32_t kSetIndicators = 100'000;
inline constexpr std::uint32_t kReadModelList = 1'000'000;
}  // namespace extra

// Unit status bytes (reply byte 1).
namespace unit_status {
inline constexpr std::uint8_t kAccepted = 0;
inline constexpr std::uint8_t kRefused = 1;  // generic refusal: read as 105
inline constexpr std::uint8_t kCommandChecksum = 4;
inline constexpr std::uint8_t kCommandTooShort = 5;
inline constexpr std::uint8_t kReserved = 6;
inline constexpr std::uint8_t kDspTimeout = 7;
inline constexpr std::uint8_t kFlashDenied = 8;
}  // namespace unit_status

// The discovery challenge and the answer a unit must give in reply byte 25.
inline constexpr std::array<std::uint8_t, 3> kIdentifyChallenge = {0x01, 0x02, 0x03};
constexpr std::uint8_t identifyAnswer(std::uint8_t c1, std::uint8_t c2, std::uint8_t c3) {
    return static_cast<std::uint8_t>((c2 ^ c1) + c3 - 58);
}
static_assert(identifyAnswer(1, 2, 3) == 0xCC);

// The unit's firmware erases or writes flash only when a request carries these
// guard bytes right after the opcode.
inline constexpr std::array<std::uint8_t, 3> kEraseGuard = {0x5A, 0xE2, 0x17};
inline constexpr std::array<std::uint8_t, 3> kWriteGuard = {0xA7, 0x3C, 0xD1};

inline constexpr std::uint32_t kFlashSize = 4u * 1024u * 1024u;
inline constexpr std::uint32_t kFlashSectorSize = 65536;
inline constexpr std::size_t kMaxFlashChunk = 256;
inline constexpr std::size_t kModelPageMax = 256;  // data bytes of one ReadModelList page

// The firmware version the application is built for (major 1, minor 1, build 0).
inline constexpr std::uint32_t kExpectedFirmwareVersion = 0x010100;

}  // namespace quadrel::link
