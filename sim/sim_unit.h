// One simulated unit: its state (parameter block, unit information, flash
// with the firmware and the catalogue derived from it, reservation,
// programming mode, meters, indicators) and the unit's side of the protocol. `handle` takes one request
// frame and gives the reply frame, with no sockets involved, so the protocol
// can be tested directly; `serve` adds the unit's configured faults.
//
// A SimUnit is not thread-safe: the server calls it under its lock, and every
// other caller (control channel, tests through SimServer::withUnit) does too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipv4.h"
#include "sim/emulation_area.h"
#include "sim/faults.h"
#include "sim/firmware_area.h"
#include "sim/flash_memory.h"
#include "sim/parameter_block.h"
#include "sim/signal_model.h"

namespace quadrel::sim {

using Frame = std::vector<std::uint8_t>;
using platform::Ipv4Address;

inline constexpr std::size_t kUnitInfoWordCount = 14;
using UnitInfoWords = std::array<std::uint32_t, kUnitInfoWordCount>;

// What the last SetIndicators asked the front panel to show.
struct IndicatorState {
    std::uint8_t mode = 0;                  // 255 show the pattern, 0 normal
    std::array<std::uint32_t, 4> pattern{};
    std::uint32_t count = 0;                // SetIndicators requests accepted
};

// State changed since the last write-back, copied out for the store.
struct DirtyState {
    std::optional<ParameterWords> parameters;
    std::optional<UnitInfoWords> unitInfo;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> sectors;
    bool empty() const { return !parameters && !unitInfo && sectors.empty(); }
};

class SimUnit {
public:
    // Identifier a unit has when none is given: stable for its address.
    static std::uint32_t defaultIdentifier(Ipv4Address address);

    // A unit fresh from the factory; `seed` drives its faults.
    SimUnit(Ipv4Address address, std::string_view name, std::uint32_t identifier,
            std::uint64_t seed);

    // ---- protocol ----
    // The reply to one request frame from `sender`, or nullopt for none.
    std::optional<Frame> handle(std::span<const std::uint8_t> request, Ipv4Address sender,
                                std::uint64_t nowMicros);

    struct Delivery {
        Frame reply;
        std::uint64_t delayMicros = 0;
    };
    // handle() behind the unit's faults. A broadcast request is answered only
    // when it is an Identify.
    std::optional<Delivery> serve(std::span<const std::uint8_t> request, Ipv4Address sender,
                                  std::uint64_t nowMicros, bool broadcast);

    // Switch off and on: reservation, programming mode, change flags, latched
    // clips and indicators are forgotten; the firmware sectors are checked
    // (a valid image runs, otherwise the unit stays in recovery) and the
    // catalogue is read from flash again.
    void powerCycle();

    // ---- the front panel and the unit's surroundings ----
    // Sets a word as if changed on the unit; marks it in the change mask.
    bool setWordFromPanel(std::size_t index, std::uint32_t value);
    // Renames the unit as if from the front panel (at most 15 characters).
    void renameFromPanel(std::string_view name);
    void reserveFor(Ipv4Address holder);
    void release();
    // A clip on a channel (0-3), with the session saver's reaction.
    void clip(int channel);
    void setExternalClockPresent(bool present) { externalClockPresent_ = present; }
    // Writes an image of that version into the firmware sectors, as a
    // service tool would, and runs it at once (leaving recovery).
    void installFirmware(FirmwareVersion v);
    SignalModel& signal() { return signal_; }
    FaultInjector& faults() { return faults_; }
    const FaultInjector& faults() const { return faults_; }

