// The emulations a unit carries when it leaves the factory: a handful of
// invented pre-amplifier models, each as a 44.1 kHz block in slot k and a
// 96 kHz block in slot k+1, with the directory marking which block plays at
// which rate. One extra model is stored but marked deleted, as a unit that
// had an emulation removed would hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/flash_memory.h"

namespace quadrel::sim {

struct FactoryModel {
    std::string_view name;
    std::string_view description;
    std::uint32_t carried;       // block word 5 (0: the model id comes from its slot)
    std::uint8_t availability;   // bit r: playable at rate index r
    std::size_t firstSlot;
    bool deleted;
};

std::span<const FactoryModel> factoryModels();

// Programs the factory blocks and directory into an erased emulation area.
void installFactoryEmulations(FlashMemory& flash);

// A valid 16 KB emulation block (checksum included) with deterministic data.
void buildEmulationBlock(std::string_view name, std::string_view description,
                         std::uint32_t carried, std::uint32_t rateHz, std::uint32_t dataSeed,
                         std::span<std::uint8_t> block);

}  // namespace quadrel::sim
