/*
 * Runs the script driver behind the automation folder. AnsweringShell sits in front of the real
 * shell and answers dialogs and questions itself while armed or after answerEverything.
 * BeatLateness turns UI-thread beat times into a millisecond histogram plus a longest-first list
 * of the worst beats. Automation::poll takes one request line from the folder, hands it to perform
 * and writes the reply. perform asks the extension first, serves status and lateness at any time,
 * needs a running application for the rest, and wraps every action that may raise a dialog in arm,
 * action, disarm.
 */
#include "surface/app/automation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <sstream>
#include <utility>

#include "platform/durable_file.h"
#include "platform/number_text.h"
#include "surface/app/application.h"
#include "surface/app/main_menu.h"
#include "surface/widgets/control_ids.h"
#include "surface/widgets/widget_math.h"
#include "units/messages.h"

namespace quadrel::app {

// ---- AnsweringShell ----

void AnsweringShell::arm(std::string path, units::Answer threeWay) {
    // Arming clears the captions of the previous request, so answered() lists only this request's
    // questions.
    armed_ = true;
    path_ = std::move(path);
    threeWay_ = threeWay;
    answered_.clear();
}

// answered_ is kept here, so the caller can still read the captions after disarming.
void AnsweringShell::disarm() {
    armed_ = false;
    path_.clear();
}

units::Answer AnsweringShell::ask(const units::MessageBox& box) {
    // Unarmed and not told to answer everything: the real shell shows the box to the user.
    if (!armed_ && !always_) return inner_.ask(box);
    answered_.push_back(box.caption);
    std::fprintf(stderr, "automation: answered \"%s\"\n", box.caption.c_str());
    switch (box.buttons) {
    case units::Buttons::Ok:
    case units::Buttons::OkCancel: return units::Answer::Ok;
    case units::Buttons::YesNo: return units::Answer::Yes;
    // The save question at closing: a script that wants the settings saved
    // says so with save-all first.
    case units::Buttons::YesNoCancel: return units::Answer::No;
    // Only an armed request chooses the three-way answer (reconnect's Try Again); under
    // answerEverything alone it is Continue.
    case units::Buttons::CancelTryContinue: return armed_ ? threeWay_ : units::Answer::Continue;
    }
    // Reached only for a Buttons value that none of the cases names.
    return units::Answer::Cancel;
}

int AnsweringShell::popupMenu(const std::vector<units::MenuItem>& items) {
    // Armed or answering everything, the first menu entry is picked without showing the menu.
    return armed_ || always_ ? 0 : inner_.popupMenu(items);
}

units::FileChoice AnsweringShell::chooseFile(const units::FileDialog& dialog) {
    if (!armed_ && !always_) return inner_.chooseFile(dialog);
    units::FileChoice choice;
    // An empty path, or answering everything without being armed, reports the dialog as cancelled.
    if (!armed_ || path_.empty()) return choice;  // cancelled
    choice.chosen = true;
    choice.path = path_;
    const std::string ext = std::filesystem::path(path_).extension().string();
    // Compares against the dialog's extension with its dot, so "x.bin" with default "bin" does not
    // differ.
    choice.extensionDiffers = ext != "." + dialog.defaultExtension;
    // A second file dialog in the same request therefore sees an empty path and is cancelled.
    path_.clear();  // one dialog per request
    return choice;
}

// ---- BeatLateness ----

void BeatLateness::beat(std::uint64_t nowMicros) {
    const std::optional<std::uint64_t> before = std::exchange(last_, nowMicros);
    // The first beat after construction or reset, or a clock that went backwards, only records the
    // time.
    if (!before || nowMicros < *before) return;
    const std::uint64_t gap = nowMicros - *before;
    // Example: beats 12000 µs apart are 7000 µs late and land in bucket 7. Gaps at or under the
    // period count as 0.
    const std::uint64_t late = gap > kPeriodMicros ? gap - kPeriodMicros : 0;
    ++counts_[std::min<std::uint64_t>(late / 1000, kBuckets - 1)];
    ++beats_;
    max_ = std::max(max_, late);
    // worst_ stays sorted longest first, so its last slot is the shortest kept. A later beat
    // replaces it only when it is strictly longer, and the sort moves it into place.
    if (late > worst_.back().late) {
        worst_.back() = Late{nowMicros, late};
        std::stable_sort(worst_.begin(), worst_.end(), [](const Late& a, const Late& b) { return a.late > b.late; });
    }
}

// Also clears last_, so the next beat only sets the time.
void BeatLateness::reset() { *this = BeatLateness{}; }

std::uint64_t BeatLateness::percentileMicros(double share) const {
    // With no beats every percentile is 0.
    if (beats_ == 0) return 0;
    // The smallest bucket that, with those below it, holds the share.
    // (The small allowance keeps 0.99 x 100 from counting as 100 beats.)
    const auto wanted = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::ceil(std::clamp(share, 0.0, 1.0) * static_cast<double>(beats_) - 1e-9)));
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b + 1 < kBuckets; ++b) {
        seen += counts_[b];
        // Bucket b ends at (b+1) ms. Capping at max_ keeps, for example, a p99 in bucket 7 at 7300
        // µs rather than 8000 µs when 7300 µs is the longest seen.
        if (seen >= wanted) return std::min<std::uint64_t>((b + 1) * 1000, max_);
    }
    return max_;  // in the last bucket, which has no end
}

