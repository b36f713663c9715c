// tavo_ui.so: the X11 UI of the Tavo plugins (Xlib only). It shows the
// editor canvas of the instance it belongs to (reached through the host's
// instance-access feature) in a child window of the host's, repaints when
// the canvas changes, feeds it the mouse, and hands the user's changes to
// the host as control port writes. When an output port shows that the
// instance's value of a control moved (the unit or the editor changed it),
// the UI writes
// that value to the control's input port, so the host's own control follows
// while the UI is open; the adapter knows these copies when they come back
// and does not take them for edits.
//
// Threads: the host calls everything here on its user-interface thread.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "plugin/lv2/editor_canvas.h"
#include "plugin/lv2/lv2_instance.h"
#include "plugin/lv2/tavo_lv2.h"

namespace quadrel::plugin::lv2 {
namespace {

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

// Xlib hands protocol errors to one process-wide handler, and its default
// one ends the process. Hosts often destroy their window (and with it ours)
// before they clean the UI up, so our requests can meet a window that is
// gone. They run inside an ErrorTrap: errors of our own connection are
// noted and dropped; those of the host's connections go to the handler that
// was there. The trap waits for the server's answers (XSync) before it
// puts that handler back.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display)
        : display_(display), outerDisplay_(trapped_), outerFailed_(failed_),
          outerHandler_(XSetErrorHandler(&ErrorTrap::handler)) {
        if (!outerDisplay_) previous_ = outerHandler_;
        trapped_ = display_;
        failed_ = false;
    }
    ~ErrorTrap() {
        if (!synced_) XSync(display_, False);
        XSetErrorHandler(outerHandler_);
        trapped_ = outerDisplay_;
        failed_ = outerFailed_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request so far failed (waits for the answers).
    // Call it last: it stands for the closing XSync.
    bool failed() {
        XSync(display_, False);
        synced_ = true;
        return failed_;
    }

private:
    static int handler(Display* display, XErrorEvent* error) {
        if (display == trapped_) {
            failed_ = true;
            return 0;
        }
        return previous_ ? previous_(display, error) : 0;
    }

    // The host's user-interface thread is the only one here.
    static inline Display* trapped_ = nullptr;
    static inline bool failed_ = false;
    static inline XErrorHandler previous_ = nullptr;

    Display* display_;
    Display* outerDisplay_;
    bool outerFailed_;
    XErrorHandler outerHandler_;
    bool synced_ = false;
};

class Window final : public ControlSink {
public:
    Window(AdaptedInstance& instance, LV2UI_Write_Function write, LV2UI_Controller controller,
           const LV2UI_Touch* touch)
        : instance_(instance), write_(write), controller_(controller), touch_(touch),
          canvas_(makeEditorCanvas(instance, *this)), lastShown_(instance.layout().count(), -1e9f) {}

    ~Window() override {
        if (image_) {
            image_->data = nullptr;  // the pixels are ours
            XDestroyImage(image_);
        }
        if (display_) {
            {
                // The host may have destroyed our window with its own.
                ErrorTrap trap(display_);
                if (gc_) XFreeGC(display_, gc_);
                if (window_ && !gone_) XDestroyWindow(display_, window_);
            }
            XCloseDisplay(display_);
        }
    }

    bool open(::Window parent) {
        if (!canvas_) return false;
        display_ = XOpenDisplay(nullptr);
        if (!display_) return false;
        const int screen = DefaultScreen(display_);
        if (!parent) parent = RootWindow(display_, screen);
        ErrorTrap trap(display_);  // a parent that is gone already
        window_ = XCreateSimpleWindow(display_, parent, 0, 0, static_cast<unsigned>(canvas_->width()),
                                      static_cast<unsigned>(canvas_->height()), 0, BlackPixel(display_, screen),
                                      BlackPixel(display_, screen));
        XSelectInput(display_, window_,
                     ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask |
                         StructureNotifyMask);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        pixels_.resize(static_cast<std::size_t>(canvas_->width()) * static_cast<std::size_t>(canvas_->height()));
        image_ = XCreateImage(display_, DefaultVisual(display_, screen),
                              static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, 0,
                              reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(canvas_->width()),
                              static_cast<unsigned>(canvas_->height()), 32, 0);
        XMapWindow(display_, window_);
        canvas_->refresh();
        gone_ = trap.failed();
        return image_ != nullptr && !gone_;
    }

    ::Window window() const { return window_; }
    int width() const { return canvas_->width(); }
    int height() const { return canvas_->height(); }

    void setControl(int index, float portValue) override {
        const std::uint32_t port = controlPortOf(index);
        if (port == kNoPort) return;
        write_(controller_, port, sizeof(float), 0, &portValue);
    }

