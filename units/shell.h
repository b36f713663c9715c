// Shell: the one way the core asks the user things and shows things —
// message boxes and questions, the wait window, the wait cursor, popup menus.
// The application implements it with Qt; tests with a scripted fake that
// answers and records. UI thread only.
#pragma once

#include <string>
#include <vector>

namespace quadrel::units {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, CancelTryContinue };
enum class Answer { Ok, Cancel, Yes, No, TryAgain, Continue };

struct MessageBox {
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool taskModal = false;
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
    // The small window that says the program is busy ("Loading..." image or a notice).
    virtual void showWaitWindow(const std::string& text) = 0;
    virtual void hideWaitWindow() = 0;
    virtual void setWaitCursor(bool on) = 0;
    // Shows a popup menu at the mouse and returns the chosen command, 0 for none.
    virtual int popupMenu(const std::vector<MenuItem>& items) = 0;
};

}  // namespace quadrel::units