std::string BeatLateness::describe() const {
    std::string out = "beats=" + std::to_string(beats_) + " p50-us=" + std::to_string(percentileMicros(0.5)) +
                      " p99-us=" + std::to_string(percentileMicros(0.99)) + " max-us=" + std::to_string(max_) +
                      " worst=";
    bool first = true;
    for (const Late& l : worst_) {
        // Slots with lateness 0 are unfilled and, being sorted last, end the list.
        if (l.late == 0) break;
        out += (first ? "" : ",") + std::to_string(l.at) + ":" + std::to_string(l.late);
        first = false;
    }
    out += " hist=";
    first = true;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        if (counts_[b] == 0) continue;
        out += (first ? "" : ",") + std::to_string(b) + ":" + std::to_string(counts_[b]);
        first = false;
    }
    return out;
}

// ---- Automation ----

namespace {

// Appended to the folder as given, so the folder is named without a trailing separator.
constexpr const char* kRequestFile = "/request";
constexpr const char* kReplyFile = "/reply";

// The switches a press names, and the knobs a turn names.
struct NamedControl {
    const char* name;
    int id;
};
constexpr NamedControl kSwitches[] = {{"hiz", surface::control::kHiZ},
                                      {"phase", surface::control::kPhase},
                                      {"highpass", surface::control::kHighPass},
                                      {"saver", surface::control::kSessionSaver},
                                      {"phantom", surface::control::kPhantom}};
constexpr NamedControl kKnobs[] = {{"gain", surface::control::kGainKnob},
                                   {"harmonics", surface::control::kHarmonicsKnob}};

template <std::size_t N>
std::optional<int> controlNamed(const NamedControl (&table)[N], const std::string& name) {
    // Exact, case-sensitive match; an unknown name gives nullopt, which the callers turn into an
    // error reply.
    for (const NamedControl& c : table)
        if (name == c.name) return c.id;
    return std::nullopt;
}

std::string hexWord(std::uint32_t w) {
    char text[16];
    // The # flag prefixes 0x, except that zero prints as plain "0".
    std::snprintf(text, sizeof text, "%#x", w);
    return text;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    // Splits on any run of whitespace, so extra spaces between words are ignored.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

Automation::Automation(std::string folder, Application& app, AnsweringShell& shell)
    : folder_(std::move(folder)), app_(app), shell_(shell) {}

void Automation::poll() {
    // busy_ stops a nested poll while a request's questions pump events. An empty folder means
    // automation is off.
    if (busy_ || folder_.empty()) return;
    const std::string request = folder_ + kRequestFile;
    std::vector<std::uint8_t> bytes;
    if (!platform::readWholeFile(request, bytes)) return;
    std::error_code ignored;
    // The request is removed before it runs, so it is performed once even if performing it pumps
    // further beats.
    std::filesystem::remove(request, ignored);
    std::string line(bytes.begin(), bytes.end());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    busy_ = true;
    // Every reply gets exactly one line end, whatever perform returns.
    const std::string reply = perform(line) + "\n";
    busy_ = false;
    // Whole for the reader; never waited for on the disk (the UI thread
    // writes it, several times a second while a driver asks).
    if (!platform::replaceFile(folder_ + kReplyFile,
                               std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())))
        std::fprintf(stderr, "automation: cannot write %s%s\n", folder_.c_str(), kReplyFile);
}

std::string Automation::perform(const std::string& line) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) return "error: empty request";
    const std::string& verb = w[0];
    // Accepts only a word that parses as an int from 0 to limit-1. A missing word or one out of
    // range gives nullopt.
    auto index = [&](std::size_t at, int limit) -> std::optional<int> {
        if (at >= w.size()) return std::nullopt;
        const std::optional<int> n = platform::parseNumber<int>(w[at]);
        if (!n || *n < 0 || *n >= limit) return std::nullopt;
        return n;
    };
    const int units = static_cast<int>(app_.unitCount());
    // The extension sees every request first and can take over any verb, including built-in ones.
    if (extension_)
        if (std::optional<std::string> reply = extension_(w)) return *reply;

    // Allowed while not running. For each active unit it gives address=status/polls/failed polls.
    if (verb == "status" && w.size() == 1) {
        std::string out = "ok";
        for (std::size_t i = 0; i < app_.activeUnits().count(); ++i) {
            const units::ActiveEntry& e = app_.activeUnits().entry(i);
            out += " " + e.record.address.toString() + "=" + std::to_string(link::code(e.record.status)) + "/" +
                   std::to_string(e.polls) + "/" +
                   std::to_string(e.failedPolls);
        }
        return out;
    }
    if (verb == "lateness" && (w.size() == 1 || (w.size() == 2 && w[1] == "reset"))) {
        if (w.size() == 2) lateness_.reset();
        return "ok " + lateness_.describe();
    }
    // Every request below needs a running application.
    if (!app_.running()) return "error: not running";

    if (verb == "channels" && w.size() == 2) {
        const std::optional<int> n = index(1, units);
        const units::UnitController* c =
            n ? app_.activeUnits().entry(static_cast<std::size_t>(*n)).controller.get() : nullptr;
        if (c == nullptr) return "error: no unit " + w[1];
        const units::ParameterImage image = c->current();
        std::string out = "ok";
        // Four words, one per channel 0 to 3.
        for (int ch = 0; ch < 4; ++ch) out += " " + hexWord(image.channelWord(ch));
        return out;
    }
    if (verb == "words" && w.size() == 2) {
        const std::optional<int> n = index(1, units);
        const units::UnitController* c =
            n ? app_.activeUnits().entry(static_cast<std::size_t>(*n)).controller.get() : nullptr;
        if (c == nullptr) return "error: no unit " + w[1];
        const units::ParameterImage image = c->current();
        std::string out = "ok";
        for (const std::uint32_t word : image.words) out += " " + hexWord(word);
        return out;
    }

    // Runs `action` with the file dialog answered with `path` and every
    // question answered; the reply names the questions.
    auto answered = [&](const std::string& path, const std::function<void()>& action,
                        units::Answer threeWay = units::Answer::Continue) {
        // Arm, action, disarm in that order. Any question or file dialog raised inside the action
        // is answered with this path and three-way answer.
        shell_.arm(path, threeWay);
        action();
        shell_.disarm();
        std::string out = "ok";
        if (!shell_.answered().empty()) {
            out += "; answered:";
            for (const std::string& caption : shell_.answered()) out += " " + caption;
        }
        return out;
    };

    if ((verb == "press" && w.size() == 4) || (verb == "turn" && w.size() == 5)) {
        const std::optional<int> n = index(1, units);
        const std::optional<int> ch = index(2, 4);
        if (!n || !ch) return "error: no channel " + w[1] + " " + w[2];
        const units::UnitController* c =
            app_.activeUnits().entry(static_cast<std::size_t>(*n)).controller.get();
        // press and turn also need the unit's panel, since the message is handed in as the panel's
        // widget would send it.
        if (c == nullptr || app_.panel(static_cast<std::size_t>(*n)) == nullptr)
            return "error: no unit panel " + w[1];
        // The message carries the unit and channel as one number, unit times channels per unit
        // plus channel.
        const int tag = *n * units::kChannels + *ch;
        if (verb == "press") {
            const std::optional<int> id = controlNamed(kSwitches, w[3]);
            if (!id) return "error: press " + w[3] + ": hiz, phase, highpass, saver or phantom";
            const std::string out = answered("", [&] { app_.dispatch({units::msg::kButtonPressed, *id, tag}); });
            // The channel word is read after dispatch, so the reply shows the word the edit rules
            // left.
            return out + " " + hexWord(c->current().channelWord(*ch));
        }
        const std::optional<int> id = controlNamed(kKnobs, w[3]);
        const std::optional<int> delta = platform::parseNumber<int>(w[4]);
        if (!id) return "error: turn " + w[3] + ": gain or harmonics";
        // The delta must fit -127 to 127 before it is packed into the knob message.
        if (!delta || *delta < -127 || *delta > 127) return "error: turn by -127 to 127 steps";
        const std::string out = answered("", [&] {
            app_.dispatch({units::msg::kKnobTurned, *id, surface::KnobTurned{tag, *delta}.pack()});
            // The release follows the turn so the edit completes the way a mouse release would.
            app_.dispatch({units::msg::kKnobReleased, *id, tag});
        });
        return out + " " + hexWord(c->current().channelWord(*ch));
    }

    if ((verb == "save-all" || verb == "load-all") && w.size() == 2)
        return answered(w[1], [&] { app_.command(verb == "save-all" ? command::kSaveAll : command::kLoadAll); });
    if ((verb == "save-unit" || verb == "load-unit") && w.size() == 3) {
        const std::optional<int> n = index(1, units);
        if (!n) return "error: no unit " + w[1];
        return answered(w[2], [&] { verb == "save-unit" ? app_.saveUnit(*n) : app_.loadUnit(*n); });
    }
    if ((verb == "save-channel" || verb == "load-channel") && w.size() == 4) {
        const std::optional<int> n = index(1, units);
        const std::optional<int> c = index(2, 4);
        if (!n || !c) return "error: no channel " + w[1] + " " + w[2];
        return answered(w[3], [&] { verb == "save-channel" ? app_.saveChannel(*n, *c) : app_.loadChannel(*n, *c); });
    }
    if (verb == "reconnect" && (w.size() == 2 || w.size() == 3)) {
        const std::optional<int> n = index(1, units);
        if (!n) return "error: no unit " + w[1];
        const std::string how = w.size() == 3 ? w[2] : "again";
        if (how != "again" && how != "search") return "error: reconnect " + how + ": again or search";
        // again answers a disconnected unit's question Try Again; search answers it Continue.
        return answered("", [&] { app_.reconnect(static_cast<std::size_t>(*n)); },
                        how == "again" ? units::Answer::TryAgain : units::Answer::Continue);
    }
    if (verb == "close" && w.size() == 1) {
        // Set before Exit so the closing questions are answered while nothing is armed; the save
        // question gets No.
        shell_.answerEverything();
        app_.command(command::kExit);
        return "ok";
    }
    // The whole line is echoed so the script can see what was not understood.
    return "error: unknown request: " + line;
}

}  // namespace quadrel::app
