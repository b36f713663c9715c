/*
 * Implements the `pipe` subcommands by acting as the plug-in's end of Orvalink's pipe socket.
 * pipeCommand() picks a form by its first word and argument count. Each form opens a PipeSession
 * and sends a presence message. It then either reads whole messages through next(), or, for state,
 * streams raw chunks through the plug-in's own PipeClientReceiver via feed(), so that its tables
 * fill as the plug-in's do. Waits are bounded by kAnswerWait, except in watch, which reads until
 * Orvalink closes the pipe.
 */
#include "quadrelctl/pipe_commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "bridge/pipe_client_receiver.h"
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

// Errors about Orvalink or the pipe go to stderr and give exit status 1.
int fail(const std::string& message) {
    std::fprintf(stderr, "quadrelctl: %s\n", message.c_str());
    return 1;
}

// Badly typed arguments give exit status 2 and point the user at --help.
int outOfRange(const std::string& message) {
    std::fprintf(stderr, "quadrelctl: %s\n(see quadrelctl --help)\n", message.c_str());
    return 2;
}

// One message from Orvalink.
struct Incoming {
    // kind starts as Timeout; value is meaningful only for Value and list only for List.
    enum Kind { Value, List, Other, Timeout, Closed } kind = Timeout;
    ValueMessage value;
    ListText list;
};

// The plug-in's end of the pipe.
class PipeSession {
public:
    // An empty path means the caller found no private runtime folder, so no connection is tried.
    // The other methods dereference client_, so they may only be called after open() returned
    // true.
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

    // False when the client cannot send; callers report that as Orvalink having closed the pipe.
    bool send(int unit, int channel, int parameter, int value) {
        const auto bytes = bridge::encodeValueMessage(unit, channel, parameter, value);
        return client_->send(bytes);
    }

    // The next whole message, waiting until `until` (nullopt: without limit).
    Incoming next(std::optional<Clock::time_point> until) {
        // micros stays -1 when there is no deadline. With a deadline, the time left is clamped to
        // 0, so a passed deadline becomes a poll rather than a negative wait.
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
        // A message is tried first as a value message, then as a list message; one that decodes as
        // neither is reported as Other, not as an error.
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

    // Reads chunks of the plug-in's size into `receiver` until `done` holds
    // (true) or Orvalink is silent for as long as the plug-in waits, or
    // leaves (false; closed() tells).
    bool feed(bridge::PipeClientReceiver& receiver, const std::function<bool()>& done) {
        // The deadline is set once for the whole call, so a steady flow of messages that never
        // satisfies `done` still ends after kAnswerWait.
        const auto until = Clock::now() + kAnswerWait;
        std::array<std::uint8_t, bridge::kReadChunk> chunk{};
        // done() is checked before each read, so a condition that already holds returns true
        // without reading.
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
            std::size_t length = 0;
            switch (client_->receive(chunk, length, std::max<std::int64_t>(0, left.count()))) {
            case platform::PipeClient::ReadStatus::Timeout: return false;
            // closed_ stays set, which lets callers tell a closed pipe from a silent one after
            // feed() returned false.
            case platform::PipeClient::ReadStatus::Closed: closed_ = true; return false;
            case platform::PipeClient::ReadStatus::Chunk:
                receiver.receive(std::span<const std::uint8_t>(chunk.data(), length));
                break;
            }
        }
        return true;
    }
    bool closed() const { return closed_; }

private:
    std::unique_ptr<platform::PipeClient> client_;
    bool closed_ = false;
    std::array<std::uint8_t, 4096> buffer_{};
};

// The unit-count reply is a presence message on unit 0 channel 0 with a value at or above
// kGoodbye. hello() turns it into a count by subtracting 64, so 65 means one unit.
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
    // One deadline covers the whole wait. Any other message (other values, lists, Other) is
    // skipped, and reading goes on until the reply, a close or the deadline.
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
    // With no unit given, begin() only connects and counts. Units count from 0, so unit 2 fails
    // when Orvalink serves 2 units.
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
    // Both numbers are parsed before either is checked, and UNIT is reported first. Text that is
    // not a number fails the same way as a number out of range.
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

