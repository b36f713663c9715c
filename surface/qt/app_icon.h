// The program's icon, drawn rather than loaded: a gain knob with its scale
// and a lit LED on a dark anodised face, in the sizes desktops ask for.
#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace quadrel::qt {

inline constexpr std::array kAppIconSizes = {16, 24, 32, 48, 64, 128, 256};

QIcon appIcon();

// One size of it; needs no application object (the icon files the
// packages install are written with it at build time).
QImage appIconImage(int size);

}  // namespace quadrel::qt
