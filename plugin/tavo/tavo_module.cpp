// The Tavo module's group factory: what the module entry builds when a host
// first opens the module. The group reaches Orvalink over the pipe in the
// user's runtime folder, where Orvalink listens.
#include <memory>
#include <string>

#include "bridge/pipe_path.h"
#include "platform/micro_clock.h"
#include "plugin/framework/module.h"
#include "plugin/tavo/tavo_group.h"
#include "plugin/tavo/tavo_process.h"

namespace quadrel::plugin {
namespace {

TavoInstanceFactories instanceFactories() {
    return {[](const framework::PluginType& type, framework::Group& g) -> std::unique_ptr<framework::Instance> {
                return std::make_unique<CTavoProcessOffline>(type, g);
            },
            [](const framework::PluginType& type, framework::Group& g) -> std::unique_ptr<framework::Instance> {
                return std::make_unique<CTavoProcessRealtime>(type, g);
            }};
}

}  // namespace
}  // namespace quadrel::plugin

namespace quadrel::plugin::framework {

std::unique_ptr<Group> createPluginGroup(HostServices& host) {
    return std::make_unique<CTavoGroup>(host, bridge::defaultPipePath(), platform::MicroClock::process(),
                                        instanceFactories());
}

}  // namespace quadrel::plugin::framework
