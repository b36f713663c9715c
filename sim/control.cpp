/*
 * Parses and runs the control channel's one-line commands against the simulated units.
 * executeControl trims the line end and hands the line to a short-lived Interpreter. The
 * Interpreter splits the line into words that view the caller's text, looks the first word up in
 * kCommands and calls that entry's member handler. Handlers check their words before touching any
 * unit. They then use onUnits to resolve the unit word (an address, a 1-based position or 'all')
 * and apply one action to each target. The kCommands and kFaultKinds tables also produce the help
 * reply, the usage errors and the summary that --help prints.
 */
#include "sim/control.h"

#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "protocol/protocol.h"
#include "platform/number_text.h"

namespace quadrel::sim {

using platform::parseNumber;

namespace {

// Splits on blanks and tabs and drops empty words, so '  get\t2  5' gives get, 2 and 5. The views
// point into `line`, so they are only valid while that text lives.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// The rest of the line after `count` words (for texts with blanks).
std::string_view restAfter(std::string_view line, std::size_t count) {
    // Skips `count` words in the same way splitWords finds them, then skips the blanks after them.
    // restAfter('name 2 Main Hall', 2) gives 'Main Hall' and keeps the inner blank that splitting
    // would lose.
    std::size_t i = 0;
    for (std::size_t n = 0; n < count; ++n) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i);
}

std::optional<double> parseShare(std::string_view text) {
    // from_chars for double is not in every standard library we build with.
    std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod must consume the whole text. The range test is written negated so that NaN, which
    // fails every comparison, is refused too. '0.25' passes; '', '0.25x' and '1.5' do not.
    if (s.empty() || end != s.c_str() + s.size() || !(v >= 0.0 && v <= 1.0)) return std::nullopt;
    return v;
}

std::string hex32(std::uint32_t v) {
    // '0x', eight digits and the terminator need 11 bytes, so 16 holds any 32-bit value. For
    // example, 255 prints as 0x000000FF.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string addressOrNone(const std::optional<Ipv4Address>& a) {
    return a ? a->toString() : std::string("none");
}

std::optional<std::uint8_t> parseOpcode(std::string_view text) {
    std::string lower;
    // Names in the opcode table are compared in lower case, so the text is lowered first. If no
    // name matches, the original text is read as a number, so a name in any casing or a numeric
    // code both work.
    for (char c : text) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    for (const link::OpcodeFacts& op : link::kOpcodes)
        if (!op.name.empty() && op.name == lower) return op.code;
    return parseNumber<std::uint8_t>(text);
}

// "MAJOR.MINOR.BUILD", each a whole number 0-255.
std::optional<FirmwareVersion> parseVersion(std::string_view text) {
    std::array<std::uint8_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = text.find('.');
        if ((i + 1 < parts.size()) == (dot == std::string_view::npos)) return std::nullopt;
        // Each part must fit in a byte, so '1.256.0' is refused.
        const auto part = parseNumber<std::uint8_t>(text.substr(0, dot));
        if (!part) return std::nullopt;
        parts[i] = *part;
        text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    }
    return FirmwareVersion{parts[0], parts[1], parts[2]};
}

class Interpreter;

// One table per language level gives each command's name, its usage line, the
// help shown beside it and its handler: the summary, `help`, dispatch and the
// answer to a wrong word count all come from it.
struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view help;  // lines
    // Called on the Interpreter that run() has prepared, after command_ points at this entry.
    std::string (Interpreter::*handler)();
};

// What follows `fault UNIT`; the handler acts on one unit's faults.
struct FaultKind {
    std::string_view name;
    std::string_view usage;  // after "fault UNIT "
    std::string_view help;
    // The handlers are const because a fault kind reads the words and changes only the given
    // unit's fault settings.
    std::string (Interpreter::*handler)(SimUnit&) const;
};

// Lives for one command line. It holds a reference to the units and views into the line, so
// neither may change or end while run() works.
class Interpreter {
public:
    Interpreter(std::vector<std::unique_ptr<SimUnit>>& units, std::string_view line)
        : units_(units), line_(line), words_(splitWords(line)) {}

    std::string run();

    std::string help();
    std::string listUnits();
    std::string info();
    std::string get();
    std::string set();
    std::string name();
    std::string reserve();
    std::string release();
    std::string signal();
    std::string clip();
    std::string clock();
    std::string version();
    std::string indicators();
    std::string models();
    std::string history();
    std::string powerCycle();
    std::string fault();

