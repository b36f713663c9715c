// quadrelctl: a command-line client for Quadrel units over the unit link.
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/commands.h"
#include "link/discovery.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "maintenance/model_menu.h"
#include "platform/micro_clock.h"
#include "platform/number_text.h"
#include "platform/posix_network.h"
#include "bridge/pipe_path.h"
#include "persist/files/active_settings_units.h"
#include "persist/files/settings_file_io.h"
#include "persist/store/settings_store.h"
#include "persist/store/store_values.h"
#include "platform/user_folders.h"
#include "units/edit_by_name.h"
#include "units/find_all_units.h"
#include "units/roster.h"
#include "units/sample_rates.h"
#include "units/unit_session.h"
#include "quadrelctl/bash_completion.h"
#include "quadrelctl/console_shell.h"
#include "quadrelctl/file_dump.h"
#include "quadrelctl/flash_commands.h"
#include "quadrelctl/image_text.h"
#include "quadrelctl/man_page.h"
#include "quadrelctl/pipe_commands.h"
#include "quadrelctl/watch_line.h"

namespace quadrel::ctl {
namespace {

using link::Status;
using platform::Ipv4Address;
using units::applyEdit;
using units::EditResult;
using units::kEditHelp;
using units::UnitSession;

// Prints one line plus a pointer to --help on stderr and returns 2, the same status wrongUsageFor
// returns, so every argument error exits alike.
int usage(const std::string& message) {
    std::fprintf(stderr, "quadrelctl: %s\n(see quadrelctl --help)\n", message.c_str());
    return 2;
}

// Reports a failed step with its status text and numeric code and returns 1; callers return this
// directly, so the first failing link step ends the command.
int failure(const std::string& what, units::Outcome s) {
    std::fprintf(stderr, "quadrelctl: %s: %s (status %u)\n", what.c_str(),
                 std::string(units::statusText(s)).c_str(), s.code());
    return 1;
}

// Strips only trailing spaces; tabs and leading spaces are kept.
std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Any status other than Available or Reserved reads as not responding.
const char* statusLabel(link::UnitStatus status) {
    switch (status) {
    case link::UnitStatus::Available: return "available";
    case link::UnitStatus::Reserved: return "reserved";
    default: return "not responding";
    }
}

// Owns the network, the UDP transport over it and the console shell; each method opens its own
// link or session to one address, does one job and reports through printf or failure. Call builds
// it only when a handler asks, so argument errors never start the network.
class Client {
public:
    // network_ is declared before transport_, so it is built first and can be passed in. The
    // startNetwork result is discarded, leaving a network fault to show up as the status of the
    // first link step.
    Client() : transport_(network_, platform::MicroClock::process()) {
        (void)transport_.startNetwork();
    }

    int scan() {
        std::vector<link::FoundUnit> units;
        if (Status s = link::discoverUnits(transport_, units); s != Status::Ok)
            return failure("scan", s);
        // An empty discovery is not a failure: it prints a note and exits 0.
        if (units.empty()) {
            std::printf("no units found\n");
            return 0;
        }
        std::printf("%-16s %-11s %-13s %s\n", "ADDRESS", "IDENTIFIER", "NAME", "STATUS");
        for (const auto& u : units)
            std::printf("%-16s 0x%08X  %-13s %s\n", u.address.toString().c_str(), u.identifier,
                        trimRight(u.name).c_str(), statusLabel(u.status));
        return 0;
    }

