#include "sim/control.h"

#include <array>
#include <bitset>
#include <cstdio>
#include <functional>
#include <optional>

#include "link/protocol.h"
#include "platform/number_text.h"

namespace quadrel::sim {

using platform::parseNumber;

namespace {

constexpr std::string_view kSummary =
    "units                                list the units\n"
    "info UNIT                            reservation, programming mode, flags, faults\n"
    "get UNIT [WORD]                      parameter words (hex), all or one\n"
    "set UNIT WORD VALUE                  change a word on the front panel (marks it changed)\n"
    "name UNIT TEXT                       rename the unit on the front panel\n"
    "reserve UNIT [ADDRESS]               reserve it for another computer (default 10.77.0.250)\n"
    "release UNIT                         drop its reservation\n"
    "signal UNIT CHANNEL LEVEL|auto       meter of channel 1-4: fixed 0-127 or programme\n"
    "clip UNIT CHANNEL                    clip channel 1-4 now (session saver reacts)\n"
    "clock UNIT lock|unlock               external clock present or absent\n"
    "version UNIT MAJOR.MINOR.BUILD       firmware version it reports\n"
    "indicators UNIT                      last SetIndicators mode, pattern and count\n"
    "models UNIT                          its model catalogue\n"
    "powercycle UNIT                      switch it off and on\n"
    "fault UNIT                           show its faults\n"
    "fault UNIT drop-requests SHARE       lose a share (0-1) of the requests\n"
    "fault UNIT drop-replies SHARE        lose a share (0-1) of the replies\n"
    "fault UNIT corrupt|complement SHARE  spoil a share of reply checksums: plainly (the\n"
    "                                     client sees a checksum error) or as the exact\n"
    "                                     complement (the client sees a DSP time-out)\n"
    "fault UNIT delay MS                  answer MS milliseconds late\n"
    "fault UNIT status OPCODE[,...] BYTE  refuse these opcodes (number, name or all) with\n"
    "                                     status byte 4-8; 'status off' ends it\n"
    "fault UNIT mute on|off               stop answering entirely\n"
    "fault UNIT clear                     remove all faults\n"
    "help                                 this list\n"
    "UNIT is an address, a 1-based position, or 'all' for commands that report nothing.\n";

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
    if (s.empty() || end != s.c_str() + s.size() || !(v >= 0.0 && v <= 1.0)) return std::nullopt;
    return v;
}

std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string addressOrNone(const std::optional<Ipv4Address>& a) {
    return a ? a->toString() : std::string("none");
}

constexpr std::array<std::pair<std::string_view, link::Opcode>, 15> kOpcodeNames = {{
    {"identify", link::Opcode::Identify},
    {"reserve", link::Opcode::Reserve},
    {"release", link::Opcode::Release},
    {"programmode", link::Opcode::ProgramMode},
    {"readflash", link::Opcode::ReadFlash},
    {"erasesector", link::Opcode::EraseSector},
    {"writeflash", link::Opcode::WriteFlash},
    {"statuspoll", link::Opcode::StatusPoll},
    {"readversion", link::Opcode::ReadVersion},
    {"readparameters", link::Opcode::ReadParameters},
    {"writeparameters", link::Opcode::WriteParameters},
    {"readunitinfo", link::Opcode::ReadUnitInfo},
    {"writeunitinfo", link::Opcode::WriteUnitInfo},
    {"setindicators", link::Opcode::SetIndicators},
    {"readmodellist", link::Opcode::ReadModelList},
}};

std::optional<std::uint8_t> parseOpcode(std::string_view text) {
    std::string lower;
    for (char c : text) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    for (const auto& [name, op] : kOpcodeNames)
        if (name == lower) return link::byte(op);
    return parseNumber<std::uint8_t>(text);
}

class Interpreter {
public:
    Interpreter(std::vector<std::unique_ptr<SimUnit>>& units, std::string_view line)
        : units_(units), line_(line), words_(splitWords(line)) {}

    std::string run();

private:
    using Action = std::function<std::string(SimUnit&)>;

    std::string arg(std::size_t i) const {
        return i < words_.size() ? std::string(words_[i]) : std::string();
    }
    // Units named by words_[1]; empty with `error_` set when none match.
    std::vector<SimUnit*> targets(bool allowAll);
    // Runs an action on one unit (or every unit for 'all' when allowed).
    std::string onUnits(bool allowAll, const Action& action);
    std::string listUnits() const;
    std::string info(SimUnit& u) const;
    std::string fault(SimUnit& u) const;
    std::string models(SimUnit& u) const;