    std::string faultShare(SimUnit& u) const;
    std::string faultDelay(SimUnit& u) const;
    std::string faultStatus(SimUnit& u) const;
    std::string faultMute(SimUnit& u) const;
    std::string faultClear(SimUnit& u) const;

private:
    using Action = std::function<std::string(SimUnit&)>;

    std::string arg(std::size_t i) const {
        // Returns an empty string past the end, so handlers can compare a missing word without a
        // bounds check.
        return i < words_.size() ? std::string(words_[i]) : std::string();
    }
    // True when the command has `min` to `max` words after its name.
    bool wordCount(std::size_t min, std::size_t max) const {
        // The counts leave out the command name, hence the 1 +. For example, get's (1, 2) accepts
        // 'get 2' and 'get 2 7'.
        return words_.size() >= 1 + min && words_.size() <= 1 + max;
    }
    // The answer to wrong words: the usage line from the table.
    std::string wrongUsage(std::string_view usage) const {
        return "error: usage: " + std::string(usage);
    }
    // Only valid once run() has set command_.
    std::string wrongUsage() const { return wrongUsage(command_->usage); }
    // Units named by words_[1]; empty with `error_` set when none match.
    std::vector<SimUnit*> targets(bool allowAll);
    // Runs an action on one unit (or every unit for 'all' when allowed).
    std::string onUnits(bool allowAll, const Action& action);

    std::vector<std::unique_ptr<SimUnit>>& units_;
    std::string_view line_;
    std::vector<std::string_view> words_;
    // run() sets this to the matched table entry before the handler runs.
    const Command* command_ = nullptr;
    // Holds the reply of the last failed targets() call, which onUnits returns.
    std::string error_;
};

// The help reply and the summary list commands in this order. run() searches front to back and
// stops at the first match, so a repeated name would leave the later entry unreachable.
constexpr std::array kCommands = {
    Command{"units", "units", "list the units", &Interpreter::listUnits},
    Command{"info", "info UNIT", "reservation, programming mode, flags, faults", &Interpreter::info},
    Command{"get", "get UNIT [WORD]", "parameter words (hex), all or one", &Interpreter::get},
    Command{"set", "set UNIT WORD VALUE", "change a word on the front panel (marks it changed)",
            &Interpreter::set},
    Command{"name", "name UNIT TEXT", "rename the unit on the front panel", &Interpreter::name},
    Command{"reserve", "reserve UNIT [ADDRESS]",
            "reserve it for another computer (default 10.77.0.250)", &Interpreter::reserve},
    Command{"release", "release UNIT", "drop its reservation", &Interpreter::release},
    Command{"signal", "signal UNIT CHANNEL LEVEL|auto",
            "meter of channel 1-4: fixed 0-127 or programme", &Interpreter::signal},
    Command{"clip", "clip UNIT CHANNEL", "clip channel 1-4 now (session saver reacts)",
            &Interpreter::clip},
    Command{"clock", "clock UNIT lock|unlock", "external clock present or absent",
            &Interpreter::clock},
    Command{"version", "version UNIT MAJOR.MINOR.BUILD",
            "write firmware of that version and run it now", &Interpreter::version},
    Command{"indicators", "indicators UNIT", "last SetIndicators mode, pattern and count",
            &Interpreter::indicators},
    Command{"models", "models UNIT", "its model catalogue", &Interpreter::models},
    Command{"history", "history UNIT",
            "its last requests and front-panel changes, oldest first\n(WHAT@MICROSECONDS)",
            &Interpreter::history},
    Command{"power-cycle", "power-cycle UNIT",
            "switch it off and on (checks its firmware, reads\nthe catalogue again)",
            &Interpreter::powerCycle},
    Command{"fault", "fault UNIT", "show its faults", &Interpreter::fault},  // kinds below
    Command{"help", "help", "this list", &Interpreter::help},
};

