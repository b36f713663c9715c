// quadrelctl: a command-line client for Quadrel units over the unit link.
#include <array>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "link/commands.h"
#include "link/discovery.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "platform/micro_clock.h"
#include "platform/posix_network.h"
#include "persist/active_settings_units.h"
#include "persist/settings_file_io.h"
#include "persist/settings_store.h"
#include "persist/store_values.h"
#include "platform/user_folders.h"
#include "units/find_all_units.h"
#include "units/roster.h"
#include "units/sample_rates.h"
#include "quadrelctl/edit_command.h"
#include "quadrelctl/file_dump.h"
#include "quadrelctl/image_text.h"
#include "quadrelctl/unit_session.h"
#include "quadrelctl/watch_line.h"

namespace quadrel::ctl {
namespace {

using link::Status;
using platform::Ipv4Address;

constexpr const char* kHelp = R"(usage: quadrelctl COMMAND [ARGUMENTS]

Talks to Quadrel units on the local network (UDP port 6060).

commands:
  scan                         find units by broadcast and probe each one;
                               prints address, identifier, name and status
                               (available, reserved, not responding)
  show ADDRESS                 firmware version, name, the parameter block
                               decoded, and the unit's emulation models
  get ADDRESS [WORD]           parameter words (0-63) in hexadecimal
  set ADDRESS WORD VALUE       write one parameter word; VALUE is decimal or
                               0x-prefixed hexadecimal
  identify ADDRESS CHANNEL     flash the front-panel indicators of channel 1-4
  watch ADDRESS [TICKS]        poll the unit every 100 ms as the application
                               does and print its meters, clip (CLIP while
                               reported, clip when held), session-saver (SS)
                               and clock-lock indicators; TICKS polls, or
                               until interrupted
  edit ADDRESS TARGET SETTING VALUE
                               change a setting by name through the
                               application's edit rules and push it to the
                               unit; TARGET is a channel 1-4 or 'unit':
%s  save ADDRESS FILE.vru         save the unit's settings to a unit file
  save ADDRESS CHANNEL FILE.vrc
                               save one channel's settings (channel 1-4)
  load ADDRESS FILE.vru [--yes|--no]
  load ADDRESS CHANNEL FILE.vrc [--yes|--no]
                               load a unit or channel file into the unit (a
                               channel file into channel 1-4), as the
                               application does: when the file has +48 V on,
                               the question whether to take it is answered
                               by --yes or --no, else asked at the terminal
                               (No when nobody is there)
  dump FILE                    what a settings file (.vrp .vru .vrc) or an
                               emulation file (.vrb .vrm) holds: header,
                               checksum, records or blocks decoded; exits 1
                               when the application would refuse the file
  activate ADDRESS... [--width PIXELS]
                               find the units and store them, in this order,
                               as Orvalink's active units in the user's
                               settings store (as Device Setup's OK does);
                               --width also stores a main window that wide
  help, --help                 this text

ADDRESS is a dotted IPv4 address such as 10.77.0.11.

A failure prints the unit link's status text on standard error and exits 1;
a usage error exits 2.
)";

int usage(const std::string& message) {
    std::fprintf(stderr, "quadrelctl: %s\n(see quadrelctl --help)\n", message.c_str());
    return 2;
}

int failure(const std::string& what, Status s) {
    std::fprintf(stderr, "quadrelctl: %s: %s (status %u)\n", what.c_str(),
                 std::string(link::statusText(s)).c_str(), link::code(s));
    return 1;
}

bool parseNumber(std::string_view text, std::uint32_t& out) {
    if (text.empty()) return false;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    char* end = nullptr;
    const std::string s(text);
    const unsigned long long v = std::strtoull(s.c_str(), &end, base);
    if (end != s.c_str() + s.size() || v > 0xFFFFFFFFull || s[0] == '-') return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string showOhms(std::string s) {
    for (std::size_t at = s.find("|o"); at != std::string::npos; at = s.find("|o", at))
        s.replace(at, 2, " Ohms");
    return s;
}

const char* statusLabel(std::uint32_t status) {
    switch (status) {
    case link::kUnitAvailable: return "available";
    case link::kUnitReserved: return "reserved";
    default: return "not responding";
    }
}

class Client {
public:
    Client() : transport_(network_, platform::MicroClock::process()) {
        (void)transport_.startNetwork();
    }

    int scan() {
        std::vector<link::FoundUnit> units;
        if (Status s = link::discoverUnits(transport_, units); s != Status::Ok)
            return failure("scan", s);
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
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
        std::array<link::IdentityRecord, 1> identity;
        if (Status s = link::identify(unit, identity); s != Status::Ok) return failure("identify", s);
        link::FirmwareVersion version;
        if (Status s = link::readFirmwareVersion(unit, version); s != Status::Ok)
            return failure("read version", s);
        ParameterBlock image{};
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
            for (int r = 0; r < 6; ++r)
                if (m.availableAt(r))
                    rates += std::string(rates.empty() ? "" : " ") + units::kSampleRates[std::size_t(r)].number;
            std::printf("  0x%08X  %-12s  %-38s kHz: %s\n", m.id, showOhms(m.name).c_str(),
                        showOhms(m.description).c_str(), rates.c_str());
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
        if (word >= 0) {
            if (static_cast<std::size_t>(word) >= count)
                return failure("read parameters", Status::WrongResponseLength);
            std::printf("0x%08X\n", image[static_cast<std::size_t>(word)]);
            return 0;
        }
        for (std::size_t w = 0; w < count; ++w)
            std::printf("%2zu: 0x%08X%s", w, image[w], (w % 4 == 3 || w + 1 == count) ? "\n" : "   ");
        return 0;
    }

    int set(Ipv4Address address, std::uint32_t word, std::uint32_t value) {
        link::UnitLink unit;
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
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
        Status last = Status::Ok;
        for (long tick = 0; ticks < 0 || tick < ticks; ++tick) {
            last = session.poll();
            session.handleMessages();
            if (last == Status::Ok)
                std::printf("%s\n", watchLine(session.controller()).c_str());
            else
                std::printf("%s (status %u)\n", std::string(link::statusText(last)).c_str(),
                            link::code(last));
            std::fflush(stdout);
            next += 100'000;
            const std::uint64_t now = clock.nowMicros();
            if (next > now) clock.sleepMicros(next - now);
        }
        return last == Status::Ok ? 0 : failure("watch", last);
    }

    int edit(Ipv4Address address, const std::vector<std::string>& args) {
        UnitSession session(transport_, address, shell_);
        if (Status s = session.poll(); s != Status::Ok) return failure("edit", s);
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
        if (Status s = session.poll(); s != Status::Ok) return failure("save", s);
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
        if (Status s = session.poll(); s != Status::Ok) return failure("load", s);
        persist::ActiveSettingsUnits units(session.active());
        const persist::FileResult r =
            channel == 0
                ? persist::loadUnitFile(path, 0, units, session.linking(), shell_)
                : persist::loadChannelFile(path, 0, channel - 1, units, session.linking(), shell_);
        if (!persist::ok(r)) {
            std::fprintf(stderr, "quadrelctl: load %s: %s\n", path.c_str(), persist::resultText(r));
            return 1;
        }
        if (!session.pushPending(3'000)) {
            std::fprintf(stderr, "quadrelctl: load: the unit did not take the settings\n");
            return 1;
        }
        std::printf("loaded %s\n", path.c_str());
        return 0;
    }

    void setYesNo(bool yes) { shell_.yesNo = yes; }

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
            if (at < 0) {
                std::fprintf(stderr, "quadrelctl: activate: %s was not found\n", a.toString().c_str());
                return 1;
            }
            (void)units::addToActive(static_cast<std::size_t>(at), roster);
        }
        roster.commit();
        if (!persist::storeRosterAfterDeviceSetup(store, roster)) {
            std::fprintf(stderr, "quadrelctl: activate: cannot write the settings store\n");
            return 1;
        }
        if (width) {
            const persist::WindowRect rect{0, 0, *width, 700};
            if (!store.write(persist::kAppPositioningValue, persist::encodeWindowRect(rect))) {
                std::fprintf(stderr, "quadrelctl: activate: cannot write the settings store\n");
                return 1;
            }
        }
        std::printf("%zu units stored as active\n", addresses.size());
        return 0;
    }

    int identify(Ipv4Address address, int channel) {
        link::UnitLink unit;
        if (Status s = unit.open(transport_, address); s != Status::Ok) return failure("open", s);
        // The flashing itself does not check statuses; make sure the unit is there first.
        std::array<link::IdentityRecord, 1> identity;
        if (Status s = link::identify(unit, identity); s != Status::Ok) return failure("identify", s);
        link::identifyChannel(unit, platform::MicroClock::process(), channel - 1);
        return 0;
    }

private:
    platform::PosixNetwork network_;
    link::UdpTransport transport_;
    ConsoleShell shell_;
};

int run(const std::vector<std::string>& args) {
    if (args.empty()) return usage("no command given");
    const std::string& command = args[0];
    if (command == "help" || command == "--help" || command == "-h") {
        std::printf(kHelp, kEditHelp);
        return 0;
    }
    auto address = [&](std::size_t i) -> std::optional<Ipv4Address> {
        return i < args.size() ? Ipv4Address::parse(args[i]) : std::nullopt;
    };
    Client client;
    if (command == "scan") {
        if (args.size() != 1) return usage("scan takes no arguments");
        return client.scan();
    }
    if (command == "show") {
        auto a = address(1);
        if (!a || args.size() != 2) return usage("show needs one ADDRESS");
        return client.show(*a);
    }
    if (command == "get") {
        auto a = address(1);
        if (!a || args.size() > 3) return usage("get needs ADDRESS [WORD]");
        std::uint32_t word = 0;
        if (args.size() == 3 && (!parseNumber(args[2], word) || word > 63))
            return usage("WORD must be 0 to 63");
        return client.get(*a, args.size() == 3 ? static_cast<int>(word) : -1);
    }
    if (command == "set") {
        auto a = address(1);
        std::uint32_t word = 0, value = 0;
        if (!a || args.size() != 4) return usage("set needs ADDRESS WORD VALUE");
        if (!parseNumber(args[2], word) || word > 63) return usage("WORD must be 0 to 63");
        if (!parseNumber(args[3], value)) return usage("VALUE must be a 32-bit number");
        return client.set(*a, word, value);
    }
    if (command == "identify") {
        auto a = address(1);
        std::uint32_t channel = 0;
        if (!a || args.size() != 3 || !parseNumber(args[2], channel) || channel < 1 || channel > 4)
            return usage("identify needs ADDRESS CHANNEL (1-4)");
        return client.identify(*a, static_cast<int>(channel));
    }
    if (command == "save" || command == "load") {
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (auto it = rest.begin(); it != rest.end();) {
            if (*it == "--yes" || *it == "--no") {
                if (command == "save") return usage("--yes and --no belong to load");
                client.setYesNo(*it == "--yes");
                it = rest.erase(it);
            } else {
                ++it;
            }
        }
        const auto a = rest.empty() ? std::nullopt : Ipv4Address::parse(rest[0]);
        if (!a || rest.size() < 2 || rest.size() > 3) return usage(command + " needs ADDRESS [CHANNEL] FILE");
        std::uint32_t channel = 0;
        if (rest.size() == 3 && (!parseNumber(rest[1], channel) || channel < 1 || channel > 4))
            return usage("CHANNEL must be 1 to 4");
        const std::string& path = rest.back();
        const std::string wanted = channel == 0 ? ".vru" : ".vrc";
        if (path.size() <= wanted.size() || path.compare(path.size() - 4, 4, wanted) != 0)
            return usage(std::string(channel == 0 ? "a unit" : "a channel") + " file ends in " + wanted);
        return command == "save" ? client.save(*a, static_cast<int>(channel), path)
                                 : client.load(*a, static_cast<int>(channel), path);
    }
    if (command == "activate") {
        std::vector<Ipv4Address> addresses;
        std::optional<int> width;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--width") {
                if (i + 1 == args.size()) return usage("--width needs PIXELS");
                width = std::atoi(args[++i].c_str());
                if (*width <= 0) return usage("--width needs PIXELS above 0");
            } else if (auto a = address(i)) {
                addresses.push_back(*a);
            } else {
                return usage("not an address: " + args[i]);
            }
        }
        if (addresses.empty()) return usage("activate needs at least one ADDRESS");
        return client.activate(addresses, width);
    }
    if (command == "dump") {
        if (args.size() != 2) return usage("dump needs FILE");
        return dumpFile(args[1]);
    }
    if (command == "watch") {
        auto a = address(1);
        std::uint32_t ticks = 0;
        if (!a || args.size() > 3 || (args.size() == 3 && !parseNumber(args[2], ticks)))
            return usage("watch needs ADDRESS [TICKS]");
        return client.watch(*a, args.size() == 3 ? static_cast<long>(ticks) : -1);
    }
    if (command == "edit") {
        auto a = address(1);
        if (!a || args.size() < 4) return usage("edit needs ADDRESS TARGET SETTING [VALUE]");
        return client.edit(*a, std::vector<std::string>(args.begin() + 2, args.end()));
    }
    return usage("unknown command '" + command + "'");
}

}  // namespace
}  // namespace quadrel::ctl

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quadrel::ctl::run(args);
}
