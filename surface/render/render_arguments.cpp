/*
 * Turns quadrel-render's arguments into a RenderArguments: the first argument is always the output
 * file, and the rest are read left to right as flags or as an option followed by its value.
 * Options that take a value go through takeOption, which fills the RenderRequest and returns an
 * error text. Parsing stops at the first refused argument, and that argument's message is left in
 * `error`. A scalar option given twice keeps its last value, while each --edit adds one more edit
 * to the list.
 */
#include "surface/render/render_arguments.h"

#include <optional>
#include <sstream>

#include "platform/number_text.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::surface {

const char* const kRenderUsage =
    "usage: quadrel-render OUT.png [options]\n"
    "       quadrel-render --help | --version\n"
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

namespace {

// A channel 1-4 as its index 0-3.
std::optional<std::size_t> channelIndex(const std::string& text) {
    // Anything that is not a whole number from 1 to 4 gives nullopt, so "0", "5" and "x" are all
    // refused by the callers.
    const auto channel = platform::parseNumber<int>(text);
    if (!channel || *channel < 1 || *channel > 4) return std::nullopt;
    return static_cast<std::size_t>(*channel - 1);
}

// Splits an --edit value on whitespace into the TARGET SETTING VALUE words; "1 gain 52" becomes
// {"1", "gain", "52"}, and a blank value gives an empty list.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// One option with its value; an error text, empty when taken.
std::string takeOption(const std::string& option, const std::string& arg, RenderRequest& request) {
    if (option == "--name") {
        request.unitName = arg;
        return {};
    }
    if (option == "--settings") {
        request.settingsFile = arg;
        return {};
    }
    if (option == "--edit") {
        request.edits.push_back(words(arg));
        return {};
    }
    if (option == "--live") {
        const auto address = platform::Ipv4Address::parse(arg);
        if (!address) return "not an address: " + arg;
        request.live = *address;
        return {};
    }
    // --saver takes a bare channel, not CH=VALUE, so it has to be handled before the '=' split
    // below.
    if (option == "--saver") {
        const auto c = channelIndex(arg);
        if (!c) return "no channel " + arg;
        request.saverLit[*c] = true;
        return {};
    }
    // CH=VALUE options.
    const auto eq = arg.find('=');
    // For "2=40", eq is 1, so the channel text is "2" (index 1) and the value is "40". With no
    // '=', or with a bad channel, the option is refused before its value is looked at.
    const auto c = eq == std::string::npos ? std::nullopt : channelIndex(arg.substr(0, eq));
    if (!c) return "expected CH=VALUE: " + arg;
    const std::string value = arg.substr(eq + 1);
    if (option == "--meter") {
        const auto level = platform::parseNumber<double>(value);
        if (!level) return "no meter level " + value;
        request.meters[*c] = *level;
    } else if (option == "--link") {
        const auto bus = platform::parseNumber<int>(value);
        // Bus 0 is accepted as well; renderPanel skips a stored 0, so it leaves the channel
        // unlinked.
        if (!bus || *bus < 0 || *bus > 16) return "no bus " + value;
        request.links[*c] = *bus;
    } else if (value == "red" || value == "held") {
        request.clips[*c] = value == "red" ? units::ClipState::Red : units::ClipState::Held;
    } else {
        return "clip is red or held: " + value;
    }
    return {};
}

}  // namespace

RenderArguments parseRenderArguments(const std::vector<std::string>& args) {
    RenderArguments parsed;
    if (args.empty()) {
        parsed.error = "no output file";
        return parsed;
    }
    parsed.out = args[0];
    RenderRequest& request = parsed.request;
    // The loop condition ends parsing at the first error, so later arguments are never looked at.
    for (std::size_t i = 1; i < args.size() && parsed.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--shrunk") {
            request.viewKind = kShrunkView;
        } else if (a == "--disconnected") {
            request.shownAs = ShownAs::Disconnected;
        } else if (a == "--reserved") {
            request.shownAs = ShownAs::Reserved;
        } else if (a == "--lock") {
            request.lock = true;
        } else if (a == "--name" || a == "--settings" || a == "--edit" || a == "--meter" ||
                   a == "--clip" || a == "--saver" || a == "--link" || a == "--live") {
            // A valued option in last place has nothing to take; otherwise `++i` uses up the value
            // so that it is not read as an option itself.
            if (i + 1 >= args.size())
                parsed.error = a + " needs a value";
            else
                parsed.error = takeOption(a, args[++i], request);
        } else {
            parsed.error = "unknown option " + a;
        }
    }
    return parsed;
}

}  // namespace quadrel::surface
