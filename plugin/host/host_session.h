// What tavo-host does with a loaded module: the host's side of the routines
// (types, instances, controls, idle, meter and indicators, settings chunks)
// and the commands it takes from the command line, printed as it goes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/host/module_loader.h"

namespace quadrel::plugin::host {

class HostSession {
public:
    // The module must be loaded and open; out takes everything printed.
    HostSession(const LoadedModule& module, std::ostream& out);
    ~HostSession();  // destroys the instances it made
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Runs the commands in order; false (after a line saying why) at the
    // first one that cannot be carried out.
    bool run(const std::vector<std::string>& commands);

private:
    struct Slot {
        TavoInstance* instance = nullptr;
        uint32_t type = 0;
        TavoEditor* editor = nullptr;
        int32_t width = 0, height = 0;
    };

    bool types();
    // A type ID of four characters, else the first type one of whose names
    // contains the text. The first settings restore follows (the instance's
    // own chunk, or `chunk` when given) as a host delivers one on insert.
    bool insert(const std::string& typeText, const std::vector<uint8_t>* chunk = nullptr, uint32_t savedChunkId = 0);
    bool remove();
    bool use(const std::string& number);
    bool set(const std::string& control, const std::string& value);
    bool idle(const std::string& passes, const std::string& millis);
    bool pause();
    bool show();
    bool save(const std::string& path);
    bool open(const std::string& path);
    bool recall(const std::string& path);
    // Renders a sound file offline through the current instance, else the
    // first one still inserted, else a new instance of the first offline type.
    bool render(const std::string& inPath, const std::string& outPath);
    // The current instance's editor (opened on first use): drawn to a PNG
    // file, clicked and dragged with modifiers ("alt", "control",
    // "alt+control"), its popup answered, its text field filled.
    bool editorPng(const std::string& path);
    bool click(int x, int y, int modifiers);
    bool drag(int x, int y, int toX, int toY, int modifiers);
    bool choose(const std::string& item);
    bool typeText(const std::string& text);
    Slot* editorSlot(const std::string& command);
    // Says what the editor opened after a click (a popup's items, a field).
    void reportOpened(const Slot& slot);

    TavoInstance* current() const;
    int controlIndex(TavoInstance* instance, const std::string& name) const;
    std::string text(TavoInstance* instance, int32_t index, int32_t value) const;
    // The longest name of at most width characters.
    std::string name(TavoInstance* instance, int32_t index, int32_t width = 255) const;
    std::vector<uint8_t> chunkOf(TavoInstance* instance, uint32_t& chunkId) const;

    const LoadedModule& module_;
    std::ostream& out_;
    std::vector<Slot> slots_;
    int current_ = -1;
};

}  // namespace quadrel::plugin::host
