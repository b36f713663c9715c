// Pages of the model catalogue as ReadModelList delivers them: whole entries
// (id, availability byte, zero-terminated name and description) packed into
// at most 256 data bytes, padded with zeros to a multiple of four.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/emulation_area.h"

namespace quadrel::sim {

struct ModelPage {
    std::vector<std::uint8_t> data;  // padded data bytes
    std::size_t entries = 0;
};

// The page that starts at entry `start`; empty when start is past the end.
ModelPage encodeModelPage(std::span<const ModelEntry> catalogue, std::size_t start);

}  // namespace quadrel::sim
