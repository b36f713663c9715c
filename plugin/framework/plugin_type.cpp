/*
 * Maps stem format numbers to channel counts and keeps the registered plug-in types. add checks
 * each entry first, so an ID is found at most once.
 */
#include "plugin/framework/plugin_type.h"

namespace quadrel::plugin::framework {

int stemFormatChannels(int format) {
    static constexpr int kChannels[kStemFormatCount] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
    // Any number outside 0 to kStemFormatCount - 1 gives 0, which add takes as an unknown format.
    return format >= 0 && format < kStemFormatCount ? kChannels[format] : 0;
}

bool TypeRegistry::add(PluginType type) {
    if (type.id == 0 || find(type.id) || !type.factory || stemFormatChannels(type.inputFormat) == 0 ||
        stemFormatChannels(type.outputFormat) == 0)
        return false;
    // A deque does not move its existing elements on push_back, so pointers handed out by find
    // stay valid as more types are added.
    types_.push_back(std::move(type));
    return true;
}

const PluginType* TypeRegistry::find(FourCharCode id) const {
    for (const PluginType& t : types_)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace quadrel::plugin::framework
