// Request checking and dispatch, identity, reservation, the front panel and
// persistence hooks of a simulated unit.
#include "sim/sim_unit.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "protocol/frame.h"
#include "protocol/packed_text.h"
#include "protocol/protocol.h"
#include "platform/byte_io.h"
#include "sim/factory_emulations.h"
#include "sim/request_rules.h"

namespace quadrel::sim {

using link::Opcode;
namespace us = link::reply_status;

namespace {
// The name takes four words starting at word 5 of unitInfo_, packed from at most 15 characters.
constexpr std::size_t kNameWord = 5;      // unit info words 5-8 hold the name
constexpr std::uint32_t kHardwareModel = 0x000401;
constexpr std::uint32_t kSerialBase = 0x20170000;

// What the recovery loader answers: enough to claim the unit and write new
// firmware, so that a failed update can be repeated.
bool answeredInRecovery(std::uint8_t opcode) {
    // Any opcode not listed is refused by handle() with a DSP timeout while the unit has no
    // bootable firmware.
    switch (static_cast<Opcode>(opcode)) {
    case Opcode::Identify:
    case Opcode::Reserve:
    case Opcode::Release:
    case Opcode::ProgramMode:
    case Opcode::ReadFlash:
    case Opcode::EraseSector:
    case Opcode::WriteFlash: return true;
    default: return false;
    }
}
}  // namespace

std::uint32_t SimUnit::defaultIdentifier(Ipv4Address address) {
    // Only the last two octets enter: an address ending in .10.5 gives 0x51AD0A05, and addresses
    // sharing those octets share this default.
    return 0x51AD0000u | (static_cast<std::uint32_t>(address.octet(2)) << 8) | address.octet(3);
}

SimUnit::SimUnit(Ipv4Address address, std::string_view name, std::uint32_t identifier,
                 std::uint64_t seed)
    : address_(address),
      identifier_(identifier),
      parameters_(defaultParameters()),
      signal_(address.value ^ identifier),
      faults_(seed, address.value) {
    // Factory firmware and emulations are written to flash and its dirty flags cleared, so a fresh
    // unit has nothing to save until something changes; only then is the firmware booted and the
    // catalogue derived.
    unitInfo_[0] = identifier;
    link::packText(name.substr(0, 15), '\0', std::span(unitInfo_).subspan(kNameWord, 4));
    writeFirmware(flash_, firmware::kFactoryVersion);
    installFactoryEmulations(flash_);
    flash_.clearDirty();
    bootFirmware();
    catalogue_ = deriveCatalogue(flash_);
}

std::string SimUnit::name() const {
    return link::unpackText(std::span(unitInfo_).subspan(kNameWord, 4), 16);
}

// ---------------------------------------------------------------- protocol

Frame SimUnit::reply(std::uint8_t opcode, std::span<const std::uint8_t> payload) const {
    // The frame is sized for the payload plus four bytes, then shrunk to the length buildReply()
    // reports.
    Frame f(payload.size() + 4);
    f.resize(link::buildReply(opcode, us::kAccepted, payload, f));
    return f;
}

Frame SimUnit::refuse(std::uint8_t opcode, std::uint8_t status) const {
    // A refusal carries only the opcode, the status and the checksum, with no payload.
    Frame f(4);
    f.resize(link::buildReply(opcode, status, {}, f));
    return f;
}

std::optional<Frame> SimUnit::handle(std::span<const std::uint8_t> request, Ipv4Address sender,
                                     std::uint64_t nowMicros) {
    // Checks run in order: minimum length, checksum, exact length per opcode, reservation, then
    // recovery; every request is counted and remembered first, including ones refused here.
    ++requests_;
    rememberRequest(request);
    if (request.size() < 3) return refuse(request.empty() ? 0 : request[0], us::kCommandTooShort);
    const std::uint8_t opcode = request[0];
    const std::size_t body = request.size() - 2;
    // The last two bytes are a little-endian checksum over the opcode and payload; a 3-byte frame
    // has body 1 and an empty payload.
    const std::uint16_t sent = static_cast<std::uint16_t>(platform::ByteReader(request, body).u16le());
    if (sent != link::frameChecksum(request.first(body))) return refuse(opcode, us::kCommandChecksum);
    switch (checkRequestLength(request)) {
    case LengthVerdict::Ok: break;
    case LengthVerdict::WrongLength: return refuse(opcode, us::kCommandTooShort);
    case LengthVerdict::UnknownOpcode:
    case LengthVerdict::BadArgument: return refuse(opcode, us::kRefused);
    }
    // A unit claimed by another computer still tells everyone who it is.
    if (reservedBy_ && *reservedBy_ != sender && opcode != link::byte(Opcode::Identify))
        return refuse(opcode, us::kReserved);
    // Without firmware the DSP never answers what the loader cannot do itself.
    if (recovery_ && !answeredInRecovery(opcode)) return refuse(opcode, us::kDspTimeout);
    // The payload passed on is bytes 1 to body-1, excluding the opcode and the checksum.
    return dispatch(opcode, request.subspan(1, body - 1), sender, nowMicros);
}

std::optional<SimUnit::Delivery> SimUnit::serve(std::span<const std::uint8_t> request,
                                                Ipv4Address sender, std::uint64_t nowMicros,
                                                bool broadcast) {
    // A broadcast that is not Identify is ignored before any fault applies, so it is neither
    // counted nor remembered.
    if (broadcast && (request.empty() || request[0] != link::byte(Opcode::Identify)))
        return std::nullopt;
    if (faults_.dropRequest()) {
        // Never heard, but told in the history: the copy sent again after
        // a lost one may come after a change made in between.
        rememberRequest(request, "lost:");
        return std::nullopt;
    }
    std::optional<Frame> answer;
    // A forced status applies only to a request with a good checksum; a corrupt one goes on to
    // handle() and is refused there for its checksum.
    const bool intact = request.size() >= 3 &&
                        platform::ByteReader(request, request.size() - 2).u16le() ==
                            link::frameChecksum(request.first(request.size() - 2));
    if (auto forced = intact ? faults_.forcedStatus(request[0]) : std::nullopt) {
        // Counted and remembered just as handle() would, so forced refusals still show in the
        // history.
        ++requests_;
        rememberRequest(request);
        answer = refuse(request[0], *forced);
    } else {
        answer = handle(request, sender, nowMicros);
    }
    if (!answer) return std::nullopt;
    Delivery d{std::move(*answer), 0};
    // The fault set decides from the finished reply whether it is dropped or delayed.
    const ReplyFate fate = faults_.shapeReply(d.reply);
    if (fate.dropped) return std::nullopt;
    d.delayMicros = fate.delayMicros;
    return d;
}

Frame SimUnit::dispatch(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                        Ipv4Address sender, std::uint64_t nowMicros) {
    // Every request reaching here has passed checkRequestLength(), so the handlers read fixed
    // payload bytes without checking the size again.
    switch (static_cast<Opcode>(opcode)) {
    case Opcode::Identify: return identify(payload);
    case Opcode::Reserve: return reserve(sender);
    case Opcode::Release: return releaseCommand(payload, sender);
    case Opcode::ProgramMode: return programMode(payload, sender);
    case Opcode::ReadFlash: return readFlash(payload, sender);
    case Opcode::EraseSector: return eraseSector(payload, sender);
    case Opcode::WriteFlash: return writeFlash(payload, sender);
    case Opcode::StatusPoll: return statusPoll(nowMicros);
    case Opcode::ReadVersion: return readVersion(payload);
    case Opcode::ReadParameters: return readParameters(payload);
    case Opcode::WriteParameters: return writeParameters(payload);
    case Opcode::ReadUnitInfo: return readUnitInfo(payload);
    case Opcode::WriteUnitInfo: return writeUnitInfo(payload);
    case Opcode::SetIndicators: return setIndicators(payload);
    case Opcode::ReadModelList: return readModelList(payload);
    }
    // Reached for opcode values the switch does not name.
    return refuse(opcode, us::kRefused);
}

Frame SimUnit::identify(std::span<const std::uint8_t> payload) const {
    // 24 bytes: 3 of model, 4 of identifier, 4 of serial, 12 of name and 1 answer byte.
    std::array<std::uint8_t, 24> out{};
    platform::ByteWriter w(out);
    w.u24le(kHardwareModel);
    w.u32le(identifier_);
    // The serial is the base with the identifier's low 16 bits: identifier 0x51AD0A05 gives
    // 0x20170A05.
    w.u32le(kSerialBase | (identifier_ & 0xFFFFu));
    std::array<std::uint32_t, 3> nameWords{};
    // Identify pads the name with spaces to 12 characters, whereas the unit info words pad with
    // NULs.
    link::packText(name().substr(0, 12), ' ', nameWords);
    for (std::uint32_t word : nameWords) w.u32le(word);
    w.u8(link::identifyAnswer(payload[0], payload[1], payload[2]));
    return reply(link::byte(Opcode::Identify), w.written());
}

Frame SimUnit::reserve(Ipv4Address sender) {
    // Only a free unit or its own holder gets here.
    reservedBy_ = sender;
    const std::array<std::uint8_t, 4> zero{};
    return reply(link::byte(Opcode::Reserve), zero);
}

Frame SimUnit::releaseCommand(std::span<const std::uint8_t> payload, Ipv4Address sender) {
    const std::uint8_t opcode = link::byte(Opcode::Release);
    // A nonzero first payload byte is refused; a release from a computer that does not hold the
    // unit is still accepted but changes nothing.
    if (payload[0] != 0) return refuse(opcode, us::kRefused);
    if (reservedBy_ == sender) release();
    const std::array<std::uint8_t, 4> zero{};
    return reply(opcode, zero);
}

Frame SimUnit::readVersion(std::span<const std::uint8_t> payload) const {
    const std::uint8_t opcode = link::byte(Opcode::ReadVersion);
    // All three argument bytes must be zero.
    if (payload[0] != 0 || payload[1] != 0 || payload[2] != 0) return refuse(opcode, us::kRefused);
    std::array<std::uint8_t, 24> out{};
    out[0] = 6;  // words of version information
    // The version is given in the second word, in the order build, minor, major.
    out[4] = version_.build;
    out[5] = version_.minor;
    out[6] = version_.major;
    return reply(opcode, out);
}

void SimUnit::powerCycle() {
    // Clears the reservation, program mode, change tracking, latched clips, saver events and
    // indicators, then reboots from flash; parameters, unit info and the dirty flags are kept, so
    // pending saves still happen.
    reservedBy_.reset();
    programModeBy_.reset();
    changeMask_ = 0;
    unitInfoChanged_ = false;
    clipLatched_ = 0;
    saverEvents_ = 0;
    indicators_ = IndicatorState{};
    bootFirmware();
    catalogue_ = deriveCatalogue(flash_);
}

void SimUnit::bootFirmware() {
    const auto found = bootableFirmware(flash_);
    // No bootable firmware puts the unit in recovery with version 0.0.0.
    recovery_ = !found;
    version_ = found ? *found : FirmwareVersion{0, 0, 0};
}

void SimUnit::installFirmware(FirmwareVersion v) {
    // Writes and boots the image at once, without the other resets that powerCycle() does.
    writeFirmware(flash_, v);
    bootFirmware();
}

// ------------------------------------------------------------ front panel

void SimUnit::remember(std::string what) {
    // The history keeps the newest 256 entries, dropping the oldest.
    constexpr std::size_t kHistoryLength = 256;
    // Times come from the steady clock, so they are monotonic and not wall time.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    history_.push_back(HistoryEntry{static_cast<std::uint64_t>(micros.count()), std::move(what)});
    if (history_.size() > kHistoryLength) history_.pop_front();
}

void SimUnit::rememberRequest(std::span<const std::uint8_t> request, const std::string& prefix) {
    // Entries are "?" for an empty request, "P" for a status poll, "C" or "F" for a read by
    // whether byte 3 is zero, "W<byte 2>+<byte 1>" for a write, e.g. "W12+4", and otherwise "?0x"
    // with the opcode in hex.
    if (request.empty()) return remember(prefix + "?");
    const std::uint8_t op = request[0];
    if (op == link::byte(Opcode::StatusPoll)) return remember(prefix + "P");
    if (op == link::byte(Opcode::ReadParameters))
        return remember(prefix + (request.size() > 3 && request[3] == 0 ? "C" : "F"));
    if (op == link::byte(Opcode::WriteParameters) && request.size() > 2)
        return remember(prefix + "W" + std::to_string(request[2]) + "+" + std::to_string(request[1]));
    // Eight bytes fit "?0x", two hex digits and the terminating NUL.
    char text[8];
    std::snprintf(text, sizeof text, "?0x%02x", op);
    remember(prefix + text);
}

void SimUnit::markPanelChange(std::size_t index) {
    remember("panel" + std::to_string(index));
    // Words that have a change bit set it so the client can see the panel edit; every edit marks
    // the parameters for saving.
    if (auto bit = changeBitOfWord(index)) changeMask_ |= 1u << *bit;
    parametersDirty_ = true;
}

bool SimUnit::setWordFromPanel(std::size_t index, std::uint32_t value) {
    // An index out of range is refused with false and changes nothing.
    if (index >= kParameterWordCount) return false;
    parameters_[index] = value;
    markPanelChange(index);
    return true;
}

void SimUnit::renameFromPanel(std::string_view name) {
    link::packText(name.substr(0, 15), '\0', std::span(unitInfo_).subspan(kNameWord, 4));
    // Both flags are set; powerCycle() clears only unitInfoChanged_, so the save still happens.
    unitInfoChanged_ = true;
    unitInfoDirty_ = true;
}

void SimUnit::reserveFor(Ipv4Address holder) {
    // Handing the unit to a different holder cancels program mode; the same holder keeps it.
    if (reservedBy_ != holder) programModeBy_.reset();
    reservedBy_ = holder;
}

void SimUnit::release() {
    reservedBy_.reset();
    programModeBy_.reset();
}

void SimUnit::clip(int channel) {
    const auto c = static_cast<std::size_t>(channel);
    // The clip is always latched; the rest runs only when the channel's session saver bit is set.
    clipLatched_ = static_cast<std::uint8_t>(clipLatched_ | (1u << c));
    std::uint32_t& cw = parameters_[word::channel(c)];
    if ((cw & channel_bits::kSessionSaver) == 0) return;
    // The session saver pulls the gain back and lights its indicator, as a
    // front-panel change that the client picks up through the change mask.
    saverEvents_ = static_cast<std::uint8_t>(saverEvents_ | (1u << c));
    std::uint32_t& lit = parameters_[word::kSessionSaverIndicators];
    // Clears the channel's byte and sets its lowest bit: for channel 2, bits 16 to 23 are cleared
    // and bit 16 set.
    lit = (lit & ~(0xFFu << (8 * c))) | (1u << (8 * c));
    markPanelChange(word::kSessionSaverIndicators);
    cw = lowerActiveGain(cw);
    markPanelChange(word::channel(c));
}

// ------------------------------------------------------------ persistence

void SimUnit::loadParameters(const ParameterWords& words) { parameters_ = words; }

void SimUnit::loadUnitInfo(const UnitInfoWords& words) {
    unitInfo_ = words;
    // A stored identifier is overwritten with the one the unit was configured with.
    unitInfo_[0] = identifier_;  // the identifier belongs to the configuration
}

DirtyState SimUnit::takeDirtyState() {
    DirtyState d;
    // Hands out copies of the dirty parameters, unit info and each dirty flash sector, then clears
    // every flag so the same change is not returned twice.
    if (parametersDirty_) d.parameters = parameters_;
    if (unitInfoDirty_) d.unitInfo = unitInfo_;
    for (std::size_t s = 0; s < FlashMemory::kSectorCount; ++s) {
        if (!flash_.dirty().test(s)) continue;
        std::vector<std::uint8_t> bytes(FlashMemory::kSectorSize);
        flash_.copySector(s, std::span<std::uint8_t, FlashMemory::kSectorSize>(bytes));
        d.sectors.emplace_back(s, std::move(bytes));
    }
    parametersDirty_ = false;
    unitInfoDirty_ = false;
    flash_.clearDirty();
    return d;
}

void SimUnit::markDirty(bool parameters, bool unitInfo, bool flash) {
    // Flags are only added here, never cleared; flash marks every sector for saving.
    parametersDirty_ = parametersDirty_ || parameters;
    unitInfoDirty_ = unitInfoDirty_ || unitInfo;
    if (flash) flash_.markAllDirty();
}

}  // namespace quadrel::sim
