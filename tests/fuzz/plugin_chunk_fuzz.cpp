// Fuzzes the "Complete Controls State" loader: any input is decoded, and once
// more with its checksum made right so the pairs behind it are reached. A
// chunk that decodes must encode back to the same bytes, and restoring any
// input into an instance either applies it or leaves every value unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/byte_io.h"
#include "plugin/framework/controls_chunk.h"
#include "plugin/framework/group.h"
#include "plugin/framework/instance.h"

namespace {

using namespace quadrel::plugin::framework;

void check(bool condition) {
    if (!condition) std::abort();
}

// Gives the group a host whose message calls do nothing, so a refused restore can report without
// any window.
class Host final : public HostServices {
public:
    void showMessage(std::string_view, std::string_view) override {}
};

class FuzzInstance final : public Instance {
public:
    using Instance::Instance;
    // Counts controlValueChanged calls: a refused restore must leave this at zero, and an accepted
    // one must raise it once per control.
    int changes = 0;

protected:
    // One discrete, one on/off and one continuous control, so a restore has a value of each kind
    // to range-check and apply.
    void initialise() override {
        controls().emplace<DiscreteControl>(fourCharCode("ipty"), "Input", "Mic\nLine\nDigi", 0);
        controls().emplace<OnOffControl>(fourCharCode("phan"), "+48V", false);
        controls().emplace<ContinuousControl>(fourCharCode("gain"), "Gain", ContinuousRange{14, 80}, 14, "dB");
    }
    void controlValueChanged(int) override { ++changes; }
};

class FuzzGroup final : public Group {
public:
    using Group::Group;

protected:
    void registerTypes(TypeRegistry& registry) override {
        registry.add({fourCharCode("AAAA"), 0, "F", 0, 0, ProcessForm::Offline,
                      [](const PluginType& t, Group& g) { return std::make_unique<FuzzInstance>(t, g); },
                      {}, {}});
    }
};

std::vector<ControlValue> valuesOf(const ControlTable& t) {
    std::vector<ControlValue> v;
    // Controls are read by index from 1 up to count() inclusive, as the table is indexed here.
    for (int i = 1; i <= t.count(); ++i) v.push_back(t.at(i)->value());
    return v;
}

void decode(std::span<const std::uint8_t> bytes) {
    if (const auto stored = decodeControlsChunk(bytes)) {
        check(stored->values().size() <= kMaxStoredControls);
        // A chunk that decodes must encode back to exactly its own bytes, so any input the decoder
        // accepts but the encoder would never write aborts the run.
        const auto again = encodeControlsChunk(stored->values());
        check(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));
    }

    Host host;
    // A fresh group and instance for every call, so the change count and the values in before
    // start from defaults.
    FuzzGroup group(host);
    group.hostRegisterTypes();
    auto created = group.hostCreateInstance(fourCharCode("AAAA"));
    check(created.instance != nullptr);
    auto& instance = static_cast<FuzzInstance&>(*created.instance);
    const auto before = valuesOf(instance.controls());
    const ErrorCode result = instance.hostRestoreSettings(kControlsChunkId, bytes);
    // A refusal must be kBadSettingsChunk and must be all-or-nothing: no value changed and no
    // change reported.
    if (result != kOk) {
        check(result == kBadSettingsChunk);
        check(valuesOf(instance.controls()) == before);
        check(instance.changes == 0);
    } else {
        check(instance.changes == instance.controls().count());
        // What was restored saves and restores to itself.
        const auto saved = instance.hostSaveSettings();
        check(instance.hostRestoreSettings(kControlsChunkId, saved) == kOk);
        check(instance.hostSaveSettings() == saved);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    decode(bytes);
    // Random bytes almost never carry a matching checksum, so the copy overwrites its last
    // kControlsChunkCheckSize bytes with the little-endian CRC-32 of everything before them. That
    // lets the decoder get past the check and reach the stored pairs.
    if (size >= kControlsChunkCheckSize) {
        std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
        const std::size_t at = size - kControlsChunkCheckSize;
        quadrel::platform::storeLe32(sealed, at, crc32(std::span(sealed).first(at)));
        decode(sealed);
    }
    return 0;
}
