// Automation: lets a script drive the running program through the roads a
// user takes — the File menu's project load and save, a unit panel's unit
// and channel file load and save, the reconnect click on a disconnected
// unit, the close box — with the file dialogs and questions answered for
// it. scripts/soak.sh and scripts/crash-store.sh use it; the program turns
// it on only when ORVALINK_AUTOMATION names a folder.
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
//
// While a request runs, the file dialog is answered with its PATH and every
// question with its affirmative answer (Yes, OK, Continue); the save
// question at closing is answered No. The reply lists the captions of the
// questions answered ("ok; answered: Phantom Power").
//
// UI thread only.
#pragma once

#include <functional>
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

private:
    units::Shell& inner_;
    bool armed_ = false;
    bool always_ = false;
    std::string path_;
    units::Answer threeWay_ = units::Answer::Continue;
    std::vector<std::string> answered_;
};

class Automation {
public:
    Automation(std::string folder, Application& app, AnsweringShell& shell);

    // Takes and performs a waiting request, if any. Called on a beat.
    void poll();
    // One request line; the reply line (without its line end).
    std::string perform(const std::string& line);

private:
    std::string folder_;
    Application& app_;
    AnsweringShell& shell_;
    bool busy_ = false;  // a request runs (its questions may pump events)
};

}  // namespace quadrel::app
