/*
 * A scripted test host for a loaded plug-in module. run reads argument words as commands, and each
 * command method looks up the module's routines by selector, calls them and prints what happened
 * to out_. Instances sit in slots_, and a removed slot keeps its place with null pointers so slot
 * numbers do not shift. current_ picks the slot most commands act on, and is -1 for none. An
 * editor is opened when an editor command first needs it and stays open until its instance is
 * removed or the session ends. Saved sessions are text files of one line per instance, which open
 * replays as inserts and recall feeds into the open instances.
 */
#include "plugin/host/host_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "plugin/host/stem_formats.h"
#include "graphics/raster/png_writer.h"
#include "plugin/host/wav_render.h"

namespace quadrel::plugin::host {
namespace {

std::string codeText(uint32_t code) {
    // The highest byte becomes the first character.
    return {static_cast<char>(code >> 24), static_cast<char>((code >> 16) & 0xFF),
            static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
}

uint32_t codeOf(const std::string& text) {
    uint32_t code = 0;
    // Each character shifts the earlier ones up a byte, so a four-character text builds the code
    // first character highest, the inverse of codeText.
    for (const char c : text) code = (code << 8) | static_cast<unsigned char>(c);
    return code;
}

std::string firstLine(const char* names) {
    const std::string all(names ? names : "");
    // Null names give an empty string, and names without a line feed are returned whole.
    return all.substr(0, all.find('\n'));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool parseInt(const std::string& text, long long low, long long high, long long& value) {
    try {
        std::size_t used = 0;
        value = std::stoll(text, &used);
        // used must cover the whole text, so "12x" is refused. An empty or non-numeric text makes
        // stoll throw, which is caught as a refusal.
        return used == text.size() && value >= low && value <= high;
    } catch (...) {
        return false;
    }
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (const uint8_t b : bytes) {
        // Two lowercase digits per byte, high nibble first.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

bool unhex(const std::string& text, std::vector<uint8_t>& bytes) {
    // An odd length cannot be whole bytes. bytes is cleared only after that check, so an odd text
    // leaves it as it was.
    if (text.size() % 2) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &value) != 1) return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

struct SavedInstance {
    uint32_t type = 0;
    uint32_t chunkId = 0;
    std::vector<uint8_t> chunk;
};

// One line per instance: type ID, chunk ID, the chunk in hexadecimal.
bool readSaved(const std::string& path, std::vector<SavedInstance>& saved, std::ostream& out) {
    // Stops at the first bad line, and the entries read before it stay in `saved`. n counts blank
    // lines too, so error line numbers match the file. Words after the third on a line are
    // ignored.
    std::ifstream in(path);
    if (!in) {
        out << "cannot read " << path << "\n";
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string type, chunkId, data;
        SavedInstance s;
        if (!(fields >> type >> chunkId >> data) || type.size() != 4 || chunkId.size() != 4 ||
            !unhex(data, s.chunk)) {
            out << path << ":" << n << ": not a saved instance\n";
            return false;
        }
        s.type = codeOf(type);
        s.chunkId = codeOf(chunkId);
        saved.push_back(std::move(s));
    }
    return true;
}

}  // namespace

HostSession::HostSession(const LoadedModule& module, std::ostream& out) : module_(module), out_(out) {}

// Optional modifier words after a mouse command.
bool modifiersOf(const std::string& word, int& modifiers) {
    // An unknown word returns false and leaves `modifiers` as it was, so run does not consume that
    // word.
    if (word == "alt") modifiers = TAVO_MOD_ALT;
    else if (word == "control") modifiers = TAVO_MOD_CONTROL;
    else if (word == "alt+control" || word == "control+alt") modifiers = TAVO_MOD_ALT | TAVO_MOD_CONTROL;
    else return false;
    return true;
}

HostSession::~HostSession() {
    // All editors are closed before any instance is destroyed. Removed slots hold null pointers
    // and are skipped.
    auto closeEditor = module_.routine<void (*)(TavoEditor*)>(TAVO_SEL_EDITOR_CLOSE);
    for (const Slot& s : slots_)
        if (s.editor && closeEditor) closeEditor(s.editor);
    auto destroy = module_.routine<void (*)(TavoInstance*)>(TAVO_SEL_DESTROY_INSTANCE);
    for (const Slot& s : slots_)
        if (s.instance && destroy) destroy(s.instance);
}

bool HostSession::run(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& c = args[i];
        // arg reads through the captured i, so after a branch advances i, arg(1) names the word
        // after the ones consumed.
        auto arg = [&](std::size_t k) { return i + k < args.size() ? args[i + k] : std::string(); };
        const std::size_t needs = c == "insert" || c == "use" || c == "save" || c == "open" || c == "recall" ? 1
                                  : c == "set" || c == "render"                                         ? 2
                                                                                                         : 0;
        // Only the fixed arguments are checked here. For "set gain" as the last two words, i + 2
        // equals the size, so the command is refused before it runs.
        if (i + needs >= args.size()) {
            out_ << c << ": missing argument\n";
            return false;
        }
        bool ok = false;
        if (c == "types") ok = types();
        else if (c == "insert") ok = insert(arg(1));
        else if (c == "remove") ok = remove();
        else if (c == "use") ok = use(arg(1));
        else if (c == "set") ok = set(arg(1), arg(2));
        else if (c == "idle") {
            // idle [PASSES [MILLISECONDS]]: numbers are optional.
            std::string passes = "1", millis = "0";
            long long v = 0;
            // Each number is taken only if it parses, so "idle 3 show" idles 3 passes and leaves
            // "show" as the next command.
            if (parseInt(arg(1), 0, 1'000'000, v)) {
                passes = arg(1);
                ++i;
                if (parseInt(arg(1), 0, 60'000, v)) {
                    millis = arg(1);
                    ++i;
                }
            }
            ok = idle(passes, millis);
        } else if (c == "pause") ok = pause();
        else if (c == "show") ok = show();
        else if (c == "save") ok = save(arg(1));
        else if (c == "open") ok = open(arg(1));
        else if (c == "recall") ok = recall(arg(1));
        else if (c == "render") ok = render(arg(1), arg(2));
        else if (c == "editor") {
            // editor [--png FILE]
            if (arg(1) == "--png" && !arg(2).empty()) {
                ok = editorPng(arg(2));
                i += 2;
            } else {
                ok = editorSlot("editor") != nullptr;
            }
        } else if (c == "click" || c == "drag") {
            const std::size_t points = c == "click" ? 2 : 4;
            long long v[4] = {};
            bool numbers = true;
            // For a drag, all four numbers must parse, each within plus or minus 10000.
            for (std::size_t k = 0; k < points; ++k) numbers = numbers && parseInt(arg(k + 1), -10000, 10000, v[k]);
            if (!numbers) {
                out_ << c << ": needs " << points << " numbers\n";
                return false;
            }
            int modifiers = 0;
            std::size_t used = points;
            if (modifiersOf(arg(points + 1), modifiers)) ++used;
            ok = c == "click" ? click(static_cast<int>(v[0]), static_cast<int>(v[1]), modifiers)
                              : drag(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                     static_cast<int>(v[3]), modifiers);
            // Consumes the numbers and an optional modifier word; needs is 0 for these commands,
            // so i is advanced here.
            i += used;
        } else if (c == "choose") {
            ok = choose(arg(1));
            // The item word is consumed even when missing, because arg(1) then gives an empty
            // text, which choose refuses.
            ++i;
        } else if (c == "type") {
            ok = typeText(arg(1));
            ++i;
        } else {
            out_ << "unknown command: " << c << "\n";
            return false;
        }
        // The first failing command ends the script.
        if (!ok) return false;
        i += needs;
    }
    return true;
}

bool HostSession::types() {
    auto count = module_.routine<int32_t (*)()>(TAVO_SEL_TYPE_COUNT);
    auto info = module_.routine<TavoError (*)(int32_t, TavoTypeInfo*)>(TAVO_SEL_TYPE_INFO);
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
        TavoTypeInfo t{};
        // Types whose info call fails are left out of the list but still counted in the total
        // printed.
        if (info(i, &t) != 0) continue;
        out_ << codeText(t.id) << (t.form == TAVO_FORM_OFFLINE ? " offline  " : " realtime ") << "format "
             << t.inputFormat << "/" << t.outputFormat << "  " << firstLine(t.names) << "\n";
    }
    out_ << n << " types\n";
    return true;
}

bool HostSession::insert(const std::string& typeText, const std::vector<uint8_t>* chunk, uint32_t savedChunkId) {
    auto count = module_.routine<int32_t (*)()>(TAVO_SEL_TYPE_COUNT);
    auto info = module_.routine<TavoError (*)(int32_t, TavoTypeInfo*)>(TAVO_SEL_TYPE_INFO);
    auto create = module_.routine<TavoError (*)(uint32_t, TavoInstance**)>(TAVO_SEL_CREATE_INSTANCE);
    auto restore = module_.routine<TavoError (*)(TavoInstance*, uint32_t, const uint8_t*, int32_t)>(
        TAVO_SEL_RESTORE_SETTINGS);
    uint32_t type = 0;
    std::string typeName;
    const int32_t n = count();
    for (int32_t i = 0; i < n && !type; ++i) {
        TavoTypeInfo t{};
        if (info(i, &t) != 0) continue;
        const std::string names = t.names ? t.names : "";
        // A four-character text is matched only as a type ID, and any other length as a
        // case-sensitive substring of the names list. The first matching type wins.
        if ((typeText.size() == 4 && t.id == codeOf(typeText)) || (typeText.size() != 4 && names.find(typeText) != std::string::npos)) {
            type = t.id;
            typeName = firstLine(t.names);
        }
    }
    if (!type) {
        out_ << "no type " << typeText << "\n";
        return false;
    }
    TavoInstance* instance = nullptr;
    const TavoError error = create(type, &instance);
    if (error != 0 || !instance) {
        out_ << "refused " << codeText(type) << " " << typeName << ": error " << error << "\n";
        // A refused creation prints an error but still returns true, so a script goes on.
        return true;  // the host goes on without it
    }
    uint32_t chunkId = savedChunkId;
    // With no saved chunk, the instance's own settings are read and fed back, so every new
    // instance gets exactly one restore on insert. That restore's result is ignored.
    const std::vector<uint8_t> first = chunk ? *chunk : chunkOf(instance, chunkId);
    (void)restore(instance, chunkId, first.data(), static_cast<int32_t>(first.size()));
    slots_.push_back({instance, type});
    current_ = static_cast<int>(slots_.size()) - 1;
    out_ << "inserted " << slots_.size() << ": " << codeText(type) << " " << typeName << "\n";
    return true;
}

bool HostSession::remove() {
    TavoInstance* instance = current();
    if (!instance) {
        out_ << "remove: no instance\n";
        return false;
    }
    module_.routine<void (*)(TavoInstance*)>(TAVO_SEL_DESTROY_INSTANCE)(instance);
    // The slot stays in place so later slot numbers do not change.
    slots_[static_cast<std::size_t>(current_)].instance = nullptr;
    slots_[static_cast<std::size_t>(current_)].editor = nullptr;  // closed with it
    out_ << "removed " << current_ + 1 << "\n";
    current_ = -1;
    return true;
}

bool HostSession::use(const std::string& number) {
    long long n = 0;
    // Slot numbers start at 1; a removed slot is refused like a missing one.
    if (!parseInt(number, 1, static_cast<long long>(slots_.size()), n) ||
        !slots_[static_cast<std::size_t>(n - 1)].instance) {
        out_ << "use: no instance " << number << "\n";
        return false;
    }
    current_ = static_cast<int>(n - 1);
    return true;
}

TavoInstance* HostSession::current() const {
    return current_ >= 0 ? slots_[static_cast<std::size_t>(current_)].instance : nullptr;
}

std::string HostSession::name(TavoInstance* instance, int32_t index, int32_t width) const {
    auto get = module_.routine<int32_t (*)(TavoInstance*, int32_t, int32_t, char*, int32_t)>(TAVO_SEL_CONTROL_NAME);
    char buffer[256];
    get(instance, index, width, buffer, sizeof buffer);
    return buffer;
}

std::string HostSession::text(TavoInstance* instance, int32_t index, int32_t value) const {
    auto get = module_.routine<int32_t (*)(TavoInstance*, int32_t, int32_t, int32_t, char*, int32_t)>(
        TAVO_SEL_CONTROL_TEXT);
    char buffer[256];
    get(instance, index, value, 32, buffer, sizeof buffer);
    return buffer;
}

// By ID ("gain") or by any of its names, without regard to case.
int HostSession::controlIndex(TavoInstance* instance, const std::string& wanted) const {
    auto count = module_.routine<int32_t (*)(TavoInstance*)>(TAVO_SEL_CONTROL_COUNT);
    auto info = module_.routine<TavoError (*)(TavoInstance*, int32_t, TavoControlInfo*)>(TAVO_SEL_CONTROL_INFO);
    const std::string w = lower(wanted);
    // Control indices run from 1. Each control is matched first by its ID without regard to case,
    // then by the name the module gives for each width from 1 to 64, which calls the module up to
    // 64 times per control.
    for (int32_t i = 1; i <= count(instance); ++i) {
        TavoControlInfo c{};
        if (info(instance, i, &c) == 0 && lower(codeText(c.id)) == w) return i;
        // Each of its names is the longest that fits some width.
        for (int32_t width = 1; width <= 64; ++width)
            if (lower(name(instance, i, width)) == w) return i;
    }
    return 0;
}

bool HostSession::set(const std::string& control, const std::string& value) {
    TavoInstance* instance = current();
    if (!instance) {
        out_ << "set: no instance\n";
        return false;
    }
    const int index = controlIndex(instance, control);
    if (!index) {
        out_ << "set: no control " << control << "\n";
        return false;
    }
    auto toValue = module_.routine<TavoError (*)(TavoInstance*, int32_t, const char*, int32_t*)>(TAVO_SEL_TEXT_TO_VALUE);
    auto setControl = module_.routine<void (*)(TavoInstance*, int32_t, int32_t)>(TAVO_SEL_SET_CONTROL);
    auto get = module_.routine<int32_t (*)(TavoInstance*, int32_t)>(TAVO_SEL_CONTROL_VALUE);
    int32_t v = 0;
    // The module turns the typed text into a control value; text it refuses leaves the control
    // unchanged.
    if (toValue(instance, index, value.c_str(), &v) != 0) {
        out_ << "set: " << name(instance, index) << " takes no value " << value << "\n";
        return false;
    }
    setControl(instance, index, v);
    // The value is read back after setting, so the line shows what the instance holds, not the
    // typed text.
    out_ << name(instance, index) << " = " << text(instance, index, get(instance, index)) << "\n";
    return true;
}

bool HostSession::idle(const std::string& passes, const std::string& millis) {
    auto idleFn = module_.routine<void (*)(TavoInstance*)>(TAVO_SEL_IDLE);
    auto meter = module_.routine<TavoError (*)(TavoInstance*, TavoMeterReading*)>(TAVO_SEL_UPDATE_METER);
    // stoll does not throw here because run passes either parsed numbers or the defaults "1" and
    // "0".
    const long long n = std::stoll(passes), ms = std::stoll(millis);
    for (long long p = 0; p < n; ++p) {
        // The wait comes between passes, not before the first one.
        if (p > 0 && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // Every live instance is idled on each pass, not only the current one; the meter readings
        // are discarded.
        for (const Slot& s : slots_) {
            if (!s.instance) continue;
            idleFn(s.instance);  // the module brings an open editor up to date too
            TavoMeterReading r{};
            (void)meter(s.instance, &r);
        }
    }
    return true;
}

// Everything printed so far goes out, then the host waits, connected, for a
// line on standard input (end of input goes on too): meanwhile a person or a
// test changes something on the unit.
bool HostSession::pause() {
    out_ << "paused\n";
    // Flushed so a watching process sees "paused" before the host blocks on standard input.
    out_.flush();
    std::string line;
    std::getline(std::cin, line);
    return true;
}

bool HostSession::show() {
    TavoInstance* instance = current();
    if (!instance) {
        out_ << "show: no instance\n";
        return false;
    }
    auto count = module_.routine<int32_t (*)(TavoInstance*)>(TAVO_SEL_CONTROL_COUNT);
    auto info = module_.routine<TavoError (*)(TavoInstance*, int32_t, TavoControlInfo*)>(TAVO_SEL_CONTROL_INFO);
    auto get = module_.routine<int32_t (*)(TavoInstance*, int32_t)>(TAVO_SEL_CONTROL_VALUE);
    auto meter = module_.routine<TavoError (*)(TavoInstance*, TavoMeterReading*)>(TAVO_SEL_UPDATE_METER);
    auto indicators = module_.routine<TavoError (*)(TavoInstance*, TavoIndicators*)>(TAVO_SEL_INDICATORS);
    const Slot& slot = slots_[static_cast<std::size_t>(current_)];
    out_ << "instance " << current_ + 1 << ": " << codeText(slot.type) << "\n";
    for (int32_t i = 1; i <= count(instance); ++i) {
        TavoControlInfo c{};
        if (info(instance, i, &c) != 0) continue;
        char line[160];
        // Lines longer than 159 characters are cut by snprintf.
        std::snprintf(line, sizeof line, "%3d %s %-18s = %-12s (%d, %d steps)\n", i, codeText(c.id).c_str(),
                      name(instance, i).c_str(), text(instance, i, get(instance, i)).c_str(), get(instance, i),
                      c.steps);
        out_ << line;
    }
    TavoMeterReading r{};
    if (meter(instance, &r) == 0) out_ << "meter level " << r.level << " clip " << r.clip << "\n";
    TavoIndicators ind{};
    if (indicators(instance, &ind) == 0)
        out_ << "indicators channel " << ind.globalChannel << " clip " << ind.clipState << " session-saver "
             << ind.sessionSaver << " pulled " << ind.statePulled << "\n";
    return true;
}

std::vector<uint8_t> HostSession::chunkOf(TavoInstance* instance, uint32_t& chunkId) const {
    auto save = module_.routine<int32_t (*)(TavoInstance*, uint32_t*, uint8_t*, int32_t)>(TAVO_SEL_SAVE_SETTINGS);
    // A size query with no buffer, then a second call to fill a buffer of that size. A negative
    // size gives an empty chunk. The module sets chunkId.
    const int32_t length = save(instance, &chunkId, nullptr, 0);
    std::vector<uint8_t> chunk(static_cast<std::size_t>(std::max(length, 0)));
    save(instance, &chunkId, chunk.data(), static_cast<int32_t>(chunk.size()));
    return chunk;
}

bool HostSession::save(const std::string& path) {
    // Only live slots are written, in slot order. A file that could not be opened or written shows
    // up as a failed stream after close.
    std::ofstream file(path, std::ios::trunc);
    int saved = 0;
    for (const Slot& s : slots_) {
        if (!s.instance) continue;
        uint32_t chunkId = 0;
        const std::vector<uint8_t> chunk = chunkOf(s.instance, chunkId);
        file << codeText(s.type) << " " << codeText(chunkId) << " " << hex(chunk) << "\n";
        ++saved;
    }
    file.close();
    if (!file) {
        out_ << "cannot write " << path << "\n";
        return false;
    }
    out_ << "saved " << saved << " instances to " << path << "\n";
    return true;
}

// Reopens a saved session: each instance inserted again with its saved
// chunk as the first restore (which the plug-in drops: the channel's present
// state counts, not the saved one).
bool HostSession::open(const std::string& path) {
    std::vector<SavedInstance> saved;
    if (!readSaved(path, saved, out_)) return false;
    for (const SavedInstance& s : saved) {
        // insert fails only for an unknown type, so a refused creation skips that line and goes
        // on.
        if (!insert(codeText(s.type), &s.chunk, s.chunkId)) return false;
    }
    return true;
}

// Recalls saved settings into the instances open now, in order (a later
// restore, which the plug-in applies).
bool HostSession::recall(const std::string& path) {
    std::vector<SavedInstance> saved;
    if (!readSaved(path, saved, out_)) return false;
    auto restore = module_.routine<TavoError (*)(TavoInstance*, uint32_t, const uint8_t*, int32_t)>(
        TAVO_SEL_RESTORE_SETTINGS);
    std::size_t next = 0;
    // Live slots and saved lines are paired in order; extra lines or extra slots are left alone. A
    // restore error is printed but does not fail the command.
    for (std::size_t i = 0; i < slots_.size() && next < saved.size(); ++i) {
        if (!slots_[i].instance) continue;
        const SavedInstance& s = saved[next++];
        const TavoError e =
            restore(slots_[i].instance, s.chunkId, s.chunk.data(), static_cast<int32_t>(s.chunk.size()));
        out_ << "recalled " << i + 1 << (e == 0 ? "" : ": error " + std::to_string(e)) << "\n";
    }
    return true;
}

bool HostSession::render(const std::string& inPath, const std::string& outPath) {
    auto count = module_.routine<int32_t (*)()>(TAVO_SEL_TYPE_COUNT);
    auto info = module_.routine<TavoError (*)(int32_t, TavoTypeInfo*)>(TAVO_SEL_TYPE_INFO);
    const int32_t n = count();
    // Fills t with the first type the predicate accepts; t is left with the last type read when
    // none matches.
    const auto typeOf = [&](auto wanted, TavoTypeInfo& t) {
        for (int32_t i = 0; i < n; ++i)
            if (info(i, &t) == 0 && wanted(t)) return true;
        return false;
    };
    if (!current()) {
        // With no current instance, the first live slot becomes current. Failing that, an instance
        // of the first offline type is inserted, since insert makes it current.
        const auto first = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.instance; });
        if (first != slots_.end()) {
            current_ = static_cast<int>(first - slots_.begin());
        } else {
            TavoTypeInfo t{};
            if (!typeOf([](const TavoTypeInfo& x) { return x.form == TAVO_FORM_OFFLINE; }, t)) {
                out_ << "render: no offline type\n";
                return false;
            }
            if (!insert(codeText(t.id)) || !current()) return false;
        }
    }
    const Slot& slot = slots_[static_cast<std::size_t>(current_)];
    TavoTypeInfo t{};
    // The type is looked up again, because the slot keeps only its ID and the channel counts come
    // from the type's stem formats.
    if (!typeOf([&](const TavoTypeInfo& x) { return x.id == slot.type; }, t) || t.form != TAVO_FORM_OFFLINE) {
        out_ << "render: instance " << current_ + 1 << " (" << codeText(slot.type) << ") is not an offline instance\n";
        return false;
    }
    const RenderRoute route{slot.instance, stemFormatChannels(t.inputFormat), stemFormatChannels(t.outputFormat)};
    // A channel count of 0 marks a stem format that stem_formats.h does not know.
    if (route.inputs == 0 || route.outputs == 0) {
        out_ << "render: " << codeText(slot.type) << " has an unknown stem format\n";
        return false;
    }
    return renderWav(module_, route, inPath, outPath, out_);
}

}  // namespace quadrel::plugin::host

namespace quadrel::plugin::host {

HostSession::Slot* HostSession::editorSlot(const std::string& command) {
    if (!current()) {
        out_ << command << ": no instance\n";
        return nullptr;
    }
    Slot& slot = slots_[static_cast<std::size_t>(current_)];
    // The editor opens on first use and is then kept in the slot. Its size is printed only when it
    // opens.
    if (!slot.editor) {
        auto open = module_.routine<TavoError (*)(TavoInstance*, TavoEditor**, int32_t*, int32_t*)>(
            TAVO_SEL_EDITOR_OPEN);
        if (!open || open(slot.instance, &slot.editor, &slot.width, &slot.height) != 0 || !slot.editor) {
            out_ << command << ": the instance has no editor\n";
            return nullptr;
        }
        out_ << "editor " << slot.width << " x " << slot.height << "\n";
    }
    return &slot;
}

bool HostSession::editorPng(const std::string& path) {
    Slot* slot = editorSlot("editor");
    if (!slot) return false;
    auto render = module_.routine<int32_t (*)(TavoEditor*, uint32_t*, int32_t, int32_t)>(TAVO_SEL_EDITOR_RENDER);
    surface::Surface picture(slot->width, slot->height);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(slot->width) * static_cast<std::size_t>(slot->height));
    // The module paints width x height 32-bit pixels, row after row; a negative result means it
    // could not draw.
    if (render(slot->editor, pixels.data(), slot->width, slot->height) < 0) {
        out_ << "editor: cannot draw\n";
        return false;
    }
    for (int y = 0; y < slot->height; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * slot->width, slot->width, picture.row(y));
    if (!surface::writePng(picture, path)) {
        out_ << "cannot write " << path << "\n";
        return false;
    }
    out_ << "editor drawn to " << path << "\n";
    return true;
}

void HostSession::reportOpened(const Slot& slot) {
    auto popup = module_.routine<int32_t (*)(TavoEditor*, char*, int32_t)>(TAVO_SEL_EDITOR_POPUP);
    // A negative length means no popup is open, and nothing is printed. Otherwise the second call
    // gets one more byte for the terminating zero, which resize then drops.
    const int32_t length = popup(slot.editor, nullptr, 0);
    if (length < 0) return;
    std::string items(static_cast<std::size_t>(length) + 1, '\0');
    popup(slot.editor, items.data(), length + 1);
    items.resize(static_cast<std::size_t>(length));
    // Items come separated by line feeds and are printed joined with "|".
    std::replace(items.begin(), items.end(), '\n', '|');
    out_ << "popup: " << items << "\n";
}

bool HostSession::click(int x, int y, int modifiers) {
    Slot* slot = editorSlot("click");
    if (!slot) return false;
    auto mouse = module_.routine<void (*)(TavoEditor*, int32_t, int32_t, int32_t, int32_t)>(TAVO_SEL_EDITOR_MOUSE);
    // A press and a release at the same point, then the popup it may have opened is reported.
    mouse(slot->editor, TAVO_MOUSE_DOWN, x, y, modifiers);
    mouse(slot->editor, TAVO_MOUSE_UP, x, y, modifiers);
    reportOpened(*slot);
    return true;
}

bool HostSession::drag(int x, int y, int toX, int toY, int modifiers) {
    Slot* slot = editorSlot("drag");
    if (!slot) return false;
    auto mouse = module_.routine<void (*)(TavoEditor*, int32_t, int32_t, int32_t, int32_t)>(TAVO_SEL_EDITOR_MOUSE);
    mouse(slot->editor, TAVO_MOUSE_DOWN, x, y, modifiers);
    // One pixel at a time along the longer axis, as a hand moves.
    const int steps = std::max(std::abs(toX - x), std::abs(toY - y));
    // From (10, 10) to (13, 11): steps 3 gives moves to (11, 10), (12, 10) and (13, 11). A drag of
    // zero length sends no moves at all.
    for (int k = 1; k <= steps; ++k)
        mouse(slot->editor, TAVO_MOUSE_MOVE, x + (toX - x) * k / steps, y + (toY - y) * k / steps, modifiers);
    mouse(slot->editor, TAVO_MOUSE_UP, toX, toY, modifiers);
    return true;
}

bool HostSession::choose(const std::string& item) {
    Slot* slot = editorSlot("choose");
    if (!slot) return false;
    long long n = 0;
    // Item numbers from 0 to 1000 are accepted here; the editor judges which one is valid.
    if (!parseInt(item, 0, 1000, n)) {
        out_ << "choose: not an item number: " << item << "\n";
        return false;
    }
    module_.routine<void (*)(TavoEditor*, int32_t)>(TAVO_SEL_EDITOR_CHOOSE)(slot->editor, static_cast<int32_t>(n));
    return true;
}

bool HostSession::typeText(const std::string& text) {
    Slot* slot = editorSlot("type");
    if (!slot) return false;
    // A nonzero answer from the module means no text field took the text.
    if (module_.routine<TavoError (*)(TavoEditor*, const char*)>(TAVO_SEL_EDITOR_TEXT)(slot->editor, text.c_str()) != 0) {
        out_ << "type: no text field is open\n";
        return false;
    }
    return true;
}

}  // namespace quadrel::plugin::host
