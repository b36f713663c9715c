// The process group: one per host process (per module load), keeper of what
// the module's instances share. The plug-in derives its group from Group and
// overrides the hooks; the format adapter calls the host...() operations.
// Like instances, groups start no threads and lock nothing. A group outlives
// its instances: the adapter destroys every instance before the group.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "plugin/framework/errors.h"
#include "plugin/framework/four_char_code.h"
#include "plugin/framework/host_services.h"
#include "plugin/framework/plugin_type.h"
#include "plugin/framework/resource_file.h"
#include "plugin/framework/view.h"

namespace quadrel::plugin::framework {

class Instance;

// Who made the plug-in and what it is called (name lists, longest first).
struct Identity {
    std::string manufacturerNames;
    FourCharCode manufacturerId = 0;
    std::string productNames;
    FourCharCode productId = 0;
    std::vector<int> attributes;  // group values only the host interprets
};

struct CreatedInstance {
    std::unique_ptr<Instance> instance;
    ErrorCode error = kOk;
};

class Group {
public:
    explicit Group(HostServices& host) : host_(host) {}
    virtual ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    HostServices& host() const { return host_; }
    Identity& identity() { return identity_; }
    const Identity& identity() const { return identity_; }
    const TypeRegistry& types() const { return types_; }
    const ViewFactory& viewFactory() const { return views_; }
    // The module's open resource file (its pictures), or nullptr; set by the
    // module before the view classes are registered.
    const ResourceFile* resources() const { return resources_; }
    void setResources(const ResourceFile* resources) { resources_ = resources; }

    // ---- Called by the format adapter ----

    // Each once, after construction, in this order.
    void hostRegisterViewClasses() { registerViewClasses(views_); }
    void hostRegisterTypes() { registerTypes(types_); }
    // A new, initialised instance of the type with that ID, or the reason why
    // not (kUnknownPluginType, the plug-in's refusal, kInstanceCreationFailed).
    CreatedInstance hostCreateInstance(FourCharCode typeId);
    // The page-table document for a type, and its length alone.
    std::string hostPageTable(FourCharCode typeId) const { return pageTable(typeId); }
    std::size_t hostPageTableLength(FourCharCode typeId) const { return pageTableLength(typeId); }

protected:
    // ---- Hooks the plug-in overrides ----

    virtual void registerViewClasses(ViewFactory& /*factory*/) {}
    virtual void registerTypes(TypeRegistry& registry) = 0;
    // Creates an instance of a registered type. The framework's creation
    // calls the type's factory; an override may refuse with its own code.
    virtual CreatedInstance createInstance(const PluginType& type);
    virtual std::string pageTable(FourCharCode /*typeId*/) const { return {}; }
    virtual std::size_t pageTableLength(FourCharCode /*typeId*/) const { return 0; }

private:
    HostServices& host_;
    Identity identity_;
    TypeRegistry types_;
    ViewFactory views_;
    const ResourceFile* resources_ = nullptr;
};

}  // namespace quadrel::plugin::framework
