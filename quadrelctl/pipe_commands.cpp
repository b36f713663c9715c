#include "quadrelctl/pipe_commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "bridge/pipe_protocol.h"
#include "platform/number_text.h"
#include "platform/pipe_socket.h"
#include "quadrelctl/pipe_words.h"

namespace quadrel::ctl {
namespace {

namespace param = bridge::param;
using bridge::ListText;
using bridge::ValueMessage;
using Clock = std::chrono::steady_clock;

// How long the plug-in waits for each of Orvalink's answers.
constexpr auto kAnswerWait = std::chrono::seconds(5);
// The parameters of a channel's complete state (received-mask bits).
constexpr std::uint32_t kStateMask = 0xCC7F;

int fail(const std::string& message) {
    std::fprintf(stderr, "quadrelctl: %s\n", message.c_str());
    return 1;
}

int outOfRange(const std::string& message) {
    std::fprintf(stderr, "quadrelctl: %s\n(see quadrelctl --help)\n", message.c_str());
    return 2;
}

// One message from Orvalink.
struct Incoming {
    enum Kind { Value, List, Other, Timeout, Closed } kind = Timeout;
    ValueMessage value;
    ListText list;
};

// The plug-in's end of the pipe.
class PipeSession {
public:
    bool open(const std::string& path, std::string& error) {
        if (path.empty()) {
            error = "no private runtime folder for the pipe ($XDG_RUNTIME_DIR is not set and "
                    "/tmp/orvalink-UID is not the user's own folder with mode 0700)";
            return false;
        }
        std::string why;
        client_ = platform::PipeClient::connect(path, why);
        if (!client_) error = "no Orvalink serves the plug-in pipe (" + why + ")";
        return client_ != nullptr;
    }

    bool send(int unit, int channel, int parameter, int value) {
        const auto bytes = bridge::encodeValueMessage(unit, channel, parameter, value);
        return client_->send(bytes);
    }

