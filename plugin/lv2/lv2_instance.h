// What the LV2 plugin's handle points to: the adapted instance and the
// service thread that runs its idle work. The UI reaches it through the
// host's instance-access feature (hosts that run the UI in the plugin's
// process), which is why it has its own header.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "plugin/lv2/adapted_instance.h"

namespace quadrel::plugin::lv2 {

// How often the service thread hands on edits and pulls the unit's state.
inline constexpr int kServiceMilliseconds = 30;

struct Lv2Instance {
    std::unique_ptr<AdaptedInstance> adapted;
    std::uint32_t chunkKey = 0;   // URID of the state property
    std::uint32_t chunkType = 0;  // URID of atom:Chunk

    // The service thread: runs AdaptedInstance::service() every
    // kServiceMilliseconds until stopped.
    std::thread service;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
};

}  // namespace quadrel::plugin::lv2
