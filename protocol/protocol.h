// Constants of the unit protocol shared by the client and the simulated unit:
// port, the opcode table (reply lengths, command extras, names), the identify
// challenge, the flash guards and sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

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

// Everything both ends of the protocol know about an opcode, in one row.
struct OpcodeFacts {
    std::uint8_t code;
    std::string_view name;       // as the sim control names it; empty: never sent by this system
    int replyLength;             // whole reply frame, checksum included; -1: any length
    std::uint32_t extraMicros;   // fixed time added to the link time-out while the command runs
};

inline constexpr OpcodeFacts kOpcodes[] = {
    {byte(Opcode::Identify), "identify", 28, 0},
    {byte(Opcode::Reserve), "reserve", 8, 0},
    {byte(Opcode::Release), "release", 8, 0},
    {byte(Opcode::ProgramMode), "programmode", 4, 10'000},
    {byte(Opcode::ReadFlash), "readflash", -1, 100'000},
    {byte(Opcode::EraseSector), "erasesector", 4, 5'000'000},
    {byte(Opcode::WriteFlash), "writeflash", 4, 1'000'000},
    {byte(Opcode::StatusPoll), "statuspoll", 12, 40'000},
    {byte(Opcode::ReadVersion), "readversion", 28, 100'000},
    {byte(Opcode::ReadParameters), "readparameters", -1, 100'000},
    {byte(Opcode::WriteParameters), "writeparameters", 8, 2'000'000},
    {byte(Opcode::ReadUnitInfo), "readunitinfo", -1, 100'000},
    {byte(Opcode::WriteUnitInfo), "writeunitinfo", 8, 200'000},
    {byte(Opcode::SetIndicators), "setindicators", 8, 100'000},
    {byte(Opcode::ReadModelList), "readmodellist", -1, 1'000'000},
    // Opcodes of the unit's other clients, never sent from here: their replies are checked all
    // the same.
    {8, {}, -1, 0},
    {39, {}, 8, 0},
    {40, {}, 8, 0},
    {41, {}, 20, 0},
    {43, {}, -1, 0},
};

// The row of an opcode byte, or nullptr when no row names it.
constexpr const OpcodeFacts* opcodeFacts(std::uint8_t code) {
    for (const OpcodeFacts& f : kOpcodes)
        if (f.code == code) return &f;
    return nullptr;
}

// Every opcode of the enum has its row (checked below).
constexpr const OpcodeFacts& opcodeFacts(Opcode op) {
    for (const OpcodeFacts& f : kOpcodes)
        if (f.code == byte(op)) return f;
    return kOpcodes[0];
}
constexpr std::uint32_t extraMicros(Opcode op) { return opcodeFacts(op).extraMicros; }

namespace detail {
// Every opcode we send has exactly one row, and that row has a name.
constexpr bool opcodeTableIsWhole() {
    constexpr Opcode sent[] = {
        Opcode::Identify,       Opcode::Reserve,         Opcode::Release,
        Opcode::ProgramMode,    Opcode::ReadFlash,       Opcode::EraseSector,
        Opcode::WriteFlash,     Opcode::StatusPoll,      Opcode::ReadVersion,
        Opcode::ReadParameters, Opcode::WriteParameters, Opcode::ReadUnitInfo,
        Opcode::WriteUnitInfo,  Opcode::SetIndicators,   Opcode::ReadModelList};
    for (Opcode op : sent) {
        const OpcodeFacts* f = opcodeFacts(byte(op));
        if (f == nullptr || f->name.empty()) return false;
    }
    std::size_t named = 0;
    for (const OpcodeFacts& a : kOpcodes) {
        if (!a.name.empty()) ++named;
        int rows = 0;
        for (const OpcodeFacts& b : kOpcodes) rows += a.code == b.code ? 1 : 0;
        if (rows != 1) return false;
    }
    return named == std::size(sent);
}
}  // namespace detail
static_assert(detail::opcodeTableIsWhole());

// The status byte of every reply (reply byte 1), as the unit sets it.
namespace reply_status {
inline constexpr std::uint8_t kAccepted = 0;
inline constexpr std::uint8_t kRefused = 1;  // generic refusal: read as 105
inline constexpr std::uint8_t kCommandChecksum = 4;
inline constexpr std::uint8_t kCommandTooShort = 5;
inline constexpr std::uint8_t kReserved = 6;
inline constexpr std::uint8_t kDspTimeout = 7;
inline constexpr std::uint8_t kFlashDenied = 8;
}  // namespace reply_status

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
