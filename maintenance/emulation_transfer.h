// The flash work of the emulation jobs, one function per job: what goes
// over a unit's flash link and how the progress moves. Nothing here shows
// anything or touches the units' normal connections; emulation_jobs.h does
// that around these.
//
// Each function opens its own flash link (after the stop check), runs its
// phases, and closes the link. A phase that fails, or is skipped because an
// earlier one gave the link up, counts one error. Any thread; one call at a
// time per unit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/udp_transport.h"
#include "maintenance/emulation_directory.h"
#include "maintenance/flash_link.h"
#include "maintenance/job_progress.h"
#include "platform/clock.h"

namespace quadrel::maintenance {

// Where the flash link goes and what it runs on.
struct FlashTarget {
    link::UdpTransport& transport;
    platform::Clock& clock;  // the platform's MicroClock in the program
    link::Ipv4Address address;
};

// True when the job must end here (see shouldStop). Every job checks it
// before its link opens; restore all and load single also before their
// first phase that erases or writes, and never after it: once a unit's
// flash is being changed, its phases (erase, write, directory, verify) run
// to their end.
using StopCheck = std::function<bool()>;

struct TransferResult {
    // Ended at a stop check, with the flash as it was. Before the link
    // opened nothing was sent; at a later check the link was closed properly.
    bool stopped = false;
    int errors = 0;
    std::uint64_t transactions = 0;
    bool ok() const { return !stopped && errors == 0; }
};

// Reads the 16384-byte directory at 0x33C000 (bytes not read stay 0x01).
// A failed piece ends the read; it counts as an error.
TransferResult readDirectory(const FlashTarget& target, const StopCheck& stop,
                             DirectoryImage& out);

// Restore all: erases the 48 sectors of the area (unit percent 0-10), writes
// `payload` from 0x40000 (10-70), the directory at 0x33C000, and reads the
// payload back to compare (70-100). A difference is one error and ends the
// verify.
TransferResult restoreAll(const FlashTarget& target, const StopCheck& stop,
                          std::span<const std::uint8_t> payload, const DirectoryImage& directory,
                          JobProgress& progress);

// Load single: writes `payload` from slot `firstSlot` (10-70), the directory
// over the stored one (no erase), and verifies the payload (70-100).
TransferResult loadSingle(const FlashTarget& target, const StopCheck& stop,
                          std::span<const std::uint8_t> payload, std::size_t firstSlot,
                          const DirectoryImage& directory, JobProgress& progress);

// Remove single: rewrites the noted directory bytes from `directory`.
TransferResult writeRemoval(const FlashTarget& target, const StopCheck& stop,
                            const DirectoryImage& directory, std::span<const std::size_t> offsets);

// Reads `out.size()` bytes from `address` (a check before a write).
TransferResult readRange(const FlashTarget& target, const StopCheck& stop, std::uint32_t address,
                         std::span<std::uint8_t> out);

// Reads the list entry (name and rate) of the block at each of `slots`:
// only the block's first words.
TransferResult readBlockEntries(const FlashTarget& target, const StopCheck& stop,
                                std::span<const std::size_t> slots,
                                std::vector<EmulationListEntry>& out);

// Backup all: reads `slots` slots from 0x40000 into `out` (70-100).
TransferResult readSlots(const FlashTarget& target, const StopCheck& stop, std::size_t slots,
                         std::vector<std::uint8_t>& out, JobProgress& progress);

}  // namespace quadrel::maintenance
