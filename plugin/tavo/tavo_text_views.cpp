/*
 * Both text views draw the same way: they copy their background picture, cached at the frame's
 * size, into the frame, then draw the value text over it with the popup font. The font's sheet is
 * set once the view is attached to a context.
 */
#include "plugin/tavo/tavo_text_views.h"

namespace quadrel::plugin {

CZemTextCustomPopupEditor::CZemTextCustomPopupEditor(const fw::ViewPlacement& placement)
    : TextPopupControlEditor(placement),
      fontType_(placement.number("FontType", 0)),
      fontSize_(placement.number("FontSize", 0)),
      fontFace_(placement.number("FontFace", 0)) {}

void CZemTextCustomPopupEditor::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    // The background goes first because glyph stamping only writes ink pixels and never clears the
    // box.
    surface::copy(target, f.left, f.top, fw::cachedPicture(*context(), backgroundPicture(), f.width(), f.height()));
    drawPopupText(target, popupFontSheet(*context()), f, valueText(), alignment(), textColour().pixel());
}

void CTavoTextEditor::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    surface::copy(target, f.left, f.top, fw::cachedPicture(*context(), backgroundPicture(), f.width(), f.height()));
    drawPopupText(target, popupFontSheet(*context()), f, valueText(), alignment(), textColour().pixel());
}

}  // namespace quadrel::plugin