// Four kinds share faultShare, which chooses the setting from the kind word itself. A name here
// and the choice in faultShare must agree.
constexpr std::array kFaultKinds = {
    FaultKind{"drop-requests", "drop-requests SHARE", "lose a share (0-1) of the requests",
              &Interpreter::faultShare},
    FaultKind{"drop-replies", "drop-replies SHARE", "lose a share (0-1) of the replies",
              &Interpreter::faultShare},
    FaultKind{"corrupt", "corrupt SHARE",
              "spoil a share of reply checksums plainly (the\n"
              "client sees a checksum error)",
              &Interpreter::faultShare},
    FaultKind{"complement", "complement SHARE",
              "spoil a share of reply checksums as their exact\n"
              "complement (the client sees a DSP time-out)",
              &Interpreter::faultShare},
    FaultKind{"delay", "delay MS", "answer MS milliseconds late", &Interpreter::faultDelay},
    FaultKind{"status", "status OPCODE[,...] BYTE",
              "refuse these opcodes (number, name or all) with\n"
              "status byte 4-8; 'status off' ends it",
              &Interpreter::faultStatus},
    FaultKind{"mute", "mute on|off", "stop answering entirely", &Interpreter::faultMute},
    FaultKind{"clear", "clear", "remove all faults", &Interpreter::faultClear},
};

std::vector<SimUnit*> Interpreter::targets(bool allowAll) {
    std::vector<SimUnit*> out;
    // With fewer than two words there is no unit word. The caller gets an empty list and reads
    // error_.
    if (words_.size() < 2) {
        error_ = "error: missing unit";
        return out;
    }
    const std::string_view unit = words_[1];
    // 'all' takes the units in order. It is refused for commands that report one unit's state.
    if (unit == "all") {
        if (!allowAll) {
            error_ = "error: name one unit";
            return out;
        }
        for (auto& u : units_) out.push_back(u.get());
        return out;
    }
    // An address selects every unit that has it. Otherwise the word is read as a 1-based position,
    // so '1' is units_[0], while 0 or a number past the end matches nothing.
    if (auto a = Ipv4Address::parse(unit)) {
        for (auto& u : units_)
            if (u->address() == *a) out.push_back(u.get());
    } else if (auto i = parseNumber<std::size_t>(unit); i && *i >= 1 && *i <= units_.size()) {
        out.push_back(units_[*i - 1].get());
    }
    if (out.empty()) error_ = "error: no unit " + std::string(unit);
    return out;
}

std::string Interpreter::onUnits(bool allowAll, const Action& action) {
    const auto list = targets(allowAll);
    if (list.empty()) return error_;
    std::string last;
    for (SimUnit* u : list) {
        // Stops at the first reply that begins with 'error'. With 'all', earlier units keep their
        // changes and later units are not touched.
        last = action(*u);
        if (last.rfind("error", 0) == 0) return last;
    }
    // One target returns its own reply; several return only a count, such as 'ok 3 units'.
    return list.size() == 1 ? last : "ok " + std::to_string(list.size()) + " units";
}

std::string Interpreter::help() {
    std::string out = "ok commands:";
    // Lists only the names; usage and help lines go to the summary instead.
    for (const Command& c : kCommands) out += " " + std::string(c.name);
    return out;
}

std::string Interpreter::listUnits() {
    if (!wordCount(0, 0)) return wrongUsage();
    // Positions are printed from 1, matching how targets() reads a number.
    std::string out = "ok " + std::to_string(units_.size()) + " units";
    for (std::size_t i = 0; i < units_.size(); ++i) {
        const SimUnit& u = *units_[i];
        out += "; " + std::to_string(i + 1) + " " + u.address().toString() + " \"" + u.name() +
               "\" id=" + hex32(u.identifier()) + (u.inRecovery() ? " firmware=recovery" : "");
    }
    return out;
}

std::string Interpreter::info() {
    if (!wordCount(1, 1)) return wrongUsage();
    return onUnits(false, [](SimUnit& u) {
        char mask[16];
        // The change mask is printed zero-padded to at least six hex digits.
        std::snprintf(mask, sizeof mask, "0x%06X", u.changeMask());
        return "ok address=" + u.address().toString() + " name=\"" + u.name() +
               "\" id=" + hex32(u.identifier()) + " reserved-by=" + addressOrNone(u.reservedBy()) +
               " program-mode=" + addressOrNone(u.programModeBy()) + " version=" +
               (u.inRecovery() ? std::string("none firmware=recovery")
                               : versionText(u.version()) + " firmware=running") +
               " change-mask=" + mask +
               " unit-info-changed=" + (u.unitInfoChanged() ? "yes" : "no") +
               " clock=" + (u.externalClockPresent() ? "lock" : "unlock") +
               " requests=" + std::to_string(u.requestsHandled()) +
               " faults=" + u.faults().describe();
    });
}

