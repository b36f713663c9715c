// libTavo.so's entry points: the four exports a host finds with dlsym, and
// the routine table behind GetRoutineDescriptor. One Module per loaded
// module keeps the counted opens, the resource file and the process group,
// and registers the instances the host creates, so that a bad handle is
// refused and the last close destroys them before the group.
#define TAVO_MODULE_EXPORTS
#include "plugin/module/module_abi.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/framework/editor_view.h"
#include "plugin/framework/instance.h"
#include "plugin/framework/module.h"
#include "plugin/framework/module_path.h"
#include "plugin/tavo/tavo_process.h"

namespace quadrel::plugin {
namespace {

namespace fw = framework;

// Message boxes go to the host's handler, else to the standard error.
class MessageHost final : public fw::HostServices {
public:
    // The views are copied into strings so that the handler and fprintf both get zero-terminated
    // text; an empty caption prints the text alone, without ": ".
    void showMessage(std::string_view caption, std::string_view text) override {
        const std::string c(caption), t(text);
        if (handler_)
            handler_(context_, c.c_str(), t.c_str());
        else
            std::fprintf(stderr, "%s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
    }
    // Setting a null handler sends later messages back to the standard error.
    void setHandler(TavoMessageFn handler, void* context) {
        handler_ = handler;
        context_ = context;
    }

private:
    TavoMessageFn handler_ = nullptr;
    void* context_ = nullptr;
};

// host is declared before module because module is built with a reference to it, and members are
// built in declaration order; they are destroyed in reverse, editors first.
struct ModuleState {
    MessageHost host;
    fw::Module module{host};
    // Open editors by instance; only the user-interface thread touches them.
    std::map<fw::Instance*, std::unique_ptr<fw::EditorView>> editors;
};

// The function-local static is built on the first call from any export, so the module exists
// before it is used, and it lives as long as the loaded library.
ModuleState& state() {
    static ModuleState s;
    return s;
}

fw::Group* group() { return state().module.group(); }

// A handle is an instance pointer, but it is only honoured once the registry finds it; any other
// handle gives null, and every routine checks for that.
fw::Instance* find(TavoInstance* handle) { return state().module.instances().find(handle); }

// Control indices run from 1, as the ABI states; callers treat a null result as an unknown handle
// or index.
fw::Control* control(TavoInstance* handle, int32_t index) {
    fw::Instance* instance = find(handle);
    return instance ? instance->controls().at(index) : nullptr;
}

// Copies a text into a caller's buffer, zero-terminated and cut to fit.
int32_t giveText(std::string_view text, char* buffer, int32_t size) {
    // A null buffer or a size of 0 only measures the text. With size 5 and the text "Gain dB",
    // "Gain" and a zero are copied and 7 is returned, so a result of size or more means the text
    // was cut.
    if (buffer && size > 0) {
        const auto n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

// Copies bytes into a caller's buffer as far as they fit.
int32_t giveBytes(std::span<const char> bytes, char* buffer, int32_t size) {
    // No terminator is added; with size 4 and 10 bytes, 4 bytes are copied and 10 is returned.
    if (buffer && size > 0)
        std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(size)));
    return static_cast<int32_t>(bytes.size());
}

// ---- The routines ----

int32_t resourcePath(char* buffer, int32_t size, int32_t* opened) {
    // *opened reports the resource file separately, because the path is given whether or not it
    // could be opened.
    if (opened) *opened = state().module.resourcesOpen() ? 1 : 0;
    return giveText(state().module.resourcePath(), buffer, size);
}

void setMessageHandler(TavoMessageFn handler, void* context) { state().host.setHandler(handler, context); }

int32_t typeCount() {
    // Types are registered before counting; without a group the count is 0.
    state().module.registerTypes();
    return group() ? static_cast<int32_t>(group()->types().types().size()) : 0;
}

TavoError typeInfo(int32_t index, TavoTypeInfo* info) {
    // Counting first makes sure the types are registered before one is indexed. The names pointer
    // points into the group's stored type rather than into a copy.
    const int32_t count = typeCount();
    if (!info || index < 0 || index >= count) return fw::kUnknownPluginType;
    const fw::PluginType& t = group()->types().types()[static_cast<std::size_t>(index)];
    *info = {t.id, t.productId, t.inputFormat, t.outputFormat,
             t.form == fw::ProcessForm::Offline ? TAVO_FORM_OFFLINE : TAVO_FORM_REALTIME, t.names.c_str()};
    return fw::kOk;
}

int32_t pageTableLength(uint32_t typeId) {
    return group() ? static_cast<int32_t>(group()->hostPageTableLength(typeId)) : 0;
}

int32_t pageTable(uint32_t typeId, char* buffer, int32_t size) {
    if (!group()) return 0;
    // The document is built again on every call, so a host that asks once with size 0 and then
    // again builds it twice.
    const std::string doc = group()->hostPageTable(typeId);
    return giveBytes(doc, buffer, size);
}

TavoError createInstance(uint32_t typeId, TavoInstance** out) {
    // *out is cleared first, so no failure leaves an old handle in it; a null out is reported as
    // kGroupCreationFailed, the same as having no group.
    if (out) *out = nullptr;
    if (!group() || !out) return fw::kGroupCreationFailed;
    // Types are registered here as well, so an ID can be created before the host has asked for the
    // count.
    state().module.registerTypes();
    fw::CreatedInstance created = group()->hostCreateInstance(typeId);
    if (created.error != fw::kOk) return created.error;
    // The registry takes ownership of the instance, and the handle is the registered pointer,
    // which find maps back.
    fw::Instance* added = state().module.instances().add(std::move(created.instance));
    *out = reinterpret_cast<TavoInstance*>(added);
    return fw::kOk;
}

void destroyInstance(TavoInstance* handle) {
    // remove hands back ownership. The instance's editor is erased while gone still holds the
    // instance, because the editor was opened on that instance.
    const std::unique_ptr<fw::Instance> gone = state().module.instances().remove(handle);
    if (gone) state().editors.erase(gone.get());  // the editor before its instance
}

int32_t controlCount(TavoInstance* handle) {
    fw::Instance* instance = find(handle);
    return instance ? instance->controls().count() : 0;
}

TavoError controlInfo(TavoInstance* handle, int32_t index, TavoControlInfo* info) {
    const fw::Control* c = control(handle, index);
    if (!c || !info) return -1;
    // Any kind that is neither OnOff nor Discrete is reported as continuous.
    const int32_t kind = c->kind() == fw::ControlKind::OnOff      ? TAVO_CONTROL_ON_OFF
                         : c->kind() == fw::ControlKind::Discrete ? TAVO_CONTROL_DISCRETE
                                                                  : TAVO_CONTROL_CONTINUOUS;
    *info = {c->id(), kind, c->defaultValue(), c->numberOfSteps(), c->style(), c->automatable() ? 1 : 0};
    return fw::kOk;
}

int32_t controlValue(TavoInstance* handle, int32_t index) {
    const fw::Control* c = control(handle, index);
    // An unknown handle or index reads as 0, which cannot be told apart from a real value of 0.
    return c ? c->value() : 0;
}

void setControl(TavoInstance* handle, int32_t index, int32_t value) {
    if (fw::Instance* instance = find(handle)) instance->hostSetControl(index, value);
}

int32_t controlText(TavoInstance* handle, int32_t index, int32_t value, int32_t width, char* buffer,
                    int32_t size) {
    const fw::Control* c = control(handle, index);
    // An unknown control gives an empty text, with length 0.
    return giveText(c ? c->displayText(value, width) : std::string(), buffer, size);
}

TavoError textToValue(TavoInstance* handle, int32_t index, const char* text, int32_t* value) {
    const fw::Control* c = control(handle, index);
    if (!c || !text || !value) return -1;
    // An empty optional means the text stands for no value, and that is reported as -1.
    const auto v = c->valueFromText(text);
    if (!v) return -1;
    *value = *v;
    return fw::kOk;
}

int32_t controlName(TavoInstance* handle, int32_t index, int32_t width, char* buffer, int32_t size) {
    const fw::Control* c = control(handle, index);
    return giveText(c ? c->name(width) : std::string(), buffer, size);
}

int32_t saveSettings(TavoInstance* handle, uint32_t* chunkId, uint8_t* buffer, int32_t size) {
    fw::Instance* instance = find(handle);
    // chunkId is set even for an unknown handle, which then returns length 0.
    if (chunkId) *chunkId = fw::kControlsChunkId;
    if (!instance) return 0;
    const std::vector<std::uint8_t> chunk = instance->hostSaveSettings();
    return giveBytes({reinterpret_cast<const char*>(chunk.data()), chunk.size()},
                     reinterpret_cast<char*>(buffer), size);
}

TavoError restoreSettings(TavoInstance* handle, uint32_t chunkId, const uint8_t* data, int32_t length) {
    fw::Instance* instance = find(handle);
    // Null data is accepted only with length 0, which gives an empty span.
    if (!instance || (!data && length > 0) || length < 0) return fw::kBadSettingsChunk;
    return instance->hostRestoreSettings(chunkId, {data, static_cast<std::size_t>(length)});
}

void idle(TavoInstance* handle) {
    fw::Instance* instance = find(handle);
    if (!instance) return;
    // The instance's idle work runs before its editor's, so the editor sees the state this pass
    // left behind.
    instance->hostIdle();
    const auto editor = state().editors.find(instance);
    if (editor != state().editors.end()) editor->second->idle();
}

TavoError updateMeter(TavoInstance* handle, TavoMeterReading* reading) {
    fw::Instance* instance = find(handle);
    if (!instance || !reading) return -1;
    instance->hostUpdateMeters();
    // Meter 1 is read after the refresh; an instance without meter 1 reads as silent and
    // unclipped.
    const fw::Meter* meter = instance->controls().meter(1);
    *reading = meter ? TavoMeterReading{meter->reading().level, meter->reading().clip ? 1 : 0}
                     : TavoMeterReading{0, 0};
    return fw::kOk;
}

TavoError indicators(TavoInstance* handle, TavoIndicators* out) {
    // find gives null for an unknown handle, and dynamic_cast of null is null, so both an unknown
    // handle and a non-Tavo instance give -1.
    const auto* tavo = dynamic_cast<const CTavoProcess*>(find(handle));
    if (!tavo || !out) return -1;
    *out = {tavo->meterLevel(), tavo->clipState(), tavo->sessionSaverState(), tavo->statePulled() ? 1 : 0,
            tavo->globalChannel()};
    return fw::kOk;
}

// Checks the host's channels and hands them to the instance as one block;
// the counts it leaves go back to the host.
bool toChannels(const TavoAudioChannel* from, int32_t n, std::vector<fw::AudioChannel>& to) {
    // A channel is refused for a negative capacity or count, a count above its capacity, or null
    // samples with a nonzero capacity; a channel with no room may have null samples.
    if (n < 0 || (n > 0 && !from)) return false;
    for (int32_t i = 0; i < n; ++i) {
        const TavoAudioChannel& c = from[i];
        if (c.capacity < 0 || c.count < 0 || c.count > c.capacity || (c.capacity > 0 && !c.samples)) return false;
        to.push_back({c.samples, static_cast<std::size_t>(c.capacity), static_cast<std::size_t>(c.count)});
    }
    return true;
}

TavoError render(TavoInstance* handle, TavoAudioChannel* inputs, int32_t inputCount, TavoAudioChannel* outputs,
                 int32_t outputCount) {
    fw::Instance* instance = find(handle);
    std::vector<fw::AudioChannel> in, out;
    if (!instance || !toChannels(inputs, inputCount, in) || !toChannels(outputs, outputCount, out)) return -1;
    // The vectors match the host's arrays one for one, so entry i's count goes back to channel i.
    fw::AudioBlock block{in, out};
    instance->hostRender(block);
    for (std::size_t i = 0; i < in.size(); ++i) inputs[i].count = static_cast<int32_t>(in[i].count);
    for (std::size_t i = 0; i < out.size(); ++i) outputs[i].count = static_cast<int32_t>(out[i].count);
    return fw::kOk;
}

// Editor handles are EditorView pointers, found by a linear search, so a closed editor's handle is
// no longer found.
fw::EditorView* editorOf(TavoEditor* handle) {
    for (const auto& [instance, editor] : state().editors)
        if (reinterpret_cast<TavoEditor*>(editor.get()) == handle) return editor.get();
    return nullptr;
}

TavoError editorOpen(TavoInstance* handle, TavoEditor** out, int32_t* width, int32_t* height) {
    fw::Instance* instance = find(handle);
    if (out) *out = nullptr;
    if (!instance || !out) return -1;
    // operator[] inserts an empty slot for a new instance, and an editor that is already open is
    // reused; a failed open erases the empty slot, so the map holds only open editors.
    auto& slot = state().editors[instance];
    if (!slot) slot = fw::EditorView::open(*instance);
    if (!slot) {
        state().editors.erase(instance);
        return -1;
    }
    *out = reinterpret_cast<TavoEditor*>(slot.get());
    if (width) *width = slot->width();
    if (height) *height = slot->height();
    return fw::kOk;
}

void editorClose(TavoEditor* handle) {
    auto& editors = state().editors;
    // A handle that matches no editor is ignored.
    for (auto it = editors.begin(); it != editors.end(); ++it)
        if (reinterpret_cast<TavoEditor*>(it->second.get()) == handle) {
            editors.erase(it);
            return;
        }
}

int32_t editorRender(TavoEditor* handle, uint32_t* pixels, int32_t width, int32_t height) {
    fw::EditorView* editor = editorOf(handle);
    if (!editor || !pixels || width != editor->width() || height != editor->height()) return -1;
    // needsRender is asked before render, so the result tells whether anything was drawn since the
    // last call; the full width x height picture is copied either way.
    const bool drew = editor->needsRender();
    const surface::Surface& picture = editor->render();
    std::copy(picture.pixels().begin(), picture.pixels().end(), pixels);
    return drew ? 1 : 0;
}

void editorMouse(TavoEditor* handle, int32_t event, int32_t x, int32_t y, int32_t modifiers) {
    fw::EditorView* editor = editorOf(handle);
    if (!editor) return;
    // The ABI's bits map onto the framework's flags: TAVO_MOD_ALT is 1 and TAVO_MOD_CONTROL is 2.
    const fw::Modifiers m{(modifiers & TAVO_MOD_ALT) != 0, (modifiers & TAVO_MOD_CONTROL) != 0};
    switch (event) {
    case TAVO_MOUSE_DOWN: editor->mouseDown(x, y, m); break;
    case TAVO_MOUSE_MOVE: editor->mouseMove(x, y, m); break;
    case TAVO_MOUSE_UP: editor->mouseUp(x, y, m); break;
    // Unknown event codes are ignored.
    default: break;
    }
}

int32_t editorKey(TavoEditor* handle, uint32_t key) {
    fw::EditorView* editor = editorOf(handle);
    return editor && editor->keyPress(key) ? 1 : 0;
}

int32_t editorPopup(TavoEditor* handle, char* buffer, int32_t size) {
    fw::EditorView* editor = editorOf(handle);
    const fw::PopupMenuRequest* popup = editor ? editor->openPopup() : nullptr;
    if (!popup) return -1;
    std::string items;
    // The items are joined with line feeds and no trailing one, so "A" and "B" give "A\nB".
    for (const std::string& item : popup->items) items += (items.empty() ? "" : "\n") + item;
    return giveText(items, buffer, size);
}

void editorChoose(TavoEditor* handle, int32_t item) {
    fw::EditorView* editor = editorOf(handle);
    if (!editor) return;
    // Items count from 1: with three items, 1 to 3 choose, while 0 or 4 close the popup without a
    // choice.
    if (editor->openPopup() && item >= 1 && item <= static_cast<int32_t>(editor->openPopup()->items.size()))
        editor->choosePopupItem(item);
    else
        editor->cancelPopup();
}

TavoError editorText(TavoEditor* handle, const char* text) {
    fw::EditorView* editor = editorOf(handle);
    if (!editor || !text || !editor->textEntryOpen()) return -1;
    editor->enterText(text);
    return fw::kOk;
}

struct RoutineEntry {
    int32_t selector;
    TavoRoutine routine;
};

template <class F>
TavoRoutine routine(F* f) {
    // The host has to cast a routine back to the exact signature listed for its selector before
    // calling it.
    return reinterpret_cast<TavoRoutine>(f);
}

// The order of this table does not matter, because lookup goes by selector.
const RoutineEntry kRoutines[] = {
    {TAVO_SEL_RESOURCE_PATH, routine(&resourcePath)},
    {TAVO_SEL_SET_MESSAGE_HANDLER, routine(&setMessageHandler)},
    {TAVO_SEL_TYPE_COUNT, routine(&typeCount)},
    {TAVO_SEL_TYPE_INFO, routine(&typeInfo)},
    {TAVO_SEL_PAGE_TABLE_LENGTH, routine(&pageTableLength)},
    {TAVO_SEL_PAGE_TABLE, routine(&pageTable)},
    {TAVO_SEL_CREATE_INSTANCE, routine(&createInstance)},
    {TAVO_SEL_DESTROY_INSTANCE, routine(&destroyInstance)},
    {TAVO_SEL_CONTROL_COUNT, routine(&controlCount)},
    {TAVO_SEL_CONTROL_INFO, routine(&controlInfo)},
    {TAVO_SEL_CONTROL_VALUE, routine(&controlValue)},
    {TAVO_SEL_SET_CONTROL, routine(&setControl)},
    {TAVO_SEL_CONTROL_TEXT, routine(&controlText)},
    {TAVO_SEL_TEXT_TO_VALUE, routine(&textToValue)},
    {TAVO_SEL_CONTROL_NAME, routine(&controlName)},
    {TAVO_SEL_SAVE_SETTINGS, routine(&saveSettings)},
    {TAVO_SEL_RESTORE_SETTINGS, routine(&restoreSettings)},
    {TAVO_SEL_IDLE, routine(&idle)},
    {TAVO_SEL_UPDATE_METER, routine(&updateMeter)},
    {TAVO_SEL_INDICATORS, routine(&indicators)},
    {TAVO_SEL_RENDER, routine(&render)},
    {TAVO_SEL_EDITOR_OPEN, routine(&editorOpen)},
    {TAVO_SEL_EDITOR_CLOSE, routine(&editorClose)},
    {TAVO_SEL_EDITOR_RENDER, routine(&editorRender)},
    {TAVO_SEL_EDITOR_MOUSE, routine(&editorMouse)},
    {TAVO_SEL_EDITOR_KEY, routine(&editorKey)},
    {TAVO_SEL_EDITOR_POPUP, routine(&editorPopup)},
    {TAVO_SEL_EDITOR_CHOOSE, routine(&editorChoose)},
    {TAVO_SEL_EDITOR_TEXT, routine(&editorText)},
};

}  // namespace
}  // namespace quadrel::plugin

using quadrel::plugin::state;
namespace fw = quadrel::plugin::framework;

extern "C" {

// Creates the group (the first PlugInOpen calls it too) and says whether
// there is one.
__attribute__((visibility("default"))) TavoError NewPlugIn(void) { return state().module.newPlugIn(); }

__attribute__((visibility("default"))) TavoError GetRoutineDescriptor(int32_t selector, TavoRoutine* routine) {
    // A linear scan returns the first entry with a matching selector.
    for (const auto& entry : quadrel::plugin::kRoutines) {
        if (entry.selector == selector) {
            if (routine) *routine = entry.routine;
            return fw::kOk;
        }
    }
    if (routine) *routine = nullptr;
    return fw::kUnknownSelector;
}

__attribute__((visibility("default"))) TavoError PlugInOpen(int32_t code) {
    // This module's own file, as the dynamic loader knows it.
    return state().module.open(code, fw::loadedFileOf(reinterpret_cast<const void*>(&PlugInOpen)));
}

__attribute__((visibility("default"))) void PlugInClose(void) {
    auto& s = state();
    // The last close: the editors before their instances, which the module
    // destroys before the group.
    if (s.module.openCount() == 1) s.editors.clear();
    s.module.close();
}

}  // extern "C"
