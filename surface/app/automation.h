// Automation: lets a script drive the running program through the roads a
// user takes — the File menu's project load and save, a unit panel's unit
// and channel file load and save, the reconnect click on a disconnected
// unit, the close box — with the file dialogs and questions answered for
// it. scripts/checks/soak.sh, scripts/checks/crash_store.sh and scripts/pictures/screenshots.sh
// use it; the program turns it on only when ORVALINK_AUTOMATION names a
// folder.
//
// One request at a time: the script writes one line into FOLDER/request
// (atomically: a temporary file renamed), the program takes it on its next
// beat, performs it on the UI thread and answers in FOLDER/reply (also
// atomically), one line starting with "ok" or "error:". Requests:
//
//   status                           "ok ADDRESS=S/P/F ..." for every unit in screen order:
//                                    its address, its status (100, 97, 99, 90 ...), the
//                                    polls made and the polls failed in this run
//   channels N                       "ok W5 W6 W7 W8": unit N's four channel words as the
//                                    program holds them (what a unit file saved now keeps)
//   save-all PATH | load-all PATH    the File menu's "Save All..." / "Load All..."
//   save-unit N PATH | load-unit N PATH            unit N's (0-based) unit file
//   save-channel N C PATH | load-channel N C PATH  channel C (0-3) of unit N
//   reconnect N [again|search]       the reconnect click on unit N; a disconnected unit's
//                                    question is answered Try Again (default: the unit
//                                    keeps its place) or Continue (the network is searched
//                                    and the unit found goes to the end of the row)
//   close                            the close box ("Exit")
//   words N                          "ok W0 ... W63": unit N's whole parameter image as the
//                                    program holds it
//   press N C CONTROL                a click on switch CONTROL of channel C (0-3) of unit N:
//                                    hiz, phase, highpass, saver or phantom
//   turn N C KNOB DELTA              a drag of channel C's gain or harmonics knob by DELTA
//                                    steps from where it stands (a gain step is one dB),
//                                    then its release
//   lateness [reset]                 how late the UI thread took its beats (below):
//                                    "ok beats=B p50-us=P p99-us=Q max-us=M worst=AT:LATE,...
//                                    hist=MS:COUNT,..." since the start or the last reset
//                                    (worst: the beats held up longest and when they came,
//                                    µs of the monotonic clock); reset starts anew
//   screenshots                      the screenshot tour (surface/qt/screenshot_driver.h)
//                                    starts; its pictures go into FOLDER. Only the
//                                    program with windows knows it.
//
// A press or a turn is handed in as the window hands in the widget's
// notification (the same message, dispatched at once), so it takes the
// panel's own road with its edit rules; the reply ends with the channel's
// word as the program then holds it ("ok 0x80500").
//
// While a request runs, the file dialog is answered with its PATH and every
// question with its affirmative answer (Yes, OK, Continue); the save
// question at closing is answered No. The reply lists the captions of the
// questions answered ("ok; answered: Phantom Power").
//
// UI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "units/shell.h"

namespace quadrel::app {

class Application;

// A Shell in front of the real one: while armed it answers file dialogs with
// the armed path and every question itself; otherwise it hands everything on.
class AnsweringShell final : public units::Shell {
public:
    explicit AnsweringShell(units::Shell& inner) : inner_(inner) {}

    // From now until disarm(): file dialogs get `path` (empty: cancelled),
    // and a Cancel/Try Again/Continue question `threeWay`.
    void arm(std::string path, units::Answer threeWay = units::Answer::Continue);
    void disarm();
    // Questions answered since the last arm().
    const std::vector<std::string>& answered() const { return answered_; }
    // From now on every question is answered, armed or not (the program is
    // closing on a script's request: nobody is there to answer).
    void answerEverything() { always_ = true; }

    units::Answer ask(const units::MessageBox& box) override;
    void showWaitWindow(const std::string& text) override { inner_.showWaitWindow(text); }
    void hideWaitWindow() override { inner_.hideWaitWindow(); }
    void setWaitCursor(bool on) override { inner_.setWaitCursor(on); }
    int popupMenu(const std::vector<units::MenuItem>& items) override;
    units::FileChoice chooseFile(const units::FileDialog& dialog) override;
    void waitPainting(const std::function<void()>& wait) override { inner_.waitPainting(wait); }

private:
    units::Shell& inner_;
    bool armed_ = false;
    bool always_ = false;
    std::string path_;
    units::Answer threeWay_ = units::Answer::Continue;
    std::vector<std::string> answered_;
};

// How late the UI thread takes a periodic beat: a toolkit timer calls
// beat() every kPeriodMicros, and each beat that comes more than a period
// after the one before was held up by that much (the thread was busy with
// something else). Kept as a histogram of whole milliseconds, so a run of
// any length costs the same; the beats held up longest are kept with the
// clock's time at which each came, so a script can tell what held the
// thread then.
class BeatLateness {
public:
    static constexpr std::uint64_t kPeriodMicros = 5000;
    // 0 to 1998 ms, one bucket each; the last bucket holds everything later.
    static constexpr std::size_t kBuckets = 2000;
    static constexpr std::size_t kWorstKept = 20;

    // `nowMicros` from a monotonic clock.
    void beat(std::uint64_t nowMicros);
    // Forgets every beat; the next one only sets the time.
    void reset();
    std::uint64_t beats() const { return beats_; }
    std::uint64_t maxMicros() const { return max_; }
    // The lateness that a `share` (0-1) of the beats stay within: the end of
    // the millisecond bucket it falls into, at most the largest seen.
    std::uint64_t percentileMicros(double share) const;
    // "beats=B p50-us=P p99-us=Q max-us=M worst=AT:LATE,... hist=MS:COUNT,...":
    // the beats held up longest, longest first, each with the time it came
    // (µs of the clock beat() is given), and the non-empty buckets.
    std::string describe() const;

private:
    struct Late {
        std::uint64_t at = 0;
        std::uint64_t late = 0;
    };
    std::optional<std::uint64_t> last_;
    std::array<Late, kWorstKept> worst_{};  // longest first; late 0: none
    std::array<std::uint64_t, kBuckets> counts_{};
    std::uint64_t beats_ = 0;
    std::uint64_t max_ = 0;
};

class Automation {
public:
    Automation(std::string folder, Application& app, AnsweringShell& shell);

    // Takes and performs a waiting request, if any. Called on a beat.
    void poll();
    // One request line; the reply line (without its line end).
    std::string perform(const std::string& line);
    // Requests the toolkit side adds (the screenshot tour): asked first with
    // a request's words, it answers the reply line, or nothing for a request
    // it does not know.
    using Extension = std::function<std::optional<std::string>(const std::vector<std::string>& words)>;
    void setExtension(Extension extension) { extension_ = std::move(extension); }
    // The UI thread's heartbeat (every BeatLateness::kPeriodMicros), for
    // the lateness request.
    void beat(std::uint64_t nowMicros) { lateness_.beat(nowMicros); }

private:
    std::string folder_;
    Application& app_;
    AnsweringShell& shell_;
    bool busy_ = false;  // a request runs (its questions may pump events)
    BeatLateness lateness_;
    Extension extension_;
};

}  // namespace quadrel::app
