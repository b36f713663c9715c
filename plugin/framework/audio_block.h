// One block of audio handed to an instance: a buffer per channel with room
// for capacity samples, of which count are valid.
#pragma once

#include <cstddef>
#include <span>

namespace quadrel::plugin::framework {

struct AudioChannel {
    float* samples = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
};

struct AudioBlock {
    std::span<AudioChannel> inputs;
    std::span<AudioChannel> outputs;
};

}  // namespace quadrel::plugin::framework
