// The canvas of the plug-in's own editor (framework::EditorView): its
// picture, its mouse and keys. The editor's edits set the instance's
// controls, as in any host; the UI then writes the new values to the host's
// ports when the output ports show them (lv2_ui.cpp), and the edits' touches
// go to the host's touch feature when it has one.
//
// The editor's views belong to the instance, whose idle work runs on the
// adapter's service thread: every call into the editor holds the instance
// lock, and the picture is copied out under it. The editor's "changed" call
// may come on either thread, so it only sets a flag.
#include <atomic>
#include <cstring>

#include "plugin/framework/editor_view.h"
#include "plugin/lv2/editor_canvas.h"

namespace quadrel::plugin::lv2 {
namespace {

class EditorViewCanvas final : public EditorCanvas {
public:
    EditorViewCanvas(AdaptedInstance& instance, ControlSink& sink, std::unique_ptr<fw::EditorView> editor)
        : instance_(instance), sink_(sink), editor_(std::move(editor)),
          picture_(editor_->width(), editor_->height(), surface::kBlack) {
        editor_->setChangedCallback([this] { changed_.store(true); });
        editor_->setTouchCallback([this](int index, bool touching) { sink_.touchControl(index, touching); });
        // Called under the instance lock (from mouse() and key()). An edit
        // before any restore would be dropped by the instance: a fresh one
        // gets its empty first restore first, as with a port edit.
        editor_->setControlHandler([this](int index, fw::ControlValue value) {
            instance_.ensureFirstRestore();
            instance_.instance().hostSetControl(index, value);
        });
    }

    ~EditorViewCanvas() override {
        auto lock = instance_.lock();
        editor_.reset();  // closes the instance's editor tree
    }

    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    const surface::Surface& picture() const override { return picture_; }

    bool refresh() override {
        auto lock = instance_.tryLock();
        if (!lock.owns_lock()) return false;  // the instance is busy: next time
        editor_->idle();
        if (!editor_->needsRender() && !changed_.exchange(false) && drawn_) return false;
        changed_.store(false);
        const surface::Surface& drawn = editor_->render();
        for (int y = 0; y < drawn.height() && y < picture_.height(); ++y)
            std::memcpy(picture_.row(y), drawn.row(y),
                        static_cast<std::size_t>(std::min(drawn.width(), picture_.width())) * sizeof(surface::Pixel));
        drawn_ = true;
        return true;
    }

    void mouse(const MouseEvent& e) override {
        auto lock = instance_.lock();
        const fw::Modifiers modifiers{e.alternate, e.fine};
        switch (e.kind) {
        case MouseEvent::Kind::Press: editor_->mouseDown(e.x, e.y, modifiers); break;
        case MouseEvent::Kind::Drag: editor_->mouseMove(e.x, e.y, modifiers); break;
        case MouseEvent::Kind::Release: editor_->mouseUp(e.x, e.y, modifiers); break;
        }
    }

    bool key(std::uint32_t key) override {
        auto lock = instance_.lock();
        return editor_->keyPress(key);
    }

private:
    AdaptedInstance& instance_;
    ControlSink& sink_;
    std::unique_ptr<fw::EditorView> editor_;
    surface::Surface picture_;
    std::atomic<bool> changed_{true};
    bool drawn_ = false;
};

}  // namespace

std::unique_ptr<EditorCanvas> makeEditorCanvas(AdaptedInstance& instance, ControlSink& sink) {
    std::unique_ptr<fw::EditorView> editor;
    {
        auto lock = instance.lock();
        // One editor tree per instance: a second UI would replace the first
        // one's tree under it.
        if (instance.instance().editor()) return nullptr;
        editor = fw::EditorView::open(instance.instance());
    }
    if (!editor) return nullptr;
    return std::make_unique<EditorViewCanvas>(instance, sink, std::move(editor));
}

}  // namespace quadrel::plugin::lv2
