/*
 * Loads both font images, keeps a private copy of each glyph table, and stamps text onto a target
 * surface one glyph at a time. useTextFont and useLabelFont switch the active table and bitmap
 * together. drawText measures the text with textWidth before it centres it.
 */
#include "surface/widgets/cs_font_handler.h"

#include "surface/skin/image_ids.h"

namespace quadrel::surface {

namespace {

std::unique_ptr<CSBmp> loadFont(const ImageLoader& loader, int number) {
    std::optional<Surface> picture = loader ? loader(number) : std::nullopt;
    // A failed load still yields a CSBmp holding an empty surface, so the bitmap pointers are
    // never null after setup.
    return std::make_unique<CSBmp>(picture ? std::move(*picture) : Surface{});
}

// The font pictures are black glyphs on a light ground; only black counts.
bool isInk(Pixel p) { return (p & 0x00FFFFFFu) == 0; }

}  // namespace

int CSFontHandler::setup(WidgetWindow* owner, const ImageLoader& loader) {
    owner_ = owner;
    textBitmap_ = loadFont(loader, image::kTextFont);
    labelBitmap_ = loadFont(loader, image::kLabelFont);
    textTable_ = textFontTable();
    labelTable_ = labelFontTable();
    // Copying the tables lets each handler record its own handle: the image number when the image
    // loaded, 0 when it did not.
    textTable_.bitmapHandle = textBitmap_->empty() ? 0 : image::kTextFont;
    labelTable_.bitmapHandle = labelBitmap_->empty() ? 0 : image::kLabelFont;
    useTextFont();
    return textBitmap_->empty() || labelBitmap_->empty() ? -1 : 0;
}

void CSFontHandler::useTextFont() {
    active_ = &textTable_;
    activeBitmap_ = textBitmap_.get();
}

void CSFontHandler::useLabelFont() {
    active_ = &labelTable_;
    activeBitmap_ = labelBitmap_.get();
}

int CSFontHandler::textWidth(std::string_view text) const {
    int width = 0;
    for (const char c : text) {
        const GlyphCell& g = active_->cell(c);
        width += g.present ? g.width : active_->missingAdvance;
    }
    return width;
}

void CSFontHandler::drawText(std::string_view text) {
    int x = penX_;
    int y = penY_;
    if (flags_ & font_flag::kCentreVertically) y -= active_->centreOffset;
    // Halving uses integer division: text 25 pixels wide starts 12 pixels left of the pen.
    if (flags_ & font_flag::kCentreHorizontally) x -= textWidth(text) / 2;
    const Surface* font =
        activeBitmap_ != nullptr && !activeBitmap_->empty() ? &activeBitmap_->bitmap() : nullptr;
    for (const char c : text) {
        const GlyphCell& g = active_->cell(c);
        if (g.present && font != nullptr && target_ != nullptr) {
            for (int row = 0; row < g.height; ++row) {
                const int sy = g.sourceY + row;
                // Any part of a cell that lies outside the font image is skipped, not read.
                if (sy < 0 || sy >= font->height()) continue;
                for (int col = 0; col < g.width; ++col) {
                    const int sx = g.sourceX + col;
                    if (sx < 0 || sx >= font->width()) continue;
                    if (isInk(font->pixel(sx, sy))) target_->setPixel(x + col, y + row, ink_);
                }
            }
        }
        // The advance applies even when nothing was drawn, so a missing font or glyph keeps the
        // layout the same; the stored pen y never moves.
        const int advance = g.present ? g.width : active_->missingAdvance;
        x += advance;
        if (flags_ & font_flag::kAdvancePen) penX_ += advance;
    }
}

}  // namespace quadrel::surface