std::string Interpreter::history() {
    if (!wordCount(1, 1)) return wrongUsage();
    return onUnits(false, [](SimUnit& u) {
        std::string out = "ok";
        // Each entry prints as WHAT@MICROSECONDS, in the order history() returns them.
        for (const SimUnit::HistoryEntry& e : u.history())
            out += " " + e.what + "@" + std::to_string(e.micros);
        return out;
    });
}

std::string Interpreter::models() {
    if (!wordCount(1, 1)) return wrongUsage();
    return onUnits(false, [](SimUnit& u) {
        std::string out = "ok " + std::to_string(u.catalogue().size()) + " models";
        for (const ModelEntry& m : u.catalogue()) {
            char avail[8];
            // Availability prints as two hex digits.
            std::snprintf(avail, sizeof avail, "0x%02X", m.availability);
            out += "; " + hex32(m.id) + " \"" + m.name + "\" rates=" + avail + " \"" +
                   m.description + "\"";
        }
        return out;
    });
}

std::string Interpreter::get() {
    if (!wordCount(1, 2)) return wrongUsage();
    std::optional<std::size_t> index;
    // The word index is checked once, before any unit is looked up, so a bad index never reaches
    // onUnits.
    if (words_.size() == 3) {
        index = parseNumber<std::size_t>(words_[2]);
        if (!index || *index >= kParameterWordCount) return "error: word index 0-63";
    }
    // The lambda captures index by reference. This works because onUnits runs it within this call,
    // while the local is still alive.
    return onUnits(false, [&](SimUnit& u) -> std::string {
        if (index) return "ok " + hex32(u.parameters()[*index]);
        std::string out = "ok";
        for (std::uint32_t w : u.parameters()) out += " " + hex32(w);
        return out;
    });
}

std::string Interpreter::set() {
    if (!wordCount(3, 3)) return wrongUsage();
    // Both numbers are checked before any unit changes, and the action always answers ok. So 'set
    // all' changes either every unit or none.
    const auto index = parseNumber<std::size_t>(words_[2]);
    if (!index || *index >= kParameterWordCount) return "error: word index 0-63";
    const auto value = parseNumber<std::uint32_t>(words_[3]);
    if (!value) return "error: value is a 32-bit number, decimal or 0x hex";
    return onUnits(true, [&](SimUnit& u) {
        (void)u.setWordFromPanel(*index, *value);
        return "ok word " + std::to_string(*index) + " = " + hex32(*value);
    });
}

std::string Interpreter::name() {
    // A name may contain blanks, so only a lower bound on the word count is checked, and the text
    // comes from the raw line rather than from words_.
    if (words_.size() < 3) return wrongUsage();
    const std::string_view text = restAfter(line_, 2);
    // At least three words means the text here is never empty, so only the upper limit needs a
    // check.
    if (text.size() > 15) return "error: name wants 1 to 15 characters";
    return onUnits(false, [&](SimUnit& u) {
        u.renameFromPanel(text);
        return "ok name \"" + u.name() + "\"";
    });
}

std::string Interpreter::reserve() {
    if (!wordCount(1, 2)) return wrongUsage();
    const std::string holderText = words_.size() > 2 ? arg(2) : std::string("10.77.0.250");
    const auto holder = Ipv4Address::parse(holderText);
    if (!holder) return "error: not an IPv4 address: " + holderText;
    return onUnits(true, [&](SimUnit& u) {
        u.reserveFor(*holder);
        return "ok reserved by " + holder->toString();
    });
}

std::string Interpreter::release() {
    if (!wordCount(1, 1)) return wrongUsage();
    return onUnits(true, [](SimUnit& u) {
        u.release();
        return std::string("ok released");
    });
}

std::string Interpreter::signal() {
    if (!wordCount(3, 3)) return wrongUsage();
    const auto channel = parseNumber<int>(words_[2]);
    if (!channel || *channel < 1 || *channel > 4) return "error: channel 1-4";
    const std::string level = arg(3);
    // 'auto' does not parse as a number, so fixed stays empty and the action below calls setAuto.
    // Any other text must be a number from 0 to 127.
    const auto fixed = parseNumber<int>(level);
    if (level != "auto" && (!fixed || *fixed < 0 || *fixed > 127))
        return "error: signal wants a level 0-127 or auto";
    return onUnits(true, [&](SimUnit& u) {
        // Channels are 1-4 on the command line and 0-3 for the unit, hence the - 1.
        if (fixed)
            u.signal().setFixed(*channel - 1, *fixed);
        else
            u.signal().setAuto(*channel - 1);
        return "ok channel " + std::to_string(*channel) + " " + level;
    });
}