// watch does not use begin(). It sends hello without waiting for the unit count, so that reply is
// printed like every other message.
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
            // The input is stored before the line is printed. An input message is therefore
            // described with its own value, and later gain messages on that channel are read in dB
            // for that input.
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
        // Flushed after each message so that piped output appears as it arrives; the loop ends
        // only when the pipe closes.
        std::fflush(stdout);
    }
}

// Address, parameter and value are all checked before connecting, so a typing error returns 2
// without touching Orvalink. pipeCommand() guarantees exactly five args.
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
    // Printed without an input, so a sent gain shows both its mic and line readings where both
    // fit.
    std::printf("sent %s\n", pipeMessageLine(at->unit, at->channel, *parameter, *value).c_str());
    return 0;
}

// The lines of a list text (names separated by line feeds).
std::vector<std::string> names(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (std::size_t start = 0;;) {
        const auto end = text.find('\n', start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                         : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// The wire value of a parameter as the plug-in's record keeps it.
int wireValue(const bridge::ChannelRecord& record, int parameter) {
    // Parameters 0-4 sit at their own offsets and the others at 5-13. The three switch bytes are
    // folded back into the wire's bit set, and the phantom flag is turned back into its wire
    // value.
    const auto byte = [&](std::size_t at) { return static_cast<int>(record.bytes[at]); };
    switch (parameter) {
    case param::kSwitches:
        return (byte(5) ? bridge::switches::kHighImpedance : 0) |
               (byte(6) ? bridge::switches::kHighPass : 0) |
               (byte(7) ? bridge::switches::kPhaseInvert : 0);
    case param::kPhantom: return byte(8) ? bridge::kPhantomOnWire : bridge::kPhantomOffWire;
    case param::kLinkBus: return byte(9);
    case param::kSessionSaver: return byte(10);
    case param::kMeter: return byte(11);
    case param::kClipIndicator: return byte(12);
    case param::kSessionSaverIndicator: return byte(13);
    default: return byte(static_cast<std::size_t>(parameter));  // 0-4
    }
}

int stateCommand(const std::vector<std::string>& args, const std::string& path) {
    int status = 0;
    const auto at = parseAddress(args[1], args[2], status);
    if (!at) return status;
    const int unit = at->unit;
    const int channel = at->channel;
    PipeSession pipe;
    std::string error;
    if (!pipe.open(path, error)) return fail(error);

    // What the plug-in does when an instance binds to a channel, with the
    // plug-in's own receive step keeping the tables.
    bridge::PipeClientReceiver receiver;
    // References into the receiver's tables, which fill as chunks are fed; the done conditions
    // below read them after each chunk.
    bridge::ChannelRecord& record = receiver.channel(unit * bridge::kChannelsPerUnit + channel);
    bridge::UnitNames& unitNames = receiver.unit(unit);
    const auto closed = [] { return fail("Orvalink closed the pipe"); };
    if (!pipe.send(0, 0, param::kPresence, bridge::presence::kHello)) return closed();
    // The receiver's channel count is known once Orvalink's answer to hello has arrived. units is
    // derived from it, not from a separate count message.
    if (!pipe.feed(receiver, [&] { return receiver.channelCount() > 0; }))
        return pipe.closed() ? closed()
                             : fail("no answer to hello from Orvalink (it answers only while "
                                    "it has units)");
    const int units = receiver.channelCount() / bridge::kChannelsPerUnit;
    if (unit >= units)
        return fail("Orvalink has no unit " + std::to_string(unit) + " (it serves " +
                    std::to_string(units) + (units == 1 ? " unit)" : " units)"));

    // Clearing the names and the channel's received mask makes the later done conditions wait for
    // fresh answers instead of data already held.
    unitNames = bridge::UnitNames{};
    record.receivedMask = 0;
    // The order is claim, list, state, and the claim is released at the end whatever came back. A
    // failed release is ignored, since the values have already been read.
    if (!pipe.send(unit, channel, param::kClaim, bridge::claim::kClaim) ||
        !pipe.send(unit, channel, param::kRequest, bridge::request::kList))
        return closed();
    // Without the list the plug-in goes on too.
    if (!pipe.feed(receiver, [&] { return unitNames.text[0] != 0; }) && pipe.closed())
        return closed();
    if (!pipe.send(unit, channel, param::kRequest, bridge::request::kState)) return closed();
    // As with the list, a silent wait is tolerated and only a closed pipe aborts. Parameters that
    // did not arrive are reported after printing.
    if (!pipe.feed(receiver, [&] { return (record.receivedMask & kStateMask) == kStateMask; }) &&
        pipe.closed())
        return closed();
    (void)pipe.send(unit, channel, param::kClaim, bridge::claim::kRelease);

    // The text buffer is read up to its first zero byte, so names() sees only that part.
    const std::vector<std::string> entries = names(unitNames.text.data());
    std::printf("unit %d channel %d (Orvalink serves %d %s)\n", unit, channel, units,
                units == 1 ? "unit" : "units");
    // A parameter counts only if its bit in the received mask was set by an answer.
    const auto has = [&](int p) { return (record.receivedMask & (1u << p)) != 0; };
    const std::optional<int> input =
        has(param::kInput) ? std::optional<int>(wireValue(record, param::kInput)) : std::nullopt;
    std::string missing;
    // Only parameters whose bit is set in kStateMask are printed or reported missing.
    for (int p = 0; p < param::kCount; ++p) {
        if ((kStateMask & (1u << p)) == 0) continue;
        const std::string name = pipeParameterName(p);
        if (!has(p)) {
            missing += (missing.empty() ? "" : ", ") + name;
            continue;
        }
        const int v = wireValue(record, p);
        std::string words = pipeValueWords(p, v, input);
        // An emulation value is replaced by the unit's own name when the list is long enough;
        // otherwise the "list entry N" words stay.
        if (p == param::kEmulation && static_cast<std::size_t>(v) < entries.size())
            words = entries[static_cast<std::size_t>(v)];
        std::string label = "  " + name + ":";
        // Labels are padded to 28 columns so the values line up; a longer label is cut.
        label.resize(28, ' ');
        std::printf("%s%3d  %s\n", label.c_str(), v, words.c_str());
    }
    if (!entries.empty()) {
        std::printf("emulation names of unit %d (%d):\n", unit, unitNames.names);
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::printf("  %3zu  %s\n", i, entries[i].c_str());
    } else {
        std::printf("no emulation names from Orvalink\n");
    }
    // Values that arrived are printed first. The status is then 1 if any state parameter never
    // came, e.g. "no answer from Orvalink for gain, meter".
    if (!missing.empty()) return fail("no answer from Orvalink for " + missing);
    return 0;
}

// Sends goodbye without a hello and without waiting for any answer.
int goodbyeCommand(const std::string& path) {
    PipeSession pipe;
    std::string error;
    if (!pipe.open(path, error)) return fail(error);
    if (!pipe.send(0, 0, param::kPresence, bridge::presence::kGoodbye))
        return fail("Orvalink closed the pipe");
    return 0;
}

}  // namespace

// Each form needs its exact argument count. Any other shape, including no arguments, returns
// kPipeWrongUsage for the caller to handle.
int pipeCommand(const std::vector<std::string>& args, const std::string& path) {
    const std::string form = args.empty() ? std::string() : args[0];
    if (form == "watch" && args.size() == 1) return watchCommand(path);
    if (form == "send" && args.size() == 5) return sendCommand(args, path);
    if (form == "state" && args.size() == 3) return stateCommand(args, path);
    if (form == "goodbye" && args.size() == 1) return goodbyeCommand(path);
    return kPipeWrongUsage;
}

}  // namespace quadrel::ctl