    std::vector<std::unique_ptr<SimUnit>>& units_;
    std::string_view line_;
    std::vector<std::string_view> words_;
    std::string error_;
};

std::vector<SimUnit*> Interpreter::targets(bool allowAll) {
    std::vector<SimUnit*> out;
    if (words_.size() < 2) {
        error_ = "error: missing unit";
        return out;
    }
    const std::string_view name = words_[1];
    if (name == "all") {
        if (!allowAll) {
            error_ = "error: name one unit";
            return out;
        }
        for (auto& u : units_) out.push_back(u.get());
        return out;
    }
    if (auto a = Ipv4Address::parse(name)) {
        for (auto& u : units_)
            if (u->address() == *a) out.push_back(u.get());
    } else if (auto i = parseNumber<std::size_t>(name); i && *i >= 1 && *i <= units_.size()) {
        out.push_back(units_[*i - 1].get());
    }
    if (out.empty()) error_ = "error: no unit " + std::string(name);
    return out;
}

std::string Interpreter::onUnits(bool allowAll, const Action& action) {
    const auto list = targets(allowAll);
    if (list.empty()) return error_;
    std::string last;
    for (SimUnit* u : list) {
        last = action(*u);
        if (last.rfind("error", 0) == 0) return last;
    }
    return list.size() == 1 ? last : "ok " + std::to_string(list.size()) + " units";
}

std::string Interpreter::listUnits() const {
    std::string out = "ok " + std::to_string(units_.size()) + " units";
    for (std::size_t i = 0; i < units_.size(); ++i) {
        const SimUnit& u = *units_[i];
        out += "; " + std::to_string(i + 1) + " " + u.address().toString() + " \"" + u.name() +
               "\" id=" + hex32(u.identifier());
    }
    return out;
}

std::string Interpreter::info(SimUnit& u) const {
    const FirmwareVersion v = u.version();
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%06X", u.changeMask());
    return "ok address=" + u.address().toString() + " name=\"" + u.name() +
           "\" id=" + hex32(u.identifier()) + " reserved-by=" + addressOrNone(u.reservedBy()) +
           " program-mode=" + addressOrNone(u.programModeBy()) + " version=" +
           std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.build) + " change-mask=" + mask +
           " unit-info-changed=" + (u.unitInfoChanged() ? "yes" : "no") +
           " clock=" + (u.externalClockPresent() ? "lock" : "unlock") +
           " requests=" + std::to_string(u.requestsHandled()) + " faults=" + u.faults().describe();
}

std::string Interpreter::models(SimUnit& u) const {
    std::string out = "ok " + std::to_string(u.catalogue().size()) + " models";
    for (const ModelEntry& m : u.catalogue()) {
        char avail[8];
        std::snprintf(avail, sizeof avail, "0x%02X", m.availability);
        out += "; " + hex32(m.id) + " \"" + m.name + "\" rates=" + avail + " \"" + m.description + "\"";
    }
    return out;
}