    // ---- inspection ----
    Ipv4Address address() const { return address_; }
    std::uint32_t identifier() const { return identifier_; }
    std::string name() const;
    const ParameterWords& parameters() const { return parameters_; }
    std::uint32_t changeMask() const { return changeMask_; }
    bool unitInfoChanged() const { return unitInfoChanged_; }
    bool externalClockPresent() const { return externalClockPresent_; }
    const UnitInfoWords& unitInfo() const { return unitInfo_; }
    std::optional<Ipv4Address> reservedBy() const { return reservedBy_; }
    std::optional<Ipv4Address> programModeBy() const { return programModeBy_; }
    const IndicatorState& indicators() const { return indicators_; }
    const std::vector<ModelEntry>& catalogue() const { return catalogue_; }
    // The running firmware's version; meaningless in recovery.
    FirmwareVersion version() const { return version_; }
    // No valid firmware was found at the last power-up: only Identify,
    // Reserve, Release, ProgramMode and the flash commands are answered;
    // everything else is refused with status 7 (DSP time-out).
    bool inRecovery() const { return recovery_; }
    const FlashMemory& flash() const { return flash_; }
    // Direct flash access (tests, loading); the catalogue follows at the next power cycle
    // or when programming mode is left, the firmware at the next power cycle.
    FlashMemory& flash() { return flash_; }
    std::uint64_t requestsHandled() const { return requests_; }
    // The last requests the unit took and the front-panel changes made on
    // it, in the order they happened, oldest first: "P" a status poll, "C"
    // a changed-words read, "F" another parameter read, "W5+1" a write of
    // one word from word 5, "?0x.." any other request, "panel5" word 5
    // changed on the front panel, "lost:W5+1" a request a fault dropped
    // before the unit heard it; each with the unit's clock in
    // microseconds. For telling afterwards who wrote a word first.
    struct HistoryEntry {
        std::uint64_t micros = 0;
        std::string what;
    };
    const std::deque<HistoryEntry>& history() const { return history_; }

    // ---- persistence ----
    void loadParameters(const ParameterWords& words);
    void loadUnitInfo(const UnitInfoWords& words);
    // Copies out what changed since the last call and forgets it.
    DirtyState takeDirtyState();
    // Marks pieces as changed (their stored copy is missing or bad).
    void markDirty(bool parameters, bool unitInfo, bool flash);

private:
    Frame reply(std::uint8_t opcode, std::span<const std::uint8_t> payload) const;
    Frame refuse(std::uint8_t opcode, std::uint8_t status) const;
    Frame dispatch(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                   Ipv4Address sender, std::uint64_t nowMicros);

    Frame identify(std::span<const std::uint8_t> payload) const;
    Frame reserve(Ipv4Address sender);
    Frame releaseCommand(std::span<const std::uint8_t> payload, Ipv4Address sender);
    Frame programMode(std::span<const std::uint8_t> payload, Ipv4Address sender);
    Frame readFlash(std::span<const std::uint8_t> payload, Ipv4Address sender) const;
    Frame eraseSector(std::span<const std::uint8_t> payload, Ipv4Address sender);
    Frame writeFlash(std::span<const std::uint8_t> payload, Ipv4Address sender);
    Frame statusPoll(std::uint64_t nowMicros);
    Frame readVersion(std::span<const std::uint8_t> payload) const;
    Frame readParameters(std::span<const std::uint8_t> payload);
    Frame writeParameters(std::span<const std::uint8_t> payload);
    Frame readUnitInfo(std::span<const std::uint8_t> payload);
    Frame writeUnitInfo(std::span<const std::uint8_t> payload);
    Frame setIndicators(std::span<const std::uint8_t> payload);
    Frame readModelList(std::span<const std::uint8_t> payload) const;

    bool inProgramMode(Ipv4Address sender) const { return programModeBy_ == sender; }
    void bootFirmware();
    void markPanelChange(std::size_t index);
    void remember(std::string what);
    void rememberRequest(std::span<const std::uint8_t> request, const std::string& prefix = "");

    Ipv4Address address_;
    std::uint32_t identifier_;
    ParameterWords parameters_;
    UnitInfoWords unitInfo_{};
    FlashMemory flash_;
    std::vector<ModelEntry> catalogue_;
    FirmwareVersion version_;
    bool recovery_ = false;

    std::optional<Ipv4Address> reservedBy_;
    std::optional<Ipv4Address> programModeBy_;
    std::uint32_t changeMask_ = 0;
    bool unitInfoChanged_ = false;
    bool externalClockPresent_ = true;
    std::uint8_t clipLatched_ = 0;    // bit c: channel c clipped since the last poll
    std::uint8_t saverEvents_ = 0;    // bit c: session saver acted since the last poll
    IndicatorState indicators_;
    SignalModel signal_;
    FaultInjector faults_;
    std::uint64_t requests_ = 0;
    std::deque<HistoryEntry> history_;

    bool parametersDirty_ = false;
    bool unitInfoDirty_ = false;
};

}  // namespace quadrel::sim
