/*
 * Runs an open editor. It owns the surface the views draw onto, sends mouse and key events to an
 * open popup or text field or else to the views, and serves the views as their EditorContext.
 * changed() turns the first change after a render into one changed callback, and render() redraws
 * only the views that changed or lie over something redrawn before them. A popup or field stays a
 * pending request, built in or hooked, until it is answered or closed.
 */
#include "plugin/framework/editor_view.h"

#include "plugin/framework/group.h"
#include "plugin/framework/instance.h"

namespace quadrel::plugin::framework {

namespace {

// The views in drawing order: a parent before its children.
void paintOrder(View& view, std::vector<View*>& out) {
    out.push_back(&view);
    for (const auto& child : view.children()) paintOrder(*child, out);
}

void updateAll(View& view) {
    view.update();
    for (const auto& child : view.children()) updateAll(*child);
}

bool intersects(const surface::Rect& a, const surface::Rect& b) { return !intersected(a, b).empty(); }

}  // namespace

const surface::Surface& cachedPicture(EditorContext& context, int number, int w, int h) {
    // make runs only the first time a key is asked for. Picture numbers share this key space with
    // every other offscreen() caller.
    return context.offscreen(number, [&] {
        auto picture = context.picture(number);
        return picture ? std::move(*picture) : surface::Surface(w, h, surface::kBlack);
    });
}

std::unique_ptr<EditorView> EditorView::open(Instance& instance) {
    return open(instance, instance.group().viewFactory(), instance.group().resources());
}

std::unique_ptr<EditorView> EditorView::open(Instance& instance, const ViewFactory& factory,
                                             const ResourceFile* resources) {
    View* root = instance.hostOpenEditor(factory);
    if (!root) return nullptr;
    return std::unique_ptr<EditorView>(new EditorView(instance, *root, resources));
}

EditorView::EditorView(Instance& instance, View& root, const ResourceFile* resources)
    : instance_(instance), root_(&root), resources_(resources) {
    surface::Rect size = root.frame();
    // An empty root frame takes the union of its children's frames, and the surface then spans
    // from 0,0 to the right and bottom edges. For example, children ending at 360,230 give a 360 x
    // 230 surface.
    if (size.empty())
        for (const auto& child : root.children()) size = united(size, child->frame());
    surface_ = surface::Surface(size.right, size.bottom, surface::kBlack);
    root.attach(*this);
}

EditorView::~EditorView() {
    // Closed in the middle of a drag: the host hears the touch end, or its
    // control stays touched (automation not written back) after we go.
    captured_ = nullptr;
    if (touch_)
        for (const int index : touched_) touch_(index, false);
    instance_.hostCloseEditor();
}

void EditorView::changed() {
    const bool was = dirty_;
    dirty_ = true;
    // Only the step from clean to dirty calls back, so the adapter hears once per render however
    // many views change.
    if (!was && changed_) changed_();
}

void EditorView::viewInvalidated(View&) { changed(); }

void EditorView::idle() { updateAll(*root_); }

const surface::Surface& EditorView::render() {
    updateAll(*root_);
    std::vector<View*> order;
    paintOrder(*root_, order);
    std::vector<surface::Rect> damaged;
    for (View* view : order) {
        // Views come in paint order, so only frames drawn earlier in this pass can cover this one.
        // A redrawn parent therefore forces every child it overlaps to draw again on top.
        bool draw = fullRedraw_ || view->needsRedraw();
        for (const surface::Rect& d : damaged) draw = draw || intersects(d, view->frame());
        if (!draw) continue;
        view->drawInto(surface_);
        damaged.push_back(view->frame());
    }
    fullRedraw_ = false;
    const bool under = !damaged.empty();
    // A view drawn in this pass may have painted over the overlay, so the overlay is drawn again
    // on top. Otherwise it is redrawn only when it is itself marked dirty.
    if (menu_ && (under || overlayDirty_)) menu_->draw(surface_);
    if (field_ && (under || overlayDirty_)) field_->draw(surface_);
    overlayDirty_ = false;
    dirty_ = false;
    return surface_;
}

void EditorView::mouseDown(int x, int y, Modifiers modifiers) {
    if (menu_) {
        const int item = menu_->itemAt(x, y);
        // A press on an item chooses it, and a press outside the menu's area cancels. A press
        // inside the area but on no item does nothing.
        if (item > 0)
            choosePopupItem(item);
        else if (!menu_->area().contains(x, y))
            cancelPopup();
        return;
    }
    if (field_) {
        if (field_->box().contains(x, y)) return;
        enterText(field_->text());  // a click elsewhere commits
        return;
    }
    if (pendingMenu_ || pendingText_) return;  // the adapter's popup is open
    View* view = root_->hit(x, y);
    // Only a view whose mouseDown() returns true gets the drags and the release that follow.
    if (view && view->mouseDown(x, y, modifiers)) captured_ = view;
}

void EditorView::mouseMove(int x, int y, Modifiers modifiers) {
    if (menu_) {
        // Only a change of the highlighted item redraws the menu. Views get no moves while the
        // menu is open.
        if (menu_->hover(x, y)) {
            overlayDirty_ = true;
            changed();
        }
        return;
    }
    if (captured_) captured_->mouseDrag(x, y, modifiers);
}

void EditorView::mouseUp(int x, int y, Modifiers modifiers) {
    View* view = captured_;
    // The capture is released before the view hears of the release, so a popup or nested call from
    // the view's mouseUp finds nothing captured.
    captured_ = nullptr;
    if (view) view->mouseUp(x, y, modifiers);
}

bool EditorView::keyPress(std::uint32_t key) {
    if (menu_) {
        if (key == kKeyEscape) {
            cancelPopup();
            return true;
        }
        if (key == kKeyReturn && menu_->hovered() > 0) {
            choosePopupItem(menu_->hovered());
            return true;
        }
        return false;
    }
    if (!field_) return false;
    switch (field_->key(key)) {
    case TextField::Outcome::Commit: enterText(field_->text()); return true;
    case TextField::Outcome::Cancel: cancelPopup(); return true;
    case TextField::Outcome::Editing:
        overlayDirty_ = true;
        changed();
        return true;
    case TextField::Outcome::Ignored: return false;
    }
    return false;
}

void EditorView::closeOverlay() {
    const bool drawn = menu_ || field_;
    menu_.reset();
    field_.reset();
    pendingMenu_.reset();
    pendingText_.reset();
    if (drawn) {
        fullRedraw_ = true;  // what lay under it shows again
        changed();
    }
}

void EditorView::choosePopupItem(int item) {
    if (!pendingMenu_) return;
    // The request is moved out first because closeOverlay() resets pendingMenu_. Calling back
    // after the close lets the callback open a new popup. An item out of range closes the menu
    // without a call.
    const PopupMenuRequest request = std::move(*pendingMenu_);
    closeOverlay();
    if (item >= 1 && item <= static_cast<int>(request.items.size()) && request.chosen) request.chosen(item);
}

void EditorView::enterText(const std::string& text) {
    if (!pendingText_) return;
    const TextEntryRequest request = std::move(*pendingText_);
    closeOverlay();
    if (request.entered) request.entered(text);
}

void EditorView::cancelPopup() { closeOverlay(); }

void EditorView::openPopupMenu(PopupMenuRequest request) {
    // An overlay that is still open is dropped without its callback, and a drag under way stops
    // reaching its view.
    closeOverlay();
    captured_ = nullptr;
    // A copy is kept here because request itself is moved into the built-in menu. A hook is handed
    // this copy, and no menu is built.
    pendingMenu_ = request;
    if (popupHook_) {
        popupHook_(*pendingMenu_);
        return;
    }
    menu_.emplace(std::move(request), surface::Rect{0, 0, width(), height()});
    overlayDirty_ = true;
    changed();
}

void EditorView::openTextEntry(TextEntryRequest request) {
    closeOverlay();
    captured_ = nullptr;
    pendingText_ = request;
    if (textHook_) {
        textHook_(*pendingText_);
        return;
    }
    field_.emplace(std::move(request));
    overlayDirty_ = true;
    changed();
}

const surface::Surface& EditorView::offscreen(int key, const std::function<surface::Surface()>& make) {
    auto it = offscreen_.find(key);
    // A std::map keeps its entries in place, so references given out earlier stay valid as more
    // keys are added.
    if (it == offscreen_.end()) it = offscreen_.emplace(key, make()).first;
    return it->second;
}

std::optional<surface::Surface> EditorView::picture(int number) const {
    return resources_ ? resources_->picture(number) : std::nullopt;
}

const Control* EditorView::control(FourCharCode id) const {
    const int index = instance_.controls().indexOf(id);
    return index ? instance_.controls().at(index) : nullptr;
}

void EditorView::setControl(FourCharCode id, ControlValue value) {
    const int index = instance_.controls().indexOf(id);
    // Unknown IDs are dropped here. The handler is given the control's index, not its ID.
    if (!index) return;
    if (controlHandler_)
        controlHandler_(index, value);
    else
        instance_.hostSetControl(index, value);
}

void EditorView::touchControl(FourCharCode id, bool touching) {
    const int index = instance_.controls().indexOf(id);
    const Control* c = index ? instance_.controls().at(index) : nullptr;
    // A control that is not automatable, or any touch made with no callback set, is neither
    // reported nor recorded.
    if (!c || !c->automatable() || !touch_) return;
    // Touches are recorded by index so the destructor can end those left open. The set keeps a
    // repeated touch only once.
    if (touching)
        touched_.insert(index);
    else
        touched_.erase(index);
    touch_(index, touching);
}

}  // namespace quadrel::plugin::framework
