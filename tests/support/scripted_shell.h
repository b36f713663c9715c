// A Shell for tests: answers questions and menus from scripts, in order, and
// records everything it was asked to show. A question with no scripted answer
// gets the safe default (Ok, No or Cancel) and is still recorded.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "units/shell.h"

namespace quadrel::test {

class ScriptedShell final : public units::Shell {
public:
    std::deque<units::Answer> answers;
    std::deque<int> menuChoices;
    std::deque<units::FileChoice> fileChoices;  // none left: cancelled

    std::vector<units::MessageBox> shown;
    std::vector<std::vector<units::MenuItem>> menus;
    std::vector<units::FileDialog> fileDialogs;
    std::vector<std::string> waitWindows;  // texts, in order
    int waitWindowsHidden = 0;
    bool waitCursor = false;
    int paintedWaits = 0;  // waits for other threads made through waitPainting
    int unanswered = 0;  // questions that fell back to the default

    // Runs while a question is up, as the event loop of a real box runs.
    std::function<void(const units::MessageBox&)> whileAsking;

    units::Answer ask(const units::MessageBox& box) override {
        shown.push_back(box);
        if (whileAsking) whileAsking(box);
        if (!answers.empty()) {
            const units::Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        ++unanswered;
        switch (box.buttons) {
        case units::Buttons::Ok: return units::Answer::Ok;
        case units::Buttons::YesNo: return units::Answer::No;
        default: return units::Answer::Cancel;
        }
    }
    void showWaitWindow(const std::string& text) override { waitWindows.push_back(text); }
    void hideWaitWindow() override { ++waitWindowsHidden; }
    void setWaitCursor(bool on) override { waitCursor = on; }
    void waitPainting(const std::function<void()>& wait) override {
        ++paintedWaits;
        wait();
    }
    int popupMenu(const std::vector<units::MenuItem>& items) override {
        menus.push_back(items);
        if (menuChoices.empty()) return 0;
        const int c = menuChoices.front();
        menuChoices.pop_front();
        return c;
    }

    units::FileChoice chooseFile(const units::FileDialog& dialog) override {
        fileDialogs.push_back(dialog);
        if (fileChoices.empty()) return {};
        units::FileChoice c = fileChoices.front();
        fileChoices.pop_front();
        return c;
    }

    // The captions shown, in order.
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const auto& b : shown) out.push_back(b.caption);
        return out;
    }
};

}  // namespace quadrel::test
