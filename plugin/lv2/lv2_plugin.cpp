// The LV2 entry points of tavo.so: one descriptor per unit channel, each
// creating a framework instance of that channel's plug-in type. One Module
// per loaded binary keeps the process group from the first instance to the
// last; the plug-in's message boxes go to the host's log (else the standard
// error). The settings chunk travels as LV2 state.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "bridge/pipe_protocol.h"
#include "plugin/framework/group.h"
#include "plugin/framework/module.h"
#include "plugin/framework/module_path.h"
#include "plugin/lv2/lv2_instance.h"
#include "plugin/lv2/tavo_lv2.h"

namespace quadrel::plugin::lv2 {
namespace {

// The host's log of the instance being made on this thread, if any.
struct HostLog {
    const LV2_Log_Log* log = nullptr;
    LV2_URID errorType = 0;
};
thread_local HostLog currentLog;

// Message boxes: no window to show them in, so the host's log or stderr.
// The log is the one of the instance being made on the calling thread:
// several host threads may make instances at once, each with its own.
class LogHost final : public fw::HostServices {
public:
    void showMessage(std::string_view caption, std::string_view text) override {
        const std::string line = std::string(caption) + (caption.empty() ? "" : ": ") + std::string(text);
        if (currentLog.log && currentLog.errorType)
            currentLog.log->printf(currentLog.log->handle, currentLog.errorType, "%s\n", line.c_str());
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    // For the calling thread's messages from now on; nullptr: stderr.
    static void useLog(const LV2_Log_Log* log, LV2_URID errorType) { currentLog = {log, errorType}; }
};

struct ModuleState {
    LogHost host;
    // Its mutex() guards the open count and the group's life, for
    // instantiate and cleanup on any host thread.
    fw::Module module{host};
};

// The state lives until the binary is unloaded, then goes if no instance is
// left. A host that exits without cleaning its instances up still runs their
// service threads (and maybe its audio thread) into the group while static
// destructors run: then the state is left to the process's end.
struct ModuleStateHolder {
    std::unique_ptr<ModuleState> state = std::make_unique<ModuleState>();
    ~ModuleStateHolder() {
        bool inUse = false;
        {
            std::lock_guard guard(state->module.mutex());
            inUse = state->module.openCount() != 0;
        }
        if (inUse) (void)state.release();  // deliberately kept: instances still use it
    }
};

ModuleState& moduleState() {
    static ModuleStateHolder holder;
    return *holder.state;
}

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

void serviceLoop(Lv2Instance* self) {
    std::unique_lock lock(self->stopMutex);
    while (!self->stopping) {
        lock.unlock();
        self->adapted->service();
        lock.lock();
        self->stopSignal.wait_for(lock, std::chrono::milliseconds(kServiceMilliseconds),
                                  [self] { return self->stopping; });
    }
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double, const char*, const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto typeId = typeOfPluginUri(descriptor->URI);
    if (!typeId) return nullptr;

    ModuleState& s = moduleState();
    // The host's log takes the plug-in's messages while this instance is
    // made (a refusal); the log may go with the instance, so not after.
    const auto* log = static_cast<const LV2_Log_Log*>(feature(features, LV2_LOG__log));
    if (log && map) LogHost::useLog(log, map->map(map->handle, LV2_LOG__Error));
    struct LogScope {
        ~LogScope() { LogHost::useLog(nullptr, 0); }
    } logScope;
    // The first instance waits here for Orvalink's unit count (up to 5 s).
    const std::string binary = fw::loadedFileOf(reinterpret_cast<const void*>(&moduleState));
    fw::Group* group = s.module.openForInstance(binary);
    if (!group) return nullptr;
    // Binding the channel waits for Orvalink's answers, up to about 10 s:
    // outside the module's lock, so that the host's other instances are
    // made and cleaned up meanwhile. This instance's open keeps the group,
    // whose claims and sends serve several host threads at once.
    fw::CreatedInstance created = group->hostCreateInstance(*typeId);
    if (created.error != fw::kOk) {
        if (created.error == fw::kUnknownPluginType)
            s.host.showMessage("", "Tavo: " + std::string(descriptor->URI) +
                                       " is not a channel Orvalink offers now (is Orvalink running?)");
        std::lock_guard guard(s.module.mutex());
        s.module.close();
        return nullptr;
    }
    auto self = std::make_unique<Lv2Instance>();
    PortLayout layout = makePortLayout(created.instance->controls(), tavoPortHints());
    self->adapted = std::make_unique<AdaptedInstance>(std::move(created.instance), std::move(layout), tavoIndicators);
    // Without URIDs (a host with no state to keep) the state stays unused.
    if (map) {
        self->chunkKey = map->map(map->handle, kControlsStateUri);
        self->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    }
    self->service = std::thread(serviceLoop, self.get());
    return self.release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    static_cast<Lv2Instance*>(handle)->adapted->connect(port, data);
}

void activate(LV2_Handle) {}

void run(LV2_Handle handle, uint32_t frames) { static_cast<Lv2Instance*>(handle)->adapted->run(frames); }

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    std::unique_ptr<Lv2Instance> self(static_cast<Lv2Instance*>(handle));
    {
        std::lock_guard lock(self->stopMutex);
        self->stopping = true;
    }
    self->stopSignal.notify_all();
    if (self->service.joinable()) self->service.join();
    ModuleState& s = moduleState();
    std::lock_guard guard(s.module.mutex());
    self->adapted.reset();  // releases the channel while the group lives
    s.module.close();
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    auto* self = static_cast<Lv2Instance*>(handle);
    if (!self->chunkKey) return LV2_STATE_ERR_NO_FEATURE;
    const std::vector<std::uint8_t> chunk = self->adapted->saveChunk();
    return store(state, self->chunkKey, chunk.data(), chunk.size(), self->chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
    auto* self = static_cast<Lv2Instance*>(handle);
    if (!self->chunkKey) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const void* data = retrieve(state, self->chunkKey, &size, &type, &flags);
    std::span<const std::uint8_t> chunk;
    if (data && type == self->chunkType) chunk = {static_cast<const std::uint8_t*>(data), size};
    // Restored even without our property: the host's first restore counts
    // as such whatever it holds.
    const fw::ErrorCode result = self->adapted->restoreChunk(chunk);
    if (result == fw::kOk) return LV2_STATE_SUCCESS;
    return data ? LV2_STATE_ERR_BAD_TYPE : LV2_STATE_ERR_NO_PROPERTY;
}

const LV2_State_Interface kStateInterface = {save, restore};

const void* extensionData(const char* uri) {
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kStateInterface : nullptr;
}

// One descriptor per possible channel; the bundle declares the first ones.
struct Descriptors {
    std::vector<std::string> uris;
    std::vector<LV2_Descriptor> list;
    Descriptors() {
        uris.reserve(bridge::kMaxChannels);
        for (int i = 0; i < bridge::kMaxChannels; ++i) uris.push_back(pluginUri(i));
        for (const std::string& uri : uris)
            list.push_back({uri.c_str(), instantiate, connectPort, activate, run, deactivate, cleanup, extensionData});
    }
};

}  // namespace
}  // namespace quadrel::plugin::lv2

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    static const quadrel::plugin::lv2::Descriptors descriptors;
    return index < descriptors.list.size() ? &descriptors.list[index] : nullptr;
}
