// The Tavo editor: its view classes by name, and its one view of 360 x 230
// built from layout strings, each placed at its frame.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "plugin/framework/view.h"

namespace quadrel::plugin {

inline constexpr int kEditorWidth = 360;
inline constexpr int kEditorHeight = 230;

struct TavoLayoutItem {
    std::string_view layout;
    surface::Rect frame;
};

// The editor's views in drawing order (the background first).
std::span<const TavoLayoutItem> tavoEditorLayout();

// Registers the view kinds the layout names, and the text style "labels".
void registerTavoViewClasses(framework::ViewFactory& factory);

// The editor's view tree: a root of 360 x 230 holding every view of the
// layout (a string the factory cannot make is left out).
std::unique_ptr<framework::View> buildTavoEditorView(const framework::ViewFactory& factory);

}  // namespace quadrel::plugin
