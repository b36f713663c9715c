/*
 * Owns instances and identifies them by address: every lookup and removal compares the handle with
 * the stored pointers under one mutex, so a handle that matches none is refused.
 */
#include "plugin/framework/instance_registry.h"

#include <algorithm>
#include <utility>

namespace quadrel::plugin::framework {

Instance* InstanceRegistry::add(std::unique_ptr<Instance> instance) {
    Instance* added = instance.get();
    // A null instance is refused before locking and is never stored.
    if (!added) return nullptr;
    std::lock_guard lock(mutex_);
    instances_.push_back(std::move(instance));
    return added;
}

Instance* InstanceRegistry::find(const void* handle) const {
    std::lock_guard lock(mutex_);
    for (const auto& i : instances_)
        if (i.get() == handle) return i.get();
    return nullptr;
}

std::unique_ptr<Instance> InstanceRegistry::remove(const void* handle) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(instances_.begin(), instances_.end(),
                                 [&](const auto& i) { return i.get() == handle; });
    if (it == instances_.end()) return nullptr;
    std::unique_ptr<Instance> gone = std::move(*it);
    instances_.erase(it);
    return gone;
}

void InstanceRegistry::clear() {
    std::vector<std::unique_ptr<Instance>> gone;
    {
        std::lock_guard lock(mutex_);
        gone.swap(instances_);
    }
    // The instances are destroyed after the lock is released, so a destructor may call back into
    // the registry without deadlocking.
    gone.clear();
}

std::size_t InstanceRegistry::size() const {
    std::lock_guard lock(mutex_);
    return instances_.size();
}

}  // namespace quadrel::plugin::framework
