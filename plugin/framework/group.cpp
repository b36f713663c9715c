/*
 * Creates instances for the host: the type is looked up by ID, built through the createInstance
 * hook, and initialised exactly once before it is returned.
 */
#include "plugin/framework/group.h"

#include "plugin/framework/instance.h"

namespace quadrel::plugin::framework {

Group::~Group() = default;

CreatedInstance Group::hostCreateInstance(FourCharCode typeId) {
    const PluginType* type = types_.find(typeId);
    if (!type) return {nullptr, kUnknownPluginType};
    CreatedInstance created = createInstance(*type);
    if (created.error != kOk) return {nullptr, created.error};
    // A factory that gives nullptr with kOk still counts as a failed build.
    if (!created.instance) return {nullptr, kInstanceCreationFailed};
    created.instance->hostInitialise();
    return created;
}

CreatedInstance Group::createInstance(const PluginType& type) {
    return {type.factory(type, *this), kOk};
}

}  // namespace quadrel::plugin::framework
