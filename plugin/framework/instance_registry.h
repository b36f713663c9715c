// The instances a host made through the module's entry points, for adapters
// whose host holds only a handle (the instance's address): a handle coming
// back is looked up here before it is used, so a stale or foreign one is
// refused rather than followed, and the module's last close destroys every
// instance left before their group goes. An adapter whose host owns its
// instances (LV2) leaves it empty.
//
// Any host thread. Instances are destroyed outside the lock: an instance
// going away (releasing its channel) never holds up the host's other calls,
// and may itself still ask the registry.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "plugin/framework/instance.h"

namespace quadrel::plugin::framework {

class InstanceRegistry {
public:
    InstanceRegistry() = default;
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // Keeps the instance; its address is the handle the host is given.
    Instance* add(std::unique_ptr<Instance> instance);
    // The instance with that handle, or nullptr when it is none of ours.
    Instance* find(const void* handle) const;
    // Takes the instance out and hands it over, so that what depends on it
    // (an open editor) can go first; nullptr when it is none of ours.
    [[nodiscard]] std::unique_ptr<Instance> remove(const void* handle);
    // Destroys every instance.
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Instance>> instances_;
};

}  // namespace quadrel::plugin::framework
