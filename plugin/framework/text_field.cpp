/*
 * A one-line text editor for the editor surface. key changes the text and tells the caller whether
 * to commit, cancel, keep editing or pass the key on, and draw paints the box with the tail of the
 * text and a caret.
 */
#include "plugin/framework/text_field.h"

namespace quadrel::plugin::framework {

TextField::TextField(TextEntryRequest request) : request_(std::move(request)), text_(request_.text) {
    // The starting text is cut to kMaxLength so it obeys the same limit as typed text.
    if (text_.size() > kMaxLength) text_.resize(kMaxLength);
}

TextField::Outcome TextField::key(std::uint32_t key) {
    switch (key) {
    case kKeyReturn: return Outcome::Commit;
    case kKeyEscape: return Outcome::Cancel;
    case kKeyBackspace:
        if (!text_.empty()) text_.pop_back();
        return Outcome::Editing;
    default:
        // Only printable ASCII from space to tilde is taken; any other key comes back as Ignored.
        if (key < 0x20 || key > 0x7E) return Outcome::Ignored;
        // A full field drops the character but still answers Editing.
        if (text_.size() < kMaxLength) text_ += static_cast<char>(key);
        return Outcome::Editing;
    }
}

void TextField::draw(surface::Surface& target) const {
    const surface::Rect& b = request_.box;
    target.fill(b, surface::rgb(4, 4, 5));
    target.fill({b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, surface::rgb(255, 255, 250));
    const TextPainter* font = request_.font;
    const int glyphs = font ? font->glyphHeight() : 9;
    // The text is centred vertically in the box.
    const int top = b.top + (b.height() - glyphs) / 2;
    int x = b.left + 3;
    // A text wider than the box shows its end, where the caret is.
    std::string_view shown = text_;
    while (font && shown.size() > 1 && font->textWidth(shown) > b.width() - 8) shown.remove_prefix(1);
    if (font) {
        font->drawText(target, x, top, shown, surface::rgb(0, 0, 0));
        x += font->textWidth(shown);
    }
    // The caret is a 1-pixel bar just after the drawn text, a little taller than the glyphs.
    target.fill({x + 1, top - 1, x + 2, top + glyphs + 1}, surface::rgb(0, 0, 0));
    target.markDirty(b);
}

}  // namespace quadrel::plugin::framework