std::string Interpreter::fault(SimUnit& u) const {
    FaultSettings& f = u.faults().settings();
    const std::string kind = arg(2);
    if (kind.empty()) return "ok " + u.faults().describe();
    if (kind == "clear") {
        u.faults().clear();
        return "ok faults cleared";
    }
    if (kind == "drop-requests" || kind == "drop-replies" || kind == "corrupt" ||
        kind == "complement") {
        const auto share = parseShare(arg(3));
        if (!share || words_.size() != 4) return "error: " + kind + " wants a share from 0 to 1";
        (kind == "drop-requests"  ? f.dropRequests
         : kind == "drop-replies" ? f.dropReplies
         : kind == "corrupt"      ? f.corruptChecksum
                                  : f.complementChecksum) = *share;
        return "ok " + u.faults().describe();
    }
    if (kind == "delay") {
        const auto ms = parseNumber<std::uint32_t>(arg(3));
        if (!ms || *ms > 600'000 || words_.size() != 4) return "error: delay wants milliseconds";
        f.delayMillis = *ms;
        return "ok " + u.faults().describe();
    }
    if (kind == "mute") {
        if (arg(3) != "on" && arg(3) != "off") return "error: mute wants on or off";
        f.mute = arg(3) == "on";
        return "ok " + u.faults().describe();
    }
    if (kind == "status") {
        if (arg(3) == "off" && words_.size() == 4) {
            f.forcedStatus = 0;
            f.forcedOpcodes.reset();
            return "ok " + u.faults().describe();
        }
        const auto status = parseNumber<std::uint8_t>(arg(4));
        if (!status || *status < 4 || *status > 8 || words_.size() != 5)
            return "error: status wants opcodes and a status byte 4-8";
        std::bitset<256> ops;
        std::string_view list = words_[3];
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            if (item == "all") {
                ops.set();
            } else if (auto op = parseOpcode(item)) {
                ops.set(*op);
            } else {
                return "error: unknown opcode " + std::string(item);
            }
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
        f.forcedStatus = *status;
        f.forcedOpcodes = ops;
        return "ok " + u.faults().describe();
    }
    return "error: unknown fault " + kind;
}

std::string Interpreter::run() {
    if (words_.empty()) return "error: empty command";
    const std::string_view cmd = words_[0];
    if (cmd == "help") return "ok commands: units info get set name reserve release signal clip "
                              "clock version indicators models powercycle fault help";
    if (cmd == "units") return listUnits();
    if (cmd == "info") return onUnits(false, [this](SimUnit& u) { return info(u); });
    if (cmd == "models") return onUnits(false, [this](SimUnit& u) { return models(u); });
    if (cmd == "get") {
        return onUnits(false, [this](SimUnit& u) -> std::string {
            if (words_.size() == 2) {
                std::string out = "ok";
                for (std::uint32_t w : u.parameters()) out += " " + hex32(w);
                return out;
            }
            const auto index = parseNumber<std::size_t>(arg(2));
            if (!index || *index >= kParameterWordCount || words_.size() != 3)
                return "error: word index 0-63";
            return "ok " + hex32(u.parameters()[*index]);
        });
    }
    if (cmd == "set") {
        const auto index = parseNumber<std::size_t>(arg(2));
        const auto value = parseNumber<std::uint32_t>(arg(3));
        if (!index || *index >= kParameterWordCount || !value || words_.size() != 4)
            return "error: set UNIT WORD VALUE (word 0-63, value decimal or 0x hex)";
        return onUnits(true, [&](SimUnit& u) {
            (void)u.setWordFromPanel(*index, *value);
            return "ok word " + std::to_string(*index) + " = " + hex32(*value);
        });
    }
    if (cmd == "name") {
        const std::string_view text = restAfter(line_, 2);
        if (text.empty() || text.size() > 15) return "error: name wants 1 to 15 characters";
        return onUnits(false, [&](SimUnit& u) {
            u.renameFromPanel(text);
            return "ok name \"" + u.name() + "\"";
        });
    }
    if (cmd == "reserve") {
        const std::string holderText = words_.size() > 2 ? arg(2) : std::string("10.77.0.250");
        const auto holder = Ipv4Address::parse(holderText);
        if (!holder || words_.size() > 3) return "error: reserve UNIT [ADDRESS]";
        return onUnits(true, [&](SimUnit& u) {
            u.reserveFor(*holder);
            return "ok reserved by " + holder->toString();
        });
    }
    if (cmd == "release") {
        return onUnits(true, [](SimUnit& u) {
            u.release();
            return std::string("ok released");
        });
    }
    if (cmd == "signal" || cmd == "clip") {
        const auto channel = parseNumber<int>(arg(2));
        if (!channel || *channel < 1 || *channel > 4) return "error: channel 1-4";
        if (cmd == "clip") {
            if (words_.size() != 3) return "error: clip UNIT CHANNEL";
            return onUnits(true, [&](SimUnit& u) {
                u.clip(*channel - 1);
                return "ok clipped channel " + std::to_string(*channel);
            });
        }
        const std::string level = arg(3);
        const auto fixed = parseNumber<int>(level);
        if (words_.size() != 4 || (level != "auto" && (!fixed || *fixed < 0 || *fixed > 127)))
            return "error: signal wants a level 0-127 or auto";
        return onUnits(true, [&](SimUnit& u) {
            if (fixed)
                u.signal().setFixed(*channel - 1, *fixed);
            else
                u.signal().setAuto(*channel - 1);
            return "ok channel " + std::to_string(*channel) + " " + level;
        });
    }
    if (cmd == "clock") {
        const std::string state = arg(2);
        if ((state != "lock" && state != "unlock") || words_.size() != 3)
            return "error: clock UNIT lock|unlock";
        return onUnits(true, [&](SimUnit& u) {
            u.setExternalClockPresent(state == "lock");
            return "ok clock " + state;
        });
    }
    if (cmd == "version") {
        const std::string text = arg(2);
        unsigned major = 0, minor = 0, build = 0;
        char tail = 0;
        if (words_.size() != 3 ||
            std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &build, &tail) != 3 ||
            major > 255 || minor > 255 || build > 255)
            return "error: version UNIT MAJOR.MINOR.BUILD (each 0-255)";
        return onUnits(true, [&](SimUnit& u) {
            u.setVersion(FirmwareVersion{static_cast<std::uint8_t>(major),
                                         static_cast<std::uint8_t>(minor),
                                         static_cast<std::uint8_t>(build)});
            return "ok version " + text;
        });
    }
    if (cmd == "indicators") {
        return onUnits(false, [](SimUnit& u) {
            const IndicatorState& s = u.indicators();
            std::string out = "ok mode=" + std::to_string(s.mode) + " count=" +
                              std::to_string(s.count) + " pattern=";
            for (std::size_t i = 0; i < s.pattern.size(); ++i)
                out += (i ? "," : "") + hex32(s.pattern[i]);
            return out;
        });
    }
    if (cmd == "powercycle") {
        return onUnits(true, [](SimUnit& u) {
            u.powerCycle();
            return "ok power cycled, " + std::to_string(u.catalogue().size()) + " models";
        });
    }
    if (cmd == "fault") {
        const bool reports = words_.size() < 3;
        return onUnits(!reports, [this](SimUnit& u) { return fault(u); });
    }
    return "error: unknown command " + std::string(cmd) + " (try help)";
}

}  // namespace

std::string executeControl(std::vector<std::unique_ptr<SimUnit>>& units, std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    return Interpreter(units, line).run();
}

std::string_view controlCommandSummary() { return kSummary; }

}  // namespace quadrel::sim
