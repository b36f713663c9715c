// ScreenshotDriver: for scripts/pictures/screenshots.sh only. When the automation
// (surface/app/automation.h) is asked "screenshots", the program walks
// through a fixed tour once it is up and saves what the screen shows as PNG
// files into the automation's folder: the units expanded, the same shrunk, the Device Setup dialog open,
// the Update Emulations dialog restoring the first unit from "all.vrb" in
// the folder (the script makes it beforehand) and the Update Firmware
// dialog, each in the middle of its job, and a unit shown disconnected. The
// first-run question is answered Yes (and the note on reserved units that
// may follow, OK); each job is let run to its end and its closing message
// answered OK.
// Before the last picture it writes the file "disconnect-now" into the
// folder and waits (up to 60 s) for some unit to be shown disconnected (the
// script silences a simulated unit when it sees the file). Then it closes
// the program.
//
// UI thread only.
#pragma once

#include <QDir>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>

namespace quadrel::qt {

class Program;

class ScreenshotDriver final : public QObject {
    Q_OBJECT
public:
    ScreenshotDriver(Program& program, const QString& folder);

private:
    void onBeat();
    void step();
    void next(int afterMs);
    bool answerStartupQuestion();
    // Drives the flash dialog that `open` opens (it returns when the dialog
    // has closed): a file chosen, started, saved as `name` once the overall
    // bar reaches `atPercent`, its closing message answered, closed.
    void flashDialogShot(const QString& name, int atPercent, const std::function<void()>& open);
    void save(const QString& name, QRect area);
    QRect windowArea() const;

    Program& program_;
    QDir folder_;
    QTimer beat_;
    int stage_ = 0;
    int elapsed_ = 0;  // ms of beats while the program was up and idle
    int dueAt_ = 0;
    int waitedFrom_ = 0;
};

}  // namespace quadrel::qt
