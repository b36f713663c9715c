/*
 * Counts module opens: the first accepted open builds the resource path, opens the resources and
 * creates the group, later opens only count, and the last close releases instances, group and
 * resources in that order.
 */
#include "plugin/framework/module.h"

#include "plugin/framework/instance.h"

namespace quadrel::plugin::framework {

Module::~Module() { release(); }

ErrorCode Module::open(int code, std::string_view modulePath) {
    if (code != kModuleOpenCode) return kWrongOpenCode;
    // Later opens return the first open's result, a failure included, until the count drops back
    // to zero.
    if (opens_++ > 0) return firstResult_;

    resourcePath_ = std::string(modulePath) + std::string(kResourceSuffix);
    resourcesOpen_ = resources_ && resources_->open(resourcePath_);
    // A group made by an earlier newPlugIn call gets its resources here, since newPlugIn returns
    // early for it.
    if (group_) group_->setResources(resourcesOpen_ ? resources_ : nullptr);
    if (newPlugIn() != kOk) {
        release();
        return firstResult_ = kGroupCreationFailed;
    }
    return firstResult_ = kOk;
}

ErrorCode Module::newPlugIn() {
    if (group_) return kOk;
    group_ = factory_ ? factory_(host_) : nullptr;
    if (!group_) return kGroupCreationFailed;
    group_->setResources(resourcesOpen_ ? resources_ : nullptr);
    group_->hostRegisterViewClasses();
    return kOk;
}

void Module::registerTypes() {
    if (!group_ || typesRegistered_) return;
    group_->hostRegisterTypes();
    typesRegistered_ = true;
}

Group* Module::openForInstance(std::string_view modulePath) {
    std::lock_guard lock(mutex_);
    if (open(kModuleOpenCode, modulePath) != kOk) {
        // open counted itself even though it failed, so this close takes that count back.
        close();
        return nullptr;
    }
    registerTypes();
    return group_.get();
}

void Module::close() {
    if (opens_ == 0) return;
    if (--opens_ == 0) {
        release();
        firstResult_ = kOk;
    }
}

void Module::release() {
    instances_.clear();  // a group outlives its instances
    group_.reset();
    typesRegistered_ = false;
    if (resourcesOpen_) resources_->close();
    resourcesOpen_ = false;
}

}  // namespace quadrel::plugin::framework
