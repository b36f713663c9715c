// Shell: the one way the core asks the user things and shows things —
// message boxes and questions, the wait window, the wait cursor, popup menus,
// file dialogs.
// The application implements it with Qt; tests with a scripted fake that
// answers and records. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quadrel::units {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, CancelTryContinue };
enum class Answer { Ok, Cancel, Yes, No, TryAgain, Continue };

// The window a box or dialog belongs to.
enum class Owner { MainWindow, UnitWindow, None };

struct MessageBox {
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool taskModal = false;
    Owner owner = Owner::MainWindow;
};

// An open or save file dialog: one filter entry, the initial folder and name;
// a save dialog asks before overwriting.
struct FileDialog {
    bool save = false;
    std::string title;
    std::string filter;            // e.g. "*.vrp"
    std::string defaultExtension;  // e.g. "vrp", without the dot
    std::string initialFolder;
    std::string initialName;
    Owner owner = Owner::MainWindow;
};

struct FileChoice {
    bool chosen = false;            // false: cancelled
    std::string path;
    // The user typed an extension other than the default one.
    bool extensionDiffers = false;
};

struct MenuItem {
    std::string text;
    int command = 0;  // returned when chosen
    bool checked = false;
    bool enabled = true;
    bool separator = false;
    std::vector<MenuItem> submenu;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Shows the box and returns the button pressed.
    virtual Answer ask(const MessageBox& box) = 0;
    // The small window that says the program is busy ("Loading..." image or a
    // notice). It is shown while the caller keeps the UI thread busy, so it
    // must not run the event loop: nothing may be dispatched re-entrantly
    // from here.
    virtual void showWaitWindow(const std::string& text) = 0;
    virtual void hideWaitWindow() = 0;
    virtual void setWaitCursor(bool on) = 0;
    // Shows a popup menu at the mouse and returns the chosen command, 0 for none.
    virtual int popupMenu(const std::vector<MenuItem>& items) = 0;
    // Shows a file dialog and returns the choice.
    virtual FileChoice chooseFile(const FileDialog& dialog) = 0;
    // Runs `wait`, which waits for other threads (the units' workers
    // releasing their units), while the windows go on painting; nothing of
    // the program runs meanwhile. Without windows the caller simply waits.
    virtual void waitPainting(const std::function<void()>& wait) { wait(); }
};

}  // namespace quadrel::units