    void touchControl(int index, bool touching) override {
        const std::uint32_t port = controlPortOf(index);
        if (!touch_ || port == kNoPort) return;
        touch_->touch(touch_->handle, port, touching);
    }

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
        const PortLayout& layout = instance_.layout();
        if (format != 0 || size != sizeof(float) || port >= layout.count()) return;
        float value;
        std::memcpy(&value, buffer, sizeof value);
        const PortInfo& info = layout.ports[port];
        if (info.role == PortRole::Shown && value != lastShown_[port]) {
            lastShown_[port] = value;
            const std::uint32_t control = controlPortOf(info.controlIndex);
            if (control == kNoPort) return;
            // The copy comes back on the control's port a few passes later,
            // when the value may have moved on: not an edit.
            instance_.expectEcho(control, value);
            setControl(info.controlIndex, value);
        }
    }

    // Events, then a repaint when the canvas changed.
    int idle() {
        bool repaint = false;
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            switch (e.type) {
            case Expose: repaint = true; break;
            case DestroyNotify:
                if (e.xdestroywindow.window == window_) gone_ = true;
                break;
            case ButtonPress:
            case ButtonRelease:
                // Keys come here once the editor was clicked (its text field).
                if (e.type == ButtonPress && !gone_) {
                    // Refused (BadMatch) while the window is not viewable.
                    ErrorTrap trap(display_);
                    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                }
                if (e.xbutton.button == Button1)
                    canvas_->mouse({e.type == ButtonPress ? MouseEvent::Kind::Press : MouseEvent::Kind::Release,
                                    e.xbutton.x, e.xbutton.y, (e.xbutton.state & ControlMask) != 0,
                                    (e.xbutton.state & Mod1Mask) != 0});
                break;
            case MotionNotify:
                canvas_->mouse({MouseEvent::Kind::Drag, e.xmotion.x, e.xmotion.y,
                                (e.xmotion.state & ControlMask) != 0, (e.xmotion.state & Mod1Mask) != 0});
                break;
            case KeyPress: {
                char text[8] = {};
                KeySym sym = 0;
                const int n = XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                const std::uint32_t key = sym == XK_BackSpace ? 8u
                                          : sym == XK_Return || sym == XK_KP_Enter ? 13u
                                          : sym == XK_Escape ? 27u
                                          : n == 1 && text[0] >= 32 && text[0] < 127 ? static_cast<std::uint32_t>(text[0])
                                                                                      : 0u;
                if (key) canvas_->key(key);
                break;
            }
            default: break;
            }
        }
        if (canvas_->refresh()) repaint = true;
        if (repaint && !gone_) paint();
        return 0;
    }

private:
    // The host's port of control `index`; kNoPort when it has none.
    std::uint32_t controlPortOf(int index) const {
        const auto& ports = instance_.layout().controlPort;
        if (index < 1 || index >= static_cast<int>(ports.size())) return kNoPort;
        return ports[static_cast<std::size_t>(index)];
    }

    void paint() {
        ErrorTrap trap(display_);  // the window may go at any time
        const surface::Surface& picture = canvas_->picture();
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(&pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width())],
                        picture.row(y), static_cast<std::size_t>(picture.width()) * sizeof(surface::Pixel));
        XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(picture.width()),
                  static_cast<unsigned>(picture.height()));
        for (const CanvasText& t : canvas_->texts()) {
            XSetForeground(display_, gc_, t.colour & 0xFFFFFFu);
            XDrawString(display_, window_, gc_, t.x, t.y, t.text.data(), static_cast<int>(t.text.size()));
        }
        if (trap.failed()) gone_ = true;  // destroyed before its DestroyNotify came
    }

    AdaptedInstance& instance_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Touch* touch_;
    std::unique_ptr<EditorCanvas> canvas_;
    std::vector<float> lastShown_;
    Display* display_ = nullptr;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    std::vector<std::uint32_t> pixels_;
    bool gone_ = false;  // the window was destroyed (with the host's): no more drawing
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    auto* plugin = static_cast<Lv2Instance*>(const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI)));
    if (!plugin || !plugin->adapted || !typeOfPluginUri(pluginUri)) return nullptr;
    const auto parent = reinterpret_cast<std::uintptr_t>(feature(features, LV2_UI__parent));
    const auto* touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    auto window = std::make_unique<Window>(*plugin->adapted, write, controller, touch);
    if (!window->open(static_cast<::Window>(parent))) return nullptr;
    if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, window->width(), window->height());
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(window->window()));
    return window.release();
}

void cleanup(LV2UI_Handle handle) { delete static_cast<Window*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    static_cast<Window*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return static_cast<Window*>(handle)->idle(); }

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri) {
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace quadrel::plugin::lv2

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &quadrel::plugin::lv2::kDescriptor : nullptr;
}
