// The Tavo module's group factory: what the module entry builds when a host
// first opens the module.
#include <cstdio>
#include <memory>
#include <string>

#include "plugin/framework/group.h"
#include "plugin/framework/module.h"
#include "plugin/page_table.h"
#include "plugin/tavo_process.h"

namespace quadrel::plugin {
namespace {

namespace fw = framework;

// Stands in until the pipe-client group joins: one channel (Unit 1 Chn 1),
// no Orvalink, as the module is when no server runs.
class StandaloneGroup final : public fw::Group {
public:
    using fw::Group::Group;

protected:
    void registerTypes(fw::TypeRegistry& registry) override {
        for (int f = 0; f < fw::kStemFormatCount; ++f) {
            for (const char form : {'A', 'B'}) {
                fw::PluginType t;
                t.id = fw::fourCharCode(form, static_cast<char>('A' + f), 'A', 'A');
                t.productId = fw::fourCharCode("zqkm");
                t.names = "Quadrel Unit 1 Chn 1\nQuadrel U1C1\nQuadrelU1C1\nQuadrel1/1\nQdr1/1";
                t.inputFormat = t.outputFormat = f;
                t.form = form == 'A' ? fw::ProcessForm::Offline : fw::ProcessForm::Realtime;
                if (form == 'A')
                    t.factory = [](const fw::PluginType& type, fw::Group& g) {
                        return std::make_unique<CTavoProcessOffline>(type, g);
                    };
                else
                    t.factory = [](const fw::PluginType& type, fw::Group& g) {
                        return std::make_unique<CTavoProcessRealtime>(type, g);
                    };
                (void)registry.add(std::move(t));
            }
        }
    }
    std::string pageTable(fw::FourCharCode typeId) const override { return pageTableFor(typeId); }
    std::size_t pageTableLength(fw::FourCharCode) const override { return kPageTableLength; }
};

}  // namespace
}  // namespace quadrel::plugin

namespace quadrel::plugin::framework {

std::unique_ptr<Group> createPluginGroup(HostServices& host) {
    return std::make_unique<StandaloneGroup>(host);
}

}  // namespace quadrel::plugin::framework