    int show(Ipv4Address address) {
        link::UnitLink unit;
        // Every read runs on one link in turn, and the first failure returns at once, so nothing
        // is printed unless all five steps succeed.
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
        std::array<link::IdentityRecord, 1> identity;
        if (Status s = link::identify(unit, identity); s != Status::Ok) return failure("identify", s);
        link::FirmwareVersion version;
        if (Status s = link::readFirmwareVersion(unit, version); s != Status::Ok)
            return failure("read version", s);
        ParameterBlock image{};
        // count starts at the block's capacity; get bounds its word index by the value count holds
        // after the read.
        std::size_t count = 64;
        if (Status s = link::readParameters(unit, count, image); s != Status::Ok)
            return failure("read parameters", s);
        std::vector<link::ModelEntry> models;
        if (Status s = link::readCatalogue(unit, models); s != Status::Ok)
            return failure("read models", s);

        std::printf("address:      %s\n", address.toString().c_str());
        std::printf("identifier:   0x%08X\n", identity[0].identifier);
        std::printf("name:         %s\n", trimRight(identity[0].name()).c_str());
        std::printf("firmware:     %u.%u.%u\n", version.major, version.minor, version.build);
        std::printf("%s", describeParameters(image).c_str());
        std::printf("models:\n");
        for (const auto& m : models) {
            std::string rates;
            // Six rate indices are tested and each one the model is available at adds that
            // kSampleRates entry's number, space separated; a model at indices 0 and 2 lists those
            // two numbers.
            for (int r = 0; r < 6; ++r)
                if (m.availableAt(r))
                    rates += std::string(rates.empty() ? "" : " ") + units::kSampleRates[std::size_t(r)].number;
            std::printf("  0x%08X  %-12s  %-38s kHz: %s\n", m.id, maintenance::showOhms(m.name).c_str(),
                        maintenance::showOhms(m.description).c_str(), rates.c_str());
        }
        if (models.empty()) std::printf("  (none)\n");
        return 0;
    }

    int get(Ipv4Address address, int word) {
        link::UnitLink unit;
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
        ParameterBlock image{};
        std::size_t count = 64;
        if (Status s = link::readParameters(unit, count, image); s != Status::Ok)
            return failure("read parameters", s);
        // An index past the count the unit returned is reported as a wrong response length rather
        // than a usage error, since parseWord already allowed 0-63.
        if (word >= 0) {
            if (static_cast<std::size_t>(word) >= count)
                return failure("read parameters", Status::WrongResponseLength);
            std::printf("0x%08X\n", image[static_cast<std::size_t>(word)]);
            return 0;
        }
        // Four words per line: indices 3, 7, 11 and so on end a line, and so does the last word,
        // so a full block prints as 16 lines.
        for (std::size_t w = 0; w < count; ++w)
            std::printf("%2zu: 0x%08X%s", w, image[w], (w % 4 == 3 || w + 1 == count) ? "\n" : "   ");
        return 0;
    }

    int set(Ipv4Address address, std::uint32_t word, std::uint32_t value) {
        link::UnitLink unit;
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
        // The write is done with the unit reserved; release runs whether or not the write
        // succeeded and its own status is ignored, so only the write's status decides the exit.
        if (Status s = link::reserve(unit); s != Status::Ok) return failure("reserve", s);
        const std::array<std::uint32_t, 1> words = {value};
        const Status s = link::writeParameters(unit, 1, words, word);
        (void)link::release(unit);
        if (s != Status::Ok) return failure("write parameters", s);
        return 0;
    }

    int watch(Ipv4Address address, long ticks) {
        UnitSession session(transport_, address, shell_);
        auto& clock = platform::MicroClock::process();
        std::uint64_t next = clock.nowMicros();
        units::Outcome last;
        // A negative ticks value polls without end; otherwise exactly ticks polls are made.
        for (long tick = 0; ticks < 0 || tick < ticks; ++tick) {
            last = session.poll();
            session.handleMessages();
            if (last == Status::Ok)
                std::printf("%s\n", watchLine(session.controller()).c_str());
            else
                std::printf("%s (status %u)\n", std::string(units::statusText(last)).c_str(),
                            last.code());
            std::fflush(stdout);
            // The deadline advances 100000 microseconds per tick from the start time, so a slow
            // poll shortens the next sleep instead of shifting the schedule; when already late, no
            // sleep happens.
            next += 100'000;
            const std::uint64_t now = clock.nowMicros();
            if (next > now) clock.sleepMicros(next - now);
        }
        // Only the last poll's outcome decides the exit status; earlier failures were printed as
        // lines but do not fail the command.
        return last == Status::Ok ? 0 : failure("watch", last);
    }

