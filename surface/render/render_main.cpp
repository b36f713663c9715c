// quadrel-render: draws a unit panel to a PNG file without any window, from
// settings given on the command line or from a live (simulated) unit.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "surface/raster/png_writer.h"
#include "surface/render/render_scene.h"
#include "surface/widgets/widget_window.h"

namespace {

using quadrel::surface::RenderRequest;
using quadrel::surface::ShownAs;

const char* const kUsage =
    "usage: quadrel-render OUT.png [options]\n"
    "  --shrunk                    the shrunk view (default: expanded)\n"
    "  --disconnected, --reserved  the picture such a unit is shown as\n"
    "  --name TEXT                 the unit's name\n"
    "  --settings FILE             a unit settings file to load first\n"
    "  --edit \"TARGET SETTING VALUE\"  an edit in quadrelctl's edit grammar\n"
    "                              (e.g. \"1 gain 52\", \"2 input line\", \"unit rate 96\")\n"
    "  --meter CH=LEVEL            meter level 0-64 of channel 1-4\n"
    "  --clip CH=red|held          the clip LED of a channel\n"
    "  --saver CH                  the session-saver LED of a channel lit\n"
    "  --link CH=BUS               link bus 1-8 (absolute) or 9-16 (relative)\n"
    "  --lock                      the clock Lock LED lit\n"
    "  --live ADDRESS              read and poll the unit at ADDRESS instead\n"
    "                              (run inside the private network)\n";

bool channelValue(const std::string& arg, int& channel, std::string& value) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return false;
    channel = std::atoi(arg.substr(0, eq).c_str());
    value = arg.substr(eq + 1);
    return channel >= 1 && channel <= 4;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string out = argv[1];
    RenderRequest request;
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "quadrel-render: %s\n%s", why.c_str(), kUsage);
        return 2;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        int channel = 0;
        std::string value;
        if (a == "--shrunk") {
            request.viewKind = quadrel::surface::kShrunkView;
        } else if (a == "--disconnected") {
            request.shownAs = ShownAs::Disconnected;
        } else if (a == "--reserved") {
            request.shownAs = ShownAs::Reserved;
        } else if (a == "--lock") {
            request.lock = true;
        } else if (a == "--name" || a == "--settings" || a == "--edit" || a == "--meter" ||
                   a == "--clip" || a == "--saver" || a == "--link" || a == "--live") {
            const char* v = next();
            if (!v) return fail(a + " needs a value");
            const std::string arg = v;
            if (a == "--name") {
                request.unitName = arg;
            } else if (a == "--settings") {
                request.settingsFile = arg;
            } else if (a == "--edit") {
                request.edits.push_back(words(arg));
            } else if (a == "--live") {
                const auto address = quadrel::platform::Ipv4Address::parse(arg);
                if (!address) return fail("not an address: " + arg);
                request.live = *address;
            } else if (a == "--saver") {
                channel = std::atoi(arg.c_str());
                if (channel < 1 || channel > 4) return fail("no channel " + arg);
                request.saverLit[static_cast<std::size_t>(channel - 1)] = true;
            } else {
                if (!channelValue(arg, channel, value)) return fail("expected CH=VALUE: " + arg);
                const auto c = static_cast<std::size_t>(channel - 1);
                if (a == "--meter") {
                    request.meters[c] = std::atof(value.c_str());
                } else if (a == "--link") {
                    request.links[c] = std::atoi(value.c_str());
                    if (request.links[c] < 0 || request.links[c] > 16) return fail("no bus " + value);
                } else if (value == "red" || value == "held") {
                    request.clips[c] = value == "red" ? quadrel::units::ClipState::Red
                                                     : quadrel::units::ClipState::Held;
                } else {
                    return fail("clip is red or held: " + value);
                }
            }
        } else {
            return fail("unknown option " + a);
        }
    }

    quadrel::surface::SkinImages skin;
    skin.load();
    const quadrel::surface::RenderResult result = quadrel::surface::renderPanel(skin, request);
    if (!result.ok) {
        std::fprintf(stderr, "quadrel-render: %s\n", result.error.c_str());
        return 1;
    }
    if (!quadrel::surface::writePng(result.image, out)) {
        std::fprintf(stderr, "quadrel-render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
