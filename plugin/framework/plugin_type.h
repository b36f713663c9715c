// Plug-in types: the entries a host offers in its plug-in menu. The group
// registers them once; each names its ID, product, names (line-feed list,
// longest first), input and output stem format, its processing form, the
// factory for its instances and the attributes only the host interprets.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/framework/four_char_code.h"

namespace quadrel::plugin::framework {

class Group;
class Instance;
struct PluginType;

// Stem formats are numbered 0 to kStemFormatCount - 1.
inline constexpr int kStemFormatCount = 11;
// The audio channels of a stem format, or 0 for an unknown one.
int stemFormatChannels(int format);

enum class ProcessForm {
    Offline,   // renders whole files on request
    Realtime,  // runs in the host's live processing
};

// The DSP code resource a real-time type runs from.
struct DspCodeDescription {
    int templateResource = 0;
};

// Values only the host understands, passed through as registered.
struct TypeAttributes {
    std::optional<int> category;
    std::vector<int> codes;
    std::vector<std::pair<int, int>> pairs;
    std::optional<std::array<int, 3>> cycleCount;  // DSP cycle-count record
};

using InstanceFactory = std::function<std::unique_ptr<Instance>(const PluginType&, Group&)>;

struct PluginType {
    FourCharCode id = 0;
    FourCharCode productId = 0;
    std::string names;
    int inputFormat = 0;
    int outputFormat = 0;
    ProcessForm form = ProcessForm::Realtime;
    InstanceFactory factory;
    std::optional<DspCodeDescription> dsp;
    TypeAttributes attributes;
};

class TypeRegistry {
public:
    // Refuses (false) a type whose ID is 0 or taken, without a factory, or with
    // an unknown stem format.
    bool add(PluginType type);
    const PluginType* find(FourCharCode id) const;
    // Registered types stay where they are (instances refer to theirs).
    const std::deque<PluginType>& types() const { return types_; }

private:
    std::deque<PluginType> types_;
};

}  // namespace quadrel::plugin::framework