    int edit(Ipv4Address address, const std::vector<std::string>& args) {
        UnitSession session(transport_, address, shell_);
        // The first poll must succeed so the controller holds the unit's image and catalogue
        // before the edit is applied.
        if (units::Outcome s = session.poll(); s != Status::Ok) return failure("edit", s);
        const std::vector<link::ModelEntry> catalogue = session.controller().catalogue();
        EditResult result;
        (void)session.controller().edit([&](units::ParameterImage& image) {
            result = applyEdit(image, args, catalogue);
            return result.changed;
        });
        session.handleMessages();
        if (!result.ok) {
            std::fprintf(stderr, "quadrelctl: edit refused: %s\n", result.message.c_str());
            return 1;
        }
        // The change reaches the unit only through pushPending, given 3'000 as its limit; a push
        // that is not taken fails the command even though the edit was accepted.
        if (!session.pushPending(3'000)) {
            std::fprintf(stderr, "quadrelctl: edit: the unit did not take the change\n");
            return 1;
        }
        std::printf("%s\n", result.message.c_str());
        return 0;
    }

    // channel: 0 for a unit file, else 1-4.
    int save(Ipv4Address address, int channel, const std::string& path) {
        UnitSession session(transport_, address, shell_);
        if (units::Outcome s = session.poll(); s != Status::Ok) return failure("save", s);
        // The files are read from and written to the session's active state after a successful
        // poll, with the session's linking passed alongside.
        persist::ActiveSettingsUnits units(session.active());
        const persist::FileResult r =
            channel == 0 ? persist::saveUnitFile(path, 0, units, session.linking())
                         : persist::saveChannelFile(path, 0, channel - 1, units, session.linking());
        if (!persist::ok(r)) {
            std::fprintf(stderr, "quadrelctl: save %s: %s\n", path.c_str(), persist::resultText(r));
            return 1;
        }
        (void)session.pushPending(3'000);  // the scope word travels with the next push
        std::printf("saved %s\n", path.c_str());
        return 0;
    }

    int load(Ipv4Address address, int channel, const std::string& path) {
        UnitSession session(transport_, address, shell_);
        if (units::Outcome s = session.poll(); s != Status::Ok) return failure("load", s);
        persist::ActiveSettingsUnits units(session.active());
        const persist::FileResult r =
            channel == 0
                ? persist::loadUnitFile(path, 0, units, session.linking(), shell_)
                : persist::loadChannelFile(path, 0, channel - 1, units, session.linking(), shell_);
        if (!persist::ok(r)) {
            std::fprintf(stderr, "quadrelctl: load %s: %s\n", path.c_str(), persist::resultText(r));
            return 1;
        }
        // Unlike save, a push that is not taken fails load, because the loaded settings are only
        // in effect once the unit takes them.
        if (!session.pushPending(3'000)) {
            std::fprintf(stderr, "quadrelctl: load: the unit did not take the settings\n");
            return 1;
        }
        std::printf("loaded %s\n", path.c_str());
        return 0;
    }

    // Presets the answer to the +48 V question that load would otherwise ask at the terminal; it
    // must be set before load runs.
    void setYesNo(bool yes) { shell_.yesNo = yes; }
    link::UdpTransport& transport() { return transport_; }

    // Discovers units, then rebuilds the stored roster: the old active list is cleared, the found
    // units are merged into the available list, and each named address is added to the active list
    // in the order given.
    int activate(const std::vector<Ipv4Address>& addresses, std::optional<int> width) {
        std::vector<units::UnitRecord> found;
        if (Status s = units::findAllUnits(transport_, found); s != Status::Ok)
            return failure("activate", s);
        persist::SettingsStore store(platform::configFolder(platform::processEnvironment()));
        store.setMakerName(persist::kMakerName);
        store.setProgramName(persist::kProgramName);
        units::Roster roster;
        (void)persist::readRoster(store, roster);
        roster.working().active = units::UnitList{};
        (void)units::mergeFound(found, roster);
        for (const Ipv4Address& a : addresses) {
            const int at = roster.working().available.findByAddress(a);
            // An address not among the found units stops the command before anything is written to
            // the store.
            if (at < 0) {
                std::fprintf(stderr, "quadrelctl: activate: %s was not found\n", a.toString().c_str());
                return 1;
            }
            (void)units::addToActive(static_cast<std::size_t>(at), roster);
        }
        // The working roster is committed before it is stored.
        roster.commit();
        if (!persist::storeRosterAfterDeviceSetup(store, roster)) {
            std::fprintf(stderr, "quadrelctl: activate: cannot write the settings store\n");
            return 1;
        }
        if (width) {
            // Only the width comes from the user; the origin 0,0 and the height 700 are fixed.
            const persist::WindowRect rect{0, 0, *width, 700};
            if (!store.write(persist::kAppPositioningValue, persist::encodeWindowRect(rect))) {
                std::fprintf(stderr, "quadrelctl: activate: cannot write the settings store\n");
                return 1;
            }
        }
        // The count is of the addresses given, each of which must have been found to reach this
        // line.
        std::printf("%zu units stored as active\n", addresses.size());
        return 0;
    }

    int identify(Ipv4Address address, int channel) {
        link::UnitLink unit;
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
        // The flashing itself does not check statuses; make sure the unit is there first.
        std::array<link::IdentityRecord, 1> identity;
        if (Status s = link::identify(unit, identity); s != Status::Ok) return failure("identify", s);
        // CHANNEL arrives as 1-4 and is converted to a zero-based index; this call's result is not
        // checked.
        link::identifyChannel(unit, platform::MicroClock::process(), channel - 1);
        return 0;
    }

private:
    // Member order matters: network_ must precede transport_, which takes it in the constructor.
    platform::PosixNetwork network_;
    link::UdpTransport transport_;
    ConsoleShell shell_;
};

// The command language: one table gives each command's name, its usage
// lines (one per form, each starting with the name), the help shown beside
// them and the handler, so --help, dispatch and usage errors all come from it.

struct Command;

// One invocation: the arguments after the command's name, and the client,
// made on first use (a usage error never touches the network).
class Call {
public:
    // Holds its command by reference; entries live in the static kCommands table, so the reference
    // outlives every Call.
    Call(const Command& command, std::vector<std::string> arguments)
        : args(std::move(arguments)), command_(command) {}

    const std::vector<std::string> args;

    // The first call builds the Client and starts the network; later calls reuse it.
    Client& client() {
        if (!client_) client_ = std::make_unique<Client>();
        return *client_;
    }
    // An index past the end and text that does not parse both give nullopt, so handlers test one
    // optional for both cases.
    std::optional<Ipv4Address> address(std::size_t i) const {
        return i < args.size() ? Ipv4Address::parse(args[i]) : std::nullopt;
    }
    // Wrong arguments: the command's usage lines, exit status 2.
    int wrongUsage() const;

private:
    const Command& command_;
    std::unique_ptr<Client> client_;
};

// handler receives the invocation and returns the process exit status.
struct Command {
    std::string_view name;
    std::string_view usage;  // one line per form
    std::string_view help;   // lines, shown beside or below the usage
    int (*handler)(Call&);
    const char* const* details = nullptr;  // a preformatted block shown after the help
};

int wrongUsageFor(const Command& command);
// Defined after Command is complete because wrongUsageFor reads its usage field.
int Call::wrongUsage() const { return wrongUsageFor(command_); }

// A channel 1-4 as typed, or nullopt.
std::optional<int> parseChannel(const std::string& text) {
    // A parse failure or any value outside 1-4 gives nullopt, so 0 and 5 are both refused.
    const auto channel = platform::parseNumber<int>(text);
    if (!channel || *channel < 1 || *channel > 4) return std::nullopt;
    return channel;
}

// A parameter word index 0-63 as typed, or nullopt.
std::optional<std::uint32_t> parseWord(const std::string& text) {
    // The bound 63 matches the 64-word block; parse failures and values from 64 up give nullopt.
    const auto word = platform::parseNumber<std::uint32_t>(text);
    if (!word || *word > 63) return std::nullopt;
    return word;
}

int scanCommand(Call& call) {
    // scan takes no arguments; extra ones are a usage error before any network use.
    if (!call.args.empty()) return call.wrongUsage();
    return call.client().scan();
}

int showCommand(Call& call) {
    const auto a = call.address(0);
    if (!a || call.args.size() != 1) return call.wrongUsage();
    return call.client().show(*a);
}

int getCommand(Call& call) {
    const auto a = call.address(0);
    // One argument prints the whole block, passed as -1; a second must be a valid word index.
    if (!a || call.args.size() > 2) return call.wrongUsage();
    if (call.args.size() == 1) return call.client().get(*a, -1);
    const auto word = parseWord(call.args[1]);
    // An out-of-range WORD gets its own message rather than the command's usage lines.
    if (!word) return usage("WORD must be 0 to 63");
    return call.client().get(*a, static_cast<int>(*word));
}

int setCommand(Call& call) {
    const auto a = call.address(0);
    if (!a || call.args.size() != 3) return call.wrongUsage();
    const auto word = parseWord(call.args[1]);
    if (!word) return usage("WORD must be 0 to 63");
    // VALUE is whatever parseNumber accepts for a 32-bit unsigned number; the help names decimal
    // and 0x-prefixed hexadecimal.
    const auto value = platform::parseNumber<std::uint32_t>(call.args[2]);
    if (!value) return usage("VALUE must be a 32-bit number");
    return call.client().set(*a, *word, *value);
}

int identifyCommand(Call& call) {
    const auto a = call.address(0);
    if (!a || call.args.size() != 2) return call.wrongUsage();
    const auto channel = parseChannel(call.args[1]);
    if (!channel) return usage("CHANNEL must be 1 to 4");
    return call.client().identify(*a, *channel);
}

int watchCommand(Call& call) {
    const auto a = call.address(0);
    if (!a || call.args.size() > 2) return call.wrongUsage();
    // Without TICKS, watch runs until interrupted, passed as -1; TICKS is parsed unsigned and
    // widened to long.
    if (call.args.size() == 1) return call.client().watch(*a, -1);
    const auto ticks = platform::parseNumber<std::uint32_t>(call.args[1]);
    if (!ticks) return usage("TICKS must be a number");
    return call.client().watch(*a, static_cast<long>(*ticks));
}

int editCommand(Call& call) {
    const auto a = call.address(0);
    // At least TARGET and SETTING must follow the address; everything after the address goes to
    // applyEdit unchanged.
    if (!a || call.args.size() < 3) return call.wrongUsage();
    return call.client().edit(*a, std::vector<std::string>(call.args.begin() + 1, call.args.end()));
}

// save and load: ADDRESS [CHANNEL] FILE, and for load --yes or --no anywhere.
int fileCommand(Call& call, bool load) {
    // --yes and --no are taken out first, wherever they appear, so the positional arguments are
    // counted without them; when both appear, the last one wins.
    std::vector<std::string> rest;
    std::optional<bool> yesNo;
    for (const std::string& arg : call.args) {
        if (arg == "--yes" || arg == "--no") {
            if (!load) return usage("--yes and --no belong to load");
            yesNo = arg == "--yes";
        } else {
            rest.push_back(arg);
        }
    }
    const auto a = rest.empty() ? std::nullopt : Ipv4Address::parse(rest[0]);
    // Two positional arguments mean ADDRESS FILE for the whole unit, three mean ADDRESS CHANNEL
    // FILE.
    if (!a || rest.size() < 2 || rest.size() > 3) return call.wrongUsage();
    int channel = 0;
    if (rest.size() == 3) {
        const auto c = parseChannel(rest[1]);
        if (!c) return usage("CHANNEL must be 1 to 4");
        channel = *c;
    }
    const std::string& path = rest.back();
    const std::string wanted = channel == 0 ? ".vru" : ".vrc";
    // The path must be longer than its extension: with .vru, a path of just ".vru" is refused
    // while "a.vru" passes. The fixed 4 in compare equals the length of both extensions.
    if (path.size() <= wanted.size() || path.compare(path.size() - 4, 4, wanted) != 0)
        return usage(std::string(channel == 0 ? "a unit" : "a channel") + " file ends in " + wanted);
    Client& client = call.client();
    // The shell's answer is changed only when an option was given; otherwise it keeps its own
    // behaviour and asks.
    if (yesNo) client.setYesNo(*yesNo);
    return load ? client.load(*a, channel, path) : client.save(*a, channel, path);
}

int saveCommand(Call& call) { return fileCommand(call, false); }
int loadCommand(Call& call) { return fileCommand(call, true); }

int dumpCommand(Call& call) {
    // dump reads a local file only and never creates the Client.
    if (call.args.size() != 1) return call.wrongUsage();
    return dumpFile(call.args[0]);
}

int activateCommand(Call& call) {
    std::vector<Ipv4Address> addresses;
    std::optional<int> width;
    // --width consumes the next argument; every other argument must parse as an address, so an
    // unknown option is reported as "not an address".
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (call.args[i] == "--width") {
            if (i + 1 == call.args.size()) return usage("--width needs PIXELS");
            width = platform::parseNumber<int>(call.args[++i]);
            if (!width || *width <= 0) return usage("--width needs PIXELS above 0");
        } else if (auto a = call.address(i)) {
            addresses.push_back(*a);
        } else {
            return usage("not an address: " + call.args[i]);
        }
    }
    // At least one address is required; --width alone is a usage error.
    if (addresses.empty()) return call.wrongUsage();
    return call.client().activate(addresses, width);
}

int helpCommand(Call& call);
int versionCommand(Call& call);

int emulationsCommand(Call& call) {
    // The flash commands report argument errors as kFlashWrongUsage, which becomes this table's
    // usage lines and status 2; every other status passes through.
    const int status = ctl::emulationsCommand(call.args, call.client().transport());
    return status == kFlashWrongUsage ? call.wrongUsage() : status;
}

int firmwareCommand(Call& call) {
    const int status = ctl::firmwareCommand(call.args, call.client().transport());
    return status == kFlashWrongUsage ? call.wrongUsage() : status;
}

int pipeCommand(Call& call) {
    // The same translation as the flash commands, with kPipeWrongUsage as the marker.
    const int status = ctl::pipeCommand(call.args, bridge::defaultPipePath());
    return status == kPipeWrongUsage ? call.wrongUsage() : status;
}

// Table order is the order of --help and of the generated docs; dispatch takes the first entry
// whose name matches.
constexpr std::array kCommands = {
    Command{"scan", "scan",
            "find units by broadcast and probe each one;\n"
            "prints address, identifier, name and status\n"
            "(available, reserved, not responding)",
            scanCommand},
    Command{"show", "show ADDRESS",
            "firmware version, name, the parameter block\n"
            "decoded, and the unit's emulation models",
            showCommand},
    Command{"get", "get ADDRESS [WORD]", "parameter words (0-63) in hexadecimal", getCommand},
    Command{"set", "set ADDRESS WORD VALUE",
            "write one parameter word; VALUE is decimal or\n"
            "0x-prefixed hexadecimal",
            setCommand},
    Command{"identify", "identify ADDRESS CHANNEL",
            "flash the front-panel indicators of channel 1-4", identifyCommand},
    Command{"watch", "watch ADDRESS [TICKS]",
            "poll the unit every 100 ms as the application\n"
            "does and print its meters, clip (CLIP while\n"
            "reported, clip when held), session-saver (SS)\n"
            "and clock-lock indicators; TICKS polls, or\n"
            "until interrupted",
            watchCommand},
    Command{"edit", "edit ADDRESS TARGET SETTING [VALUE]",
            "change a setting by name through the\n"
            "application's edit rules and push it to the\n"
            "unit; TARGET is a channel 1-4 or 'unit':",
            editCommand, &kEditHelp},
    Command{"save", "save ADDRESS FILE.vru\nsave ADDRESS CHANNEL FILE.vrc",
            "save the unit's settings to a unit file, or\n"
            "one channel's settings (channel 1-4) to a\n"
            "channel file",
            saveCommand},
    Command{"load", "load ADDRESS FILE.vru [--yes|--no]\nload ADDRESS CHANNEL FILE.vrc [--yes|--no]",
            "load a unit or channel file into the unit (a\n"
            "channel file into channel 1-4), as the\n"
            "application does: when the file has +48 V on,\n"
            "the question whether to take it is answered\n"
            "by --yes or --no, else asked at the terminal\n"
            "(No when nobody is there)",
            loadCommand},
    Command{"dump", "dump FILE",
            "what a settings file (.vrp .vru .vrc) or an\n"
            "emulation file (.vrb .vrm) holds: header,\n"
            "checksum, records or blocks decoded; exits 1\n"
            "when the application would refuse the file",
            dumpCommand},
    Command{"activate", "activate ADDRESS... [--width PIXELS]",
            "find the units and store them, in this order,\n"
            "as Orvalink's active units in the user's\n"
            "settings store (as Device Setup's OK does);\n"
            "--width also stores a main window that wide",
            activateCommand},
    Command{"emulations", kEmulationsUsage, kEmulationsHelp, emulationsCommand},
    Command{"firmware", kFirmwareUsage, kFirmwareHelp, firmwareCommand},
    Command{"pipe", kPipeUsage, kPipeHelp, pipeCommand},
    Command{"help", "help, --help", "this text", helpCommand},
    Command{"version", "version, --version", "the program's version", versionCommand},
};

// Each usage form is printed two columns in, and help text starts at kHelpColumn; a command's
// details block, if any, follows its help.
std::string helpText() {
    constexpr std::size_t kHelpColumn = 31;  // where help lines start
    std::string text = "usage: quadrelctl COMMAND [ARGUMENTS]\n\n" + std::string(kSummary) + "\n\ncommands:\n";
    for (const Command& c : kCommands) {
        const auto forms = lines(c.usage);
        const auto help = lines(c.help);
        std::size_t h = 0;
        for (std::size_t f = 0; f < forms.size(); ++f) {
            std::string line = "  " + std::string(forms[f]);
            // The first help line joins the last usage form only when that form is shorter than
            // the column: "  show ADDRESS" is 14 characters, so it is padded to 31 and the help
            // follows on the same line.
            if (f + 1 == forms.size() && line.size() < kHelpColumn && !help.empty()) {
                line.resize(kHelpColumn, ' ');
                line += help[h++];
            }
            text += line + "\n";
        }
        // Help lines not yet used, all of them when the last form was too long, follow on their
        // own lines indented to the column.
        for (; h < help.size(); ++h)
            text += std::string(kHelpColumn, ' ') + std::string(help[h]) + "\n";
        // The block is nested under its command, two columns further in.
        if (c.details)
            for (std::string_view line : lines(*c.details)) text += "  " + std::string(line) + "\n";
    }
    text += "\n" + std::string(kAddressNote) + "\n\n" + std::string(kExitNote) + "\n";
    return text;
}

// Any arguments after help are ignored.
int helpCommand(Call&) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
}

int versionCommand(Call& call) {
    if (!call.args.empty()) return call.wrongUsage();
    std::printf("quadrelctl %s\n", QUADREL_VERSION);
    return 0;
}

// Flattens the table for the completion and manual page generators, with an empty view where a
// command has no details block.
std::vector<DocumentedCommand> documentedCommands() {
    std::vector<DocumentedCommand> out;
    for (const Command& c : kCommands)
        out.push_back({c.name, c.usage, c.help, c.details ? *c.details : std::string_view{}});
    return out;
}

// The build writes the installed completion script and manual page with
// these (hidden options).
int printBashCompletion() {
    std::fputs(bashCompletion(documentedCommands(), kEditHelp).c_str(), stdout);
    return 0;
}

int printManPage() {
    std::fputs(manPage(documentedCommands(), QUADREL_VERSION, QUADREL_RELEASE_DATE).c_str(), stdout);
    return 0;
}

int wrongUsageFor(const Command& command) {
    std::string text;
    for (std::string_view form : lines(command.usage))
        text += std::string(text.empty() ? "usage: " : "       ") + "quadrelctl " +
                std::string(form) + "\n";
    std::fprintf(stderr, "%s(see quadrelctl --help)\n", text.c_str());
    return 2;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) return usage("no command given");
    std::string_view name = args[0];
    // Aliases are rewritten to the table's names before lookup.
    if (name == "--help" || name == "-h") name = "help";
    if (name == "--version") name = "version";
    // These options are checked before the table, so they appear in no help text and undergo no
    // argument checks.
    if (name == "--bash-completion") return printBashCompletion();
    if (name == "--man") return printManPage();
    for (const Command& c : kCommands) {
        if (c.name != name) continue;
        // The Call receives only the arguments after the name; its Client is created later, and
        // only if the handler asks for one.
        Call call(c, std::vector<std::string>(args.begin() + 1, args.end()));
        return c.handler(call);
    }
    // The message uses args[0], so it shows the name as typed.
    return usage("unknown command '" + args[0] + "'");
}

}  // namespace
}  // namespace quadrel::ctl

int main(int argc, char** argv) {
    // argv[0] is dropped, so run sees the command name first.
    std::vector<std::string> args(argv + 1, argv + argc);
    return quadrel::ctl::run(args);
}
