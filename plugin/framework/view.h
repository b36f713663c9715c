// Editor views: a tree of views, each with a four-character view ID and,
// for a control editor, the ID of the control it is bound to. The framework
// looks views up by ID and marks them for redrawing; drawing itself belongs
// to each view class and to the adapter that puts the tree on screen.
//
// View classes are made by name through the view factory, which the group
// fills when it is created; registering a name again replaces the earlier
// class of that name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/framework/four_char_code.h"

namespace quadrel::plugin::framework {

inline constexpr FourCharCode kNoViewId = fourCharCode("NoID");

class View {
public:
    explicit View(FourCharCode id, FourCharCode controlId = 0) : id_(id), controlId_(controlId) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    FourCharCode id() const { return id_; }
    FourCharCode controlId() const { return controlId_; }

    View& addChild(std::unique_ptr<View> child);
    const std::vector<std::unique_ptr<View>>& children() const { return children_; }

    // This view or the first of its descendants (depth first) with that ID.
    View* find(FourCharCode id);
    // Every view of the tree with that ID, depth first.
    std::vector<View*> findAll(FourCharCode id);

    void invalidate() { needsRedraw_ = true; }
    bool needsRedraw() const { return needsRedraw_; }
    void markDrawn() { needsRedraw_ = false; }

private:
    FourCharCode id_;
    FourCharCode controlId_;
    std::vector<std::unique_ptr<View>> children_;
    bool needsRedraw_ = true;
};

// What a layout gives the factory for one view: its IDs and its attributes
// (name, value text) in layout order.
struct ViewPlacement {
    FourCharCode id = 0;
    FourCharCode controlId = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
};

class ViewFactory {
public:
    using Creator = std::function<std::unique_ptr<View>(const ViewPlacement&)>;

    void registerClass(std::string name, Creator creator);
    bool hasClass(const std::string& name) const { return classes_.count(name) != 0; }
    // A new view of the named class, or nullptr for an unknown name.
    std::unique_ptr<View> create(const std::string& name, const ViewPlacement& placement) const;

    // Named text styles with their two host parameters.
    void registerTextStyle(std::string name, int first, int second);
    std::optional<std::pair<int, int>> textStyle(const std::string& name) const;

private:
    std::map<std::string, Creator> classes_;
    std::map<std::string, std::pair<int, int>> textStyles_;
};

}  // namespace quadrel::plugin::framework
