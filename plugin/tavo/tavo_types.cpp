/*
 * Builds the Tavo plug-in type table. Each type ID packs the processing form, stem format and
 * global channel into four letters, and globalChannelOfType reads the channel back out of the last
 * two. registerTavoTypes walks every format and channel and gives each pair an offline and a
 * real-time type, both sharing the name list from tavoTypeNames. The two IDs of a pair differ only
 * in their first letter, so the channel decodes the same from either.
 */
#include "plugin/tavo/tavo_types.h"

#include <cstdio>

#include "bridge/pipe_protocol.h"

namespace quadrel::plugin {

using framework::FourCharCode;
using framework::ProcessForm;

FourCharCode tavoTypeId(ProcessForm form, int stemFormat, int globalChannel) {
    // Example: real-time, format 2, channel 37 gives 'B', 'A' + 2 = 'C', 'A' + 37 / 16 = 'C', 'A'
    // + 37 % 16 = 'F', so the ID is BCCF.
    return framework::fourCharCode(form == ProcessForm::Offline ? 'A' : 'B',
                                   static_cast<char>('A' + stemFormat),
                                   static_cast<char>('A' + globalChannel / 16),
                                   static_cast<char>('A' + globalChannel % 16));
}

std::optional<int> globalChannelOfType(FourCharCode typeId) {
    // high is the character written as index / 16 and low the one written as index % 16;
    // subtracting 'A' turns them back into numbers.
    const int high = static_cast<int>((typeId >> 8) & 0xFF) - 'A';
    const int low = static_cast<int>(typeId & 0xFF) - 'A';
    // A character below 'A' goes negative and is refused. low must also stay under 16, while high
    // is bounded only by the channel limit below. For example, 'C','F' gives 2 * 16 + 5 = 37.
    if (high < 0 || low < 0 || low >= 16) return std::nullopt;
    const int index = high * 16 + low;
    // Well-formed letters still fail when they name an index at or above bridge::kMaxChannels.
    if (index >= bridge::kMaxChannels) return std::nullopt;
    return index;
}

std::string tavoTypeNames(int unit, int channel) {
    // Unit and channel arrive zero-based and are shown one-based: unit 0, channel 1 gives "Quadrel
    // Unit 1 Chn 2" down to "Qdr1/2".
    const int u = unit + 1;
    const int c = channel + 1;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Quadrel Unit %d Chn %d\nQuadrel U%dC%d\nQuadrelU%dC%d\nQuadrel%d/%d\nQdr%d/%d", u, c,
                  u, c, u, c, u, c, u, c);
    return text;
}

void registerTavoTypes(framework::TypeRegistry& registry, int channels,
                       const TavoInstanceFactories& factories) {
    for (int format = 0; format < framework::kStemFormatCount; ++format) {
        const int n = framework::stemFormatChannels(format);
        // Formats run outer and channels inner, so every channel of format 0 is added before any
        // of format 1.
        for (int index = 0; index < channels; ++index) {
            // The global index is split into unit and channel only for the names; both IDs keep
            // the global index.
            const std::string names =
                tavoTypeNames(index / bridge::kChannelsPerUnit, index % bridge::kChannelsPerUnit);

            framework::PluginType offline;
            offline.id = tavoTypeId(ProcessForm::Offline, format, index);
            offline.productId = kTavoProductId;
            offline.names = names;
            offline.inputFormat = offline.outputFormat = format;
            offline.form = ProcessForm::Offline;
            offline.factory = factories.offline;
            offline.attributes.category = 6;
            offline.attributes.codes = {8, 30, 39, 44, 48};

            framework::PluginType realtime;
            realtime.id = tavoTypeId(ProcessForm::Realtime, format, index);
            realtime.productId = kTavoProductId;
            realtime.names = names;
            realtime.inputFormat = realtime.outputFormat = format;
            realtime.form = ProcessForm::Realtime;
            realtime.factory = factories.realtime;
            realtime.dsp = framework::DspCodeDescription{kTavoDspTemplate};
            realtime.attributes.codes = {30};
            realtime.attributes.pairs = {{6, 29}, {6, 26}, {6, 21}};
            // The last two cycle counts grow with the format's channel count n: for n = 2 they are
            // 20 and 23.
            realtime.attributes.cycleCount = std::array<int, 3>{9, 2 * n + 16, 2 * n + 19};

            // Each channel's offline type is added just before its real-time one.
            registry.add(std::move(offline));
            registry.add(std::move(realtime));
        }
    }
}

}  // namespace quadrel::plugin
