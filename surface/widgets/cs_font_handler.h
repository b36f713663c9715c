// CSFontHandler: draws text with one of the two bitmap fonts. Every text box
// and knob owns one; setup loads both font images and glyph tables and makes
// the text font active. Black pixels of a glyph are stamped in the ink
// colour; everything else is left as it was. UI thread.
#pragma once

#include <memory>
#include <string_view>

#include "graphics/raster/surface.h"
#include "surface/skin/glyph_table.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/cs_bmp.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::surface {

namespace font_flag {
inline constexpr int kCentreVertically = 1;
inline constexpr int kCentreHorizontally = 2;
inline constexpr int kAdvancePen = 4;
}  // namespace font_flag

class CSFontHandler {
public:
    CSFontHandler() = default;
    virtual ~CSFontHandler() = default;
    CSFontHandler(const CSFontHandler&) = delete;
    CSFontHandler& operator=(const CSFontHandler&) = delete;

    // Loads images 187 and 188 (through `loader`; the program's own pictures
    // unless a test gives others) and copies both glyph tables; the text
    // font becomes active. -1 when a font image is missing (text in that
    // font then draws nothing but still measures and advances).
    int setup(WidgetWindow* owner, const ImageLoader& loader = loadBitmap);
    void setTarget(Surface* target) { target_ = target; }
    void useTextFont();
    void useLabelFont();
    void setInk(Pixel ink) { ink_ = ink; }
    void setFlags(int flags) { flags_ = flags; }
    int flags() const { return flags_; }
    void setPen(int x, int y) {
        penX_ = x;
        penY_ = y;
    }
    int penX() const { return penX_; }
    int penY() const { return penY_; }
    const GlyphTable& activeTable() const { return *active_; }

    // Sum of the glyph advances (the missing-glyph advance for characters
    // without one) of the active font.
    int textWidth(std::string_view text) const;
    // Draws at the pen position with the flags: centring moves only where
    // this text starts; with kAdvancePen the stored pen x then moves on by
    // the text's width, so the next text follows on.
    void drawText(std::string_view text);

private:
    WidgetWindow* owner_ = nullptr;
    Surface* target_ = nullptr;
    std::unique_ptr<CSBmp> textBitmap_;
    std::unique_ptr<CSBmp> labelBitmap_;
    const CSBmp* activeBitmap_ = nullptr;
    GlyphTable textTable_;
    GlyphTable labelTable_;
    const GlyphTable* active_ = &textTable_;
    int penX_ = 0;
    int penY_ = 0;
    Pixel ink_ = kBlack;
    int flags_ = font_flag::kAdvancePen;
};

}  // namespace quadrel::surface