    // The next whole message, waiting until `until` (nullopt: without limit).
    Incoming next(std::optional<Clock::time_point> until) {
        Incoming in;
        std::int64_t micros = -1;
        if (until) {
            const auto left = *until - Clock::now();
            micros = std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::microseconds>(left).count());
        }
        std::size_t length = 0;
        // Larger than any list message, so that each read is one whole message.
        switch (client_->receive(buffer_, length, micros)) {
        case platform::PipeClient::ReadStatus::Timeout: in.kind = Incoming::Timeout; return in;
        case platform::PipeClient::ReadStatus::Closed: in.kind = Incoming::Closed; return in;
        case platform::PipeClient::ReadStatus::Chunk: break;
        }
        const std::span<const std::uint8_t> bytes(buffer_.data(), length);
        if (auto value = bridge::decodeValueMessage(bytes)) {
            in.kind = Incoming::Value;
            in.value = *value;
        } else if (auto list = bridge::decodeListMessage(bytes)) {
            in.kind = Incoming::List;
            in.list = *list;
        } else {
            in.kind = Incoming::Other;
        }
        return in;
    }

private:
    std::unique_ptr<platform::PipeClient> client_;
    std::array<std::uint8_t, 4096> buffer_{};
};

bool isUnitCountReply(const ValueMessage& m) {
    return m.unit == 0 && m.channel == 0 && m.parameter == param::kPresence &&
           m.value >= bridge::presence::kGoodbye;
}

// Hello, then Orvalink's unit-count reply: the number of units it serves.
std::optional<int> hello(PipeSession& pipe, std::string& error) {
    if (!pipe.send(0, 0, param::kPresence, bridge::presence::kHello)) {
        error = "Orvalink closed the pipe";
        return std::nullopt;
    }
    const auto until = Clock::now() + kAnswerWait;
    for (;;) {
        const Incoming in = pipe.next(until);
        if (in.kind == Incoming::Value && isUnitCountReply(in.value)) return in.value.value - 64;
        if (in.kind == Incoming::Closed) {
            error = "Orvalink closed the pipe";
            return std::nullopt;
        }
        if (in.kind == Incoming::Timeout) {
            error = "no answer to hello from Orvalink (it answers only while it has units)";
            return std::nullopt;
        }
    }
}

// Connects, says hello and checks that Orvalink has the unit.
int begin(PipeSession& pipe, const std::string& path, std::optional<int> unit, int& units) {
    std::string error;
    if (!pipe.open(path, error)) return fail(error);
    const auto count = hello(pipe, error);
    if (!count) return fail(error);
    units = *count;
    if (unit && *unit >= units)
        return fail("Orvalink has no unit " + std::to_string(*unit) + " (it serves " +
                    std::to_string(units) + (units == 1 ? " unit)" : " units)"));
    return 0;
}

struct Address {
    int unit = 0;
    int channel = 0;
};

// UNIT and CHANNEL as typed; prints why not and returns nullopt.
std::optional<Address> parseAddress(const std::string& unit, const std::string& channel,
                                    int& status) {
    const auto u = platform::parseNumber<int>(unit);
    const auto c = platform::parseNumber<int>(channel);
    if (!u || *u < 0 || *u >= bridge::kMaxUnits) {
        status = outOfRange("UNIT must be 0 to 31");
        return std::nullopt;
    }
    if (!c || *c < 0 || *c >= bridge::kChannelsPerUnit) {
        status = outOfRange("CHANNEL must be 0 to 3");
        return std::nullopt;
    }
    return Address{*u, *c};
}

int watchCommand(const std::string& path) {
    PipeSession pipe;
    std::string error;
    if (!pipe.open(path, error)) return fail(error);
    if (!pipe.send(0, 0, param::kPresence, bridge::presence::kHello))
        return fail("Orvalink closed the pipe");
    std::map<int, int> inputs;  // by global channel, as last seen
    for (;;) {
        const Incoming in = pipe.next(std::nullopt);
        if (in.kind == Incoming::Closed) return fail("Orvalink closed the pipe");
        if (in.kind == Incoming::Value) {
            const ValueMessage& m = in.value;
            const int global = m.unit * bridge::kChannelsPerUnit + m.channel;
            if (m.parameter == param::kInput) inputs[global] = m.value;
            const auto input = inputs.find(global);
            std::printf("%s\n", pipeMessageLine(m.unit, m.channel, m.parameter, m.value,
                                                input == inputs.end()
                                                    ? std::nullopt
                                                    : std::optional<int>(input->second))
                                    .c_str());
        } else if (in.kind == Incoming::List) {
            std::printf("unit %d emulation names (%d): %s\n", in.list.unit, in.list.names,
                        in.list.text.c_str());
        } else if (in.kind == Incoming::Other) {
            std::printf("a message that is neither a value nor a list\n");
        }
        std::fflush(stdout);
    }
}

int sendCommand(const std::vector<std::string>& args, const std::string& path) {
    int status = 0;
    const auto at = parseAddress(args[1], args[2], status);
    if (!at) return status;
    const auto parameter = parsePipeParameter(args[3]);
    if (!parameter) return outOfRange("PARAMETER must be 0 to 15 or a pipe parameter's name");
    const auto value = platform::parseNumber<int>(args[4]);
    if (!value || *value < 0 || *value > 127) return outOfRange("VALUE must be 0 to 127");
    PipeSession pipe;
    int units = 0;
    if (const int s = begin(pipe, path, at->unit, units); s != 0) return s;
    if (!pipe.send(at->unit, at->channel, *parameter, *value))
        return fail("Orvalink closed the pipe");
    std::printf("sent %s\n", pipeMessageLine(at->unit, at->channel, *parameter, *value).c_str());
    return 0;
}

// The lines of a list text (names separated by line feeds).
std::vector<std::string> names(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (std::size_t start = 0;;) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

int stateCommand(const std::vector<std::string>& args, const std::string& path) {
    int status = 0;
    const auto at = parseAddress(args[1], args[2], status);
    if (!at) return status;
    PipeSession pipe;
    int units = 0;
    if (const int s = begin(pipe, path, at->unit, units); s != 0) return s;
    const int unit = at->unit;
    const int channel = at->channel;
    if (!pipe.send(unit, channel, param::kClaim, bridge::claim::kClaim) ||
        !pipe.send(unit, channel, param::kRequest, bridge::request::kList))
        return fail("Orvalink closed the pipe");

    std::optional<ListText> list;
    auto until = Clock::now() + kAnswerWait;
    while (!list) {
        const Incoming in = pipe.next(until);
        if (in.kind == Incoming::Closed) return fail("Orvalink closed the pipe");
        if (in.kind == Incoming::Timeout) break;  // the plug-in goes on without it too
        if (in.kind == Incoming::List && in.list.unit == unit) list = in.list;
    }

    if (!pipe.send(unit, channel, param::kRequest, bridge::request::kState))
        return fail("Orvalink closed the pipe");
    std::array<int, param::kCount> values{};
    std::uint32_t received = 0;
    until = Clock::now() + kAnswerWait;
    while ((received & kStateMask) != kStateMask) {
        const Incoming in = pipe.next(until);
        if (in.kind == Incoming::Closed) return fail("Orvalink closed the pipe");
        if (in.kind == Incoming::Timeout) break;
        const ValueMessage& m = in.value;
        if (in.kind != Incoming::Value || m.unit != unit || m.channel != channel ||
            m.parameter == param::kPresence)
            continue;
        values[static_cast<std::size_t>(m.parameter)] = m.value;
        received |= 1u << m.parameter;
    }
    (void)pipe.send(unit, channel, param::kClaim, bridge::claim::kRelease);

    const std::vector<std::string> entries = list ? names(list->text) : std::vector<std::string>{};
    std::printf("unit %d channel %d (Orvalink serves %d %s)\n", unit, channel, units,
                units == 1 ? "unit" : "units");
    std::string missing;
    const std::optional<int> input =
        (received & (1u << param::kInput)) ? std::optional<int>(values[param::kInput]) : std::nullopt;
    for (int p = 0; p < param::kCount; ++p) {
        if ((kStateMask & (1u << p)) == 0) continue;
        const std::string name = pipeParameterName(p);
        if ((received & (1u << p)) == 0) {
            missing += (missing.empty() ? "" : ", ") + name;
            continue;
        }
        const int v = values[static_cast<std::size_t>(p)];
        std::string words = pipeValueWords(p, v, input);
        if (p == param::kEmulation && static_cast<std::size_t>(v) < entries.size())
            words = entries[static_cast<std::size_t>(v)];
        std::string label = "  " + name + ":";
        label.resize(28, ' ');
        std::printf("%s%3d  %s\n", label.c_str(), v, words.c_str());
    }
    if (list) {
        std::printf("emulation names of unit %d (%d):\n", unit, list->names);
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::printf("  %3zu  %s\n", i, entries[i].c_str());
    } else {
        std::printf("no emulation names from Orvalink\n");
    }
    if (!missing.empty()) return fail("no answer from Orvalink for " + missing);
    return 0;
}

int goodbyeCommand(const std::string& path) {
    PipeSession pipe;
    std::string error;
    if (!pipe.open(path, error)) return fail(error);
    if (!pipe.send(0, 0, param::kPresence, bridge::presence::kGoodbye))
        return fail("Orvalink closed the pipe");
    return 0;
}

}  // namespace

int pipeCommand(const std::vector<std::string>& args, const std::string& path) {
    const std::string form = args.empty() ? std::string() : args[0];
    if (form == "watch" && args.size() == 1) return watchCommand(path);
    if (form == "send" && args.size() == 5) return sendCommand(args, path);
    if (form == "state" && args.size() == 3) return stateCommand(args, path);
    if (form == "goodbye" && args.size() == 1) return goodbyeCommand(path);
    return kPipeWrongUsage;
}

}  // namespace quadrel::ctl
