// The module entry: what a host process reaches first when it loads the
// plug-in. Opens are counted; the first creates the one group of the process
// (through the plug-in's group factory) and opens the module's resource file
// (the module's own path with ".rsr" appended); the last close destroys the
// instances still registered, then the group, and closes the resources. A
// format adapter keeps one Module per loaded module and forwards its entry
// points to it.
//
// Apart from the instance registry, nothing here locks by itself: an adapter
// whose host opens, closes and asks for types on several threads at once
// holds mutex() around those calls.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plugin/framework/errors.h"
#include "plugin/framework/group.h"
#include "plugin/framework/host_services.h"
#include "plugin/framework/instance_registry.h"
#include "plugin/framework/resource_file.h"

namespace quadrel::plugin::framework {

inline constexpr int kModuleOpenCode = 0x49;
inline constexpr std::string_view kResourceSuffix = ".rsr";

// Builds the plug-in's group; nullptr when it cannot be created.
using GroupFactory = std::function<std::unique_ptr<Group>(HostServices&)>;

// Defined by the plug-in: its group factory, the one a format adapter's
// Module uses (as the plug-in code never names the adapter).
std::unique_ptr<Group> createPluginGroup(HostServices& host);

class Module {
public:
    Module(GroupFactory factory, HostServices& host, ResourceFile* resources = nullptr)
        : factory_(std::move(factory)), host_(host), resources_(resources) {}
    // The plug-in's module as a format adapter makes it: the plug-in's group
    // factory, and its pictures read from the resource file. (Here, so that
    // only adapters need the plug-in's factory to link.)
    explicit Module(HostServices& host)
        : Module([](HostServices& h) { return createPluginGroup(h); }, host) {
        ownedResources_ = std::make_unique<PictureResourceFile>();
        resources_ = ownedResources_.get();
    }
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Only kModuleOpenCode opens (kWrongOpenCode otherwise, nothing counted).
    // The first open gives kOk or kGroupCreationFailed; later opens only count
    // and give the first open's result.
    [[nodiscard]] ErrorCode open(int code, std::string_view modulePath);
    // Counts an open down; the last one destroys the registered instances,
    // then releases the group and resources.
    void close();
    // Creates the group unless there is one (the first open calls it too):
    // kOk, or kGroupCreationFailed when the factory gives none.
    [[nodiscard]] ErrorCode newPlugIn();
    // Registers the group's types unless this group did already: hosts ask
    // for the types again and again, and a group may wait for its peers while
    // it registers them. Nothing without a group. The mark goes with the
    // group, so a group made after the last close registers its own.
    void registerTypes();
    // For adapters whose host makes every instance with an open of its own,
    // on any thread: opens under the lock and registers the group's types,
    // which every instance needs (the first may wait there for the plug-in's
    // peers). The group, or nullptr with the open undone.
    [[nodiscard]] Group* openForInstance(std::string_view modulePath);

    Group* group() const { return group_.get(); }
    int openCount() const { return opens_; }
    bool typesRegistered() const { return typesRegistered_; }
    const std::string& resourcePath() const { return resourcePath_; }
    // Whether the first open could open the resource file (the module works
    // on without it); false again once the last close has closed it.
    bool resourcesOpen() const { return resourcesOpen_; }
    // For adapters whose host calls from several threads (see above). Never
    // to be held while an instance waits for an answer from outside: every
    // other open and close of the host would wait with it.
    std::mutex& mutex() { return mutex_; }
    // The instances of adapters whose host holds only handles.
    InstanceRegistry& instances() { return instances_; }

private:
    void release();

    GroupFactory factory_;
    HostServices& host_;
    ResourceFile* resources_;
    std::unique_ptr<ResourceFile> ownedResources_;  // before the group: outlives it
    std::unique_ptr<Group> group_;
    InstanceRegistry instances_;  // after the group: destroyed before it
    std::string resourcePath_;
    int opens_ = 0;
    ErrorCode firstResult_ = kOk;
    bool resourcesOpen_ = false;
    bool typesRegistered_ = false;
    std::mutex mutex_;
};

}  // namespace quadrel::plugin::framework
