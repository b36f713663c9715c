// The program's icon, drawn rather than loaded: a gain knob with its scale
// and a lit LED on a dark anodised face, in the sizes desktops ask for.
#pragma once

#include <QIcon>

namespace quadrel::qt {

QIcon appIcon();

}  // namespace quadrel::qt
