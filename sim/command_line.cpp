/*
 * Turns the simulator's arguments into a CommandLine and builds the --help text. parseCommandLine
 * walks the arguments once and takes each option's value from the argument after it. It rewrites
 * --firmware and --fault into control-command lines, so they run through the same interpreter as
 * commands sent over the control socket. After the walk it picks the mode: help comes first, then
 * client mode for --send, and otherwise a simulator that needs at least one unit. The help text
 * ends with the control language's own summary.
 */
#include "sim/command_line.h"

#include "sim/control.h"
#include "platform/number_text.h"

namespace quadrel::sim {

using platform::parseNumber;

std::string helpText() {
    std::string text =
        "Usage: quadrel-sim --unit ADDRESS [--unit ADDRESS ...] [options]\n"
        "       quadrel-sim --control PATH --send 'COMMAND'\n"
        "\n"
        "Simulates Quadrel units on the network: each unit answers the unit protocol on\n"
        "ADDRESS:6060 (the address must exist on this machine) and a broadcast Identify\n"
        "sent to 255.255.255.255:6060.\n"
        "\n"
        "Options:\n"
        "  --unit ADDRESS        add a unit (its position, from 1, also names it)\n"
        "  --unit-name TEXT      name of the unit added last (default \"QUADREL n\")\n"
        "  --unit-id HEX         identifier of the unit added last (default 0x51ADxxyy\n"
        "                        from the last two address octets)\n"
        "  --firmware M.m.b      write firmware of that version into every unit's firmware\n"
        "                        sectors (a new unit holds 1.1.0)\n"
        "  --state DIR           keep parameter block, unit info and flash in DIR/ADDRESS/\n"
        "                        across restarts (a restart is a power cycle)\n"
        "  --seed N              seed of the fault injection's random choices (default 0)\n"
        "  --fault UNIT:FAULT    a fault, written as after 'fault UNIT' below, '=' allowed for\n"
        "                        the first blank: --fault 1:drop-replies=0.2,\n"
        "                        --fault '10.77.0.11:status programmode 7'\n"
        "  --control PATH        accept control commands on a Unix socket at PATH\n"
        "  --send COMMAND        send one command to the simulator at --control PATH, print\n"
        "                        the reply; exit status 0 for ok, 1 for an error\n"
        "  --verbose             trace every request on standard error\n"
        "  --help                this text\n"
        "  --version             the program's version\n"
        "\n"
        "Control commands (one per line, reply \"ok ...\" or \"error: ...\"):\n";
    // The command list comes from the control interpreter's tables. A command added there shows up
    // here without this text changing.
    text += controlCommandSummary();
    text += "\nSIGINT or SIGTERM stop the simulator after writing its state back.\n";
    return text;
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not treat the value as an option. At the end of the list it sets `error` and returns
        // false, and the caller then returns nullopt.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--verbose") {
            cl.options.verbose = true;
        } else if (a == "--unit") {
            if (!value(v)) return std::nullopt;
            auto address = platform::Ipv4Address::parse(v);
            if (!address) {
                error = "not an IPv4 address: " + v;
                return std::nullopt;
            }
            // Name and identifier start unset. A later --unit-name or --unit-id fills them in for
            // this unit, the one added most recently.
            cl.units.push_back(UnitOption{*address, std::nullopt, std::nullopt});
        } else if (a == "--unit-name" || a == "--unit-id") {
            if (!value(v)) return std::nullopt;
            // These options edit cl.units.back(), so they are only valid after a --unit. The value
            // is read first, so an option at the very end reports a missing value instead.
            if (cl.units.empty()) {
                error = a + " must follow a --unit";
                return std::nullopt;
            }
            if (a == "--unit-name") {
                // This is the same upper limit of 15 that the control command `name` applies.
                if (v.empty() || v.size() > 15) {
                    error = "a unit name has 1 to 15 characters";
                    return std::nullopt;
                }
                cl.units.back().name = v;
            } else {
                // A missing 0x prefix is added, so 'AB12' and '0xAB12' both reach parseNumber in
                // the 0x form and are read as hexadecimal.
                std::string hex = v.rfind("0x", 0) == 0 ? v : "0x" + v;
                auto id = parseNumber<std::uint32_t>(hex);
                if (!id) {
                    error = "not a 32-bit hexadecimal identifier: " + v;
                    return std::nullopt;
                }
                cl.units.back().identifier = *id;
            }
        } else if (a == "--firmware") {
            if (!value(v)) return std::nullopt;
            // The version text is queued as 'version all M.m.b' and is only checked when that
            // control command runs. A bad version is therefore reported by the interpreter, not by
            // this parser.
            cl.controlCommands.push_back("version all " + v);
        } else if (a == "--state") {
            if (!value(cl.options.stateFolder)) return std::nullopt;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            auto seed = parseNumber<std::uint64_t>(v);
            if (!seed) {
                error = "not a number: " + v;
                return std::nullopt;
            }
            cl.options.seed = *seed;
        } else if (a == "--fault") {
            if (!value(v)) return std::nullopt;
            // Only the first colon splits the value. A colon at position 0 leaves no unit word and
            // is refused.
            const std::size_t colon = v.find(':');
            if (colon == std::string::npos || colon == 0) {
                error = "--fault wants UNIT:FAULT, e.g. 1:drop-replies=0.2";
                return std::nullopt;
            }
            std::string fault = v.substr(colon + 1);
            // Only the first '=' becomes a blank: '1:drop-replies=0.2' becomes the control line
            // 'fault 1 drop-replies 0.2'. A quoted form that already has blanks passes through
            // unchanged.
            if (const std::size_t eq = fault.find('='); eq != std::string::npos) fault[eq] = ' ';
            cl.controlCommands.push_back("fault " + v.substr(0, colon) + " " + fault);
        } else if (a == "--control") {
            if (!value(cl.options.controlPath)) return std::nullopt;
        } else if (a == "--send") {
            if (!value(v)) return std::nullopt;
            cl.send = v;
        } else {
            error = "unknown option " + a + " (see --help)";
            return std::nullopt;
        }
    }
    // --help wins over every other option and skips the checks below, even when no unit was given.
    if (cl.help) return cl;
    // Client mode needs only the socket path. Any --unit options given with it are kept but not
    // required.
    if (cl.send) {
        if (cl.options.controlPath.empty()) {
            error = "--send needs --control PATH";
            return std::nullopt;
        }
        return cl;
    }
    if (cl.units.empty()) {
        error = "at least one --unit ADDRESS is needed (see --help)";
        return std::nullopt;
    }
    return cl;
}

}  // namespace quadrel::sim