std::string Interpreter::clip() {
    if (!wordCount(2, 2)) return wrongUsage();
    const auto channel = parseNumber<int>(words_[2]);
    if (!channel || *channel < 1 || *channel > 4) return "error: channel 1-4";
    return onUnits(true, [&](SimUnit& u) {
        u.clip(*channel - 1);
        return "ok clipped channel " + std::to_string(*channel);
    });
}

std::string Interpreter::clock() {
    // arg() gives an empty string for a missing word, so reading it before the count check cannot
    // go out of range.
    const std::string state = arg(2);
    if (!wordCount(2, 2) || (state != "lock" && state != "unlock")) return wrongUsage();
    return onUnits(true, [&](SimUnit& u) {
        u.setExternalClockPresent(state == "lock");
        return "ok clock " + state;
    });
}

std::string Interpreter::version() {
    if (!wordCount(2, 2)) return wrongUsage();
    const std::string text = arg(2);
    // The version is parsed once, so every target installs the same FirmwareVersion.
    const auto v = parseVersion(text);
    if (!v) return "error: version wants MAJOR.MINOR.BUILD, each 0-255";
    return onUnits(true, [&](SimUnit& u) {
        u.installFirmware(*v);
        return "ok version " + versionText(*v) + " written to the firmware sectors, running";
    });
}

std::string Interpreter::indicators() {
    if (!wordCount(1, 1)) return wrongUsage();
    return onUnits(false, [](SimUnit& u) {
        const IndicatorState& s = u.indicators();
        std::string out = "ok mode=" + std::to_string(s.mode) + " count=" +
                          std::to_string(s.count) + " pattern=";
        for (std::size_t i = 0; i < s.pattern.size(); ++i)
            out += (i ? "," : "") + hex32(s.pattern[i]);
        return out;
    });
}

std::string Interpreter::powerCycle() {
    if (!wordCount(1, 1)) return wrongUsage();
    return onUnits(true, [](SimUnit& u) {
        u.powerCycle();
        // After powerCycle() the unit may be in recovery, so the reply reports which state it came
        // up in.
        if (u.inRecovery())
            return std::string("ok power cycled, no valid firmware: recovery (answers identify, "
                               "reserve, release, programmode and the flash commands only)");
        return "ok power cycled, firmware " + versionText(u.version()) + ", " +
               std::to_string(u.catalogue().size()) + " models";
    });
}

std::string Interpreter::fault() {
    // 'fault' alone has no unit word. 'fault UNIT' shows one unit's faults, and anything longer
    // names a kind.
    if (words_.size() < 2) return wrongUsage();
    if (words_.size() == 2)
        return onUnits(false, [](SimUnit& u) { return "ok " + u.faults().describe(); });
    const std::string_view kind = words_[2];
    for (const FaultKind& k : kFaultKinds)
        if (k.name == kind) return onUnits(true, [&](SimUnit& u) { return (this->*k.handler)(u); });
    return "error: unknown fault " + std::string(kind);
}

std::string Interpreter::faultShare(SimUnit& u) const {
    const std::string kind = arg(2);
    // The kind is part of the usage text, for example 'fault UNIT corrupt SHARE'.
    if (words_.size() != 4) return wrongUsage("fault UNIT " + kind + " SHARE");
    const auto share = parseShare(words_[3]);
    if (!share) return "error: " + kind + " wants a share from 0 to 1";
    FaultSettings& f = u.faults().settings();
    (kind == "drop-requests"  ? f.dropRequests
     : kind == "drop-replies" ? f.dropReplies
     : kind == "corrupt"      ? f.corruptChecksum
                              : f.complementChecksum) = *share;
    return "ok " + u.faults().describe();
}

