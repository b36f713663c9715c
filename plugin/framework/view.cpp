#include "plugin/framework/view.h"

namespace quadrel::plugin::framework {

View& View::addChild(std::unique_ptr<View> child) {
    children_.push_back(std::move(child));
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

void ViewFactory::registerClass(std::string name, Creator creator) {
    classes_[std::move(name)] = std::move(creator);
}

std::unique_ptr<View> ViewFactory::create(const std::string& name, const ViewPlacement& placement) const {
    const auto it = classes_.find(name);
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
