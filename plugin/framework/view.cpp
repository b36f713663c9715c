/*
 * Implements the view tree and the factory that builds views by class name. ViewPlacement reads
 * attribute texts and number lists from a layout entry. View keeps its children, walks them for
 * find, findAll and hit, and carries the editor context to every descendant on attach. ViewFactory
 * keeps creators and text styles in maps keyed by name.
 */
#include "plugin/framework/view.h"

#include <charconv>

#include "plugin/framework/editor_context.h"

namespace quadrel::plugin::framework {

std::optional<std::string> ViewPlacement::text(std::string_view name) const {
    // With the same name given twice, the first in layout order wins.
    for (const auto& [n, v] : attributes)
        if (n == name) return v;
    return std::nullopt;
}

std::vector<int> ViewPlacement::numbers(std::string_view name) const {
    const auto value = text(name);
    std::vector<int> out;
    if (!value) return out;
    const char* p = value->data();
    const char* end = p + value->size();
    // Runs of blanks are skipped. Any other character between numbers makes the result empty: "3
    // 4" gives {3, 4}, while "3 4x" gives nothing. from_chars accepts a leading minus sign.
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        int n = 0;
        const auto [next, error] = std::from_chars(p, end, n);
        if (error != std::errc() || (next < end && *next != ' ')) return {};
        out.push_back(n);
        p = next;
    }
    return out;
}

int ViewPlacement::number(std::string_view name, int fallback) const {
    const std::vector<int> n = numbers(name);
    return n.empty() ? fallback : n.front();
}

View& View::addChild(std::unique_ptr<View> child) {
    children_.push_back(std::move(child));
    // A child added after the tree was attached is attached at once, so it gets the context and
    // its attached() call.
    if (context_) children_.back()->attach(*context_);
    return *children_.back();
}

View* View::find(FourCharCode id) {
    if (id_ == id) return this;
    for (const auto& child : children_)
        if (View* found = child->find(id)) return found;
    return nullptr;
}

std::vector<View*> View::findAll(FourCharCode id) {
    std::vector<View*> found;
    if (id_ == id) found.push_back(this);
    for (const auto& child : children_) {
        const auto below = child->findAll(id);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

View* View::hit(int x, int y) {
    // Children are tried from last to first because later children draw on top. A child is tested
    // before its parent's own frame, so a child sticking out of the parent can still be hit.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (View* found = (*it)->hit(x, y)) return found;
    return frame_.contains(x, y) ? this : nullptr;
}

void View::invalidate() {
    needsRedraw_ = true;
    // Before attach, only the mark is set; no editor is told.
    if (context_) context_->viewInvalidated(*this);
}

void View::attach(EditorContext& context) {
    context_ = &context;
    // The parent's attached() runs before its children are attached.
    attached();
    for (const auto& child : children_) child->attach(context);
}

void View::drawInto(surface::Surface& target) {
    draw(target);
    // The frame is marked dirty whether or not draw painted anything.
    target.markDirty(frame_);
    needsRedraw_ = false;
    ++drawCount_;
}

bool View::mouseDown(int /*x*/, int /*y*/, Modifiers /*modifiers*/) {
    // The default press is not tracked: it fires clicked and returns false, so the mouse is not
    // captured.
    clicked();
    return false;
}

void ViewFactory::registerClass(std::string name, Creator creator) {
    classes_[std::move(name)] = std::move(creator);
}

std::unique_ptr<View> ViewFactory::create(const std::string& name, const ViewPlacement& placement) const {
    const auto it = classes_.find(name);
    // A name registered with an empty creator also gives nullptr.
    return it != classes_.end() && it->second ? it->second(placement) : nullptr;
}

void ViewFactory::registerTextStyle(std::string name, int first, int second) {
    textStyles_[std::move(name)] = {first, second};
}

std::optional<std::pair<int, int>> ViewFactory::textStyle(const std::string& name) const {
    const auto it = textStyles_.find(name);
    if (it == textStyles_.end()) return std::nullopt;
    return it->second;
}

}  // namespace quadrel::plugin::framework
