// Layout strings: how an editor's views are described, one string per view,
//
//   !ClassName[('Vid1')('ctl1')(`Attribute` 1 2 `Word` `value` `Flag`)]
//
// the view class's name, then groups in parentheses: the first quoted
// four-character code is the view ID, a second one the ID of the control the
// view is bound to; every other group holds back-quoted attribute names, each
// followed by its numbers, by a back-quoted word (for the attributes that
// take one: TextFont, TextAlignment) or by nothing (only present). Blanks
// may stand between any two parts.
//
// The parser refuses anything else (and strings over 4096 characters) with
// the position and the reason; it reads only within the string it is given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/framework/view.h"

namespace quadrel::plugin::framework {

inline constexpr std::size_t kMaxLayoutLength = 4096;

struct LayoutItem {
    std::string className;
    ViewPlacement placement;  // the frame is left for the caller
};

struct ParsedLayout {
    std::optional<LayoutItem> item;  // nullopt when refused
    std::size_t errorAt = 0;
    std::string error;
};

ParsedLayout parseLayout(std::string_view text);

// Parses the string and makes its view through the factory, placed at
// `frame`; nullptr when the string is refused or names an unknown class.
std::unique_ptr<View> createFromLayout(const ViewFactory& factory, std::string_view text, surface::Rect frame);

}  // namespace quadrel::plugin::framework