std::string Interpreter::faultDelay(SimUnit& u) const {
    if (words_.size() != 4) return wrongUsage("fault UNIT delay MS");
    const auto ms = parseNumber<std::uint32_t>(words_[3]);
    // Delays above 600,000 ms, which is ten minutes, are refused.
    if (!ms || *ms > 600'000) return "error: delay wants milliseconds";
    u.faults().settings().delayMillis = *ms;
    return "ok " + u.faults().describe();
}

std::string Interpreter::faultMute(SimUnit& u) const {
    if (words_.size() != 4 || (arg(3) != "on" && arg(3) != "off"))
        return wrongUsage("fault UNIT mute on|off");
    u.faults().settings().mute = arg(3) == "on";
    return "ok " + u.faults().describe();
}

std::string Interpreter::faultClear(SimUnit& u) const {
    if (words_.size() != 3) return wrongUsage("fault UNIT clear");
    u.faults().clear();
    return "ok faults cleared";
}

std::string Interpreter::faultStatus(SimUnit& u) const {
    FaultSettings& f = u.faults().settings();
    // 'status off' clears both the status byte and the opcode set.
    if (words_.size() == 4 && arg(3) == "off") {
        f.forcedStatus = 0;
        f.forcedOpcodes.reset();
        return "ok " + u.faults().describe();
    }
    if (words_.size() != 5) return wrongUsage("fault UNIT status OPCODE[,...] BYTE");
    const auto status = parseNumber<std::uint8_t>(words_[4]);
    if (!status || *status < 4 || *status > 8) return "error: status wants a status byte 4-8";
    // The set is built in full before anything is stored. An unknown opcode anywhere in the list
    // therefore leaves the unit's previous status fault as it was.
    std::bitset<256> ops;
    std::string_view list = words_[3];
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // Items are taken left to right, so '3,7' sets bits 3 and 7, and 'all' marks all 256
        // opcode values.
        if (item == "all") {
            ops.set();
        } else if (auto op = parseOpcode(item)) {
            ops.set(*op);
        } else {
            return "error: unknown opcode " + std::string(item);
        }
        // After the last item the list becomes empty, which ends the loop.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    f.forcedStatus = *status;
    f.forcedOpcodes = ops;
    return "ok " + u.faults().describe();
}

std::string Interpreter::run() {
    if (words_.empty()) return "error: empty command";
    // The command's earlier spelling still works.
    if (words_[0] == "powercycle") words_[0] = "power-cycle";
    for (const Command& c : kCommands) {
        if (c.name != words_[0]) continue;
        // command_ must be set before the call because wrongUsage() reads the usage line from it.
        command_ = &c;
        return (this->*c.handler)();
    }
    return "error: unknown command " + std::string(words_[0]) + " (try help)";
}

// The usage, then the help's lines from one column on (below the usage when
// it reaches that column).
void appendSummaryLine(std::string& out, std::string_view usage, std::string_view help) {
    // 'units' is padded with blanks to column 37 and its help follows on the same line. A usage of
    // 37 characters or more goes on a line of its own, and its help starts below it, fully
    // indented.
    constexpr std::size_t kHelpColumn = 37;
    std::string line(usage);
    if (line.size() >= kHelpColumn) {
        out += line + "\n";
        line.clear();
    }
    // Each help line, split at '\n', gets the same indent. The do-while writes one line even when
    // the help is empty.
    do {
        const std::size_t end = help.find('\n');
        line.resize(kHelpColumn, ' ');
        line += help.substr(0, end);
        out += line + "\n";
        line.clear();
        help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
    } while (!help.empty());
}

std::string makeSummary() {
    std::string out;
    for (const Command& c : kCommands) {
        appendSummaryLine(out, c.usage, c.help);
        // The fault kinds follow the fault command directly, each with 'fault UNIT ' in front of
        // its usage.
        if (c.name == "fault")
            for (const FaultKind& k : kFaultKinds)
                appendSummaryLine(out, "fault UNIT " + std::string(k.usage), k.help);
    }
    out += "UNIT is an address, a 1-based position, or 'all' for commands that report nothing.\n";
    return out;
}
}  // namespace

std::string executeControl(std::vector<std::unique_ptr<SimUnit>>& units, std::string_view line) {
    // Trailing CR, LF and blanks are trimmed, so a line read together with its ending still
    // parses. Without this, 'name' would keep those characters in the text it takes from the raw
    // line.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    // A fresh Interpreter for each line, so no state carries over from one command to the next.
    return Interpreter(units, line).run();
}

std::string_view controlCommandSummary() {
    // Built on the first call and kept for the life of the program, so the returned view stays
    // valid. The language runs this initialisation only once, even if first calls happen at the
    // same time.
    static const std::string summary = makeSummary();
    return summary;
}

}  // namespace quadrel::sim
