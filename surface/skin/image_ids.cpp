/*
 * Holds one table describing every picture the program carries (number, name, size, frame count,
 * stacking and bit depth) and answers lookups over it. The skin set fills the front of the table
 * and the last five entries are the pictures outside it. So skinSet returns a prefix, allImages
 * returns the whole table, and find searches every entry by number.
 */
#include "surface/skin/image_ids.h"

#include <algorithm>

namespace quadrel::surface::image {

namespace {

// A frame's size follows from the strip's size. KNOB_LINE, 765 high in 15 vertical frames, has 55
// × 51 frames; METER_SMALL, 585 wide in 65 side-by-side frames, has 9 × 130 frames.
constexpr bool kVertical = true;
constexpr bool kSideBySide = false;

// The skin set first (in number order), then the pictures outside it.
constexpr ImageInfo kImages[] = {
    {kArrowLeft, "ARROWLEFT", 25, 150, 1, kVertical, 24},
    {kArrowLeftMask, "ARROWLEFT_MASK", 25, 25, 1, kVertical, 24},
    {kArrowRightMask, "ARROWRIGHT_MASK", 25, 50, 1, kVertical, 24},
    {kArrowRight, "ARROWRIGHT", 25, 150, 1, kVertical, 24},
    {kButtonBlack, "BUTTON_BLK", 19, 38, 2, kVertical, 24},
    {kButtonHighPass, "BUTTON_HIPASS", 17, 34, 2, kVertical, 24},
    {kButtonHiZ, "BUTTON_HIZ", 17, 34, 2, kVertical, 24},
    {kButtonPhase, "BUTTON_PHASE", 17, 34, 2, kVertical, 24},
    {kButtonRed, "BUTTON_RED", 17, 34, 2, kVertical, 24},
    {kButtonSaver, "BUTTON_SAVER", 17, 34, 2, kVertical, 24},
    {kChannelBg, "CHANBG", 99, 543, 1, kVertical, 24},
    {kChannelBgShrunk, "CHANBG_SH", 63, 443, 1, kVertical, 24},
    {kEdited, "EDITED", 43, 34, 2, kVertical, 24},
    {kFlangeLeft, "FLANGE_L", 55, 630, 1, kVertical, 24},
    {kFlangeLeftShrunk, "FLANGE_L_SH", 55, 530, 1, kVertical, 24},
    {kFlangeRight, "FLANGE_R", 55, 630, 1, kVertical, 24},
    {kFlangeRightShrunk, "FLANGE_R_SH", 55, 530, 1, kVertical, 24},
    {kKnobHarmonics, "KNOB_HARMO", 55, 816, 16, kVertical, 24},
    {kKnobLine, "KNOB_LINE", 55, 765, 15, kVertical, 24},
    {kKnobMask, "KNOB_MASK", 55, 51, 1, kVertical, 24},
    {kKnobMic, "KNOB_MIC", 55, 765, 15, kVertical, 24},
    {kKnobScaleMaskStrip, "KNOBSCALEMASKSTRIP", 77, 146, 1, kVertical, 24},
    {kKnobScaleStrip, "KNOBSCALESTRIP", 77, 146, 1, kVertical, 24},
    {kLedClip, "LED_CLIP", 13, 39, 3, kVertical, 24},
    {kLedInput, "LED_INPUT", 9, 99, 3, kVertical, 24},
    {kLedLock, "LED_LOCK", 13, 26, 2, kVertical, 24},
    {kLedSampleRate, "LED_SAMPLERATE", 63, 63, 7, kSideBySide, 24},
    {kLedSessionSaver, "LED_SESSIONSAV", 13, 26, 2, kVertical, 24},
    {kMasterBg, "MASTERBG", 396, 87, 1, kVertical, 24},
    {kMasterBgShrunk, "MASTERBG_SH", 250, 87, 1, kVertical, 24},
    {kMeterSmall, "METER_SMALL", 585, 130, 65, kSideBySide, 24},
    {kMeterLarge, "METER_LARGE", 585, 258, 65, kSideBySide, 24},
    {kPeakSmall, "PEAK_SMALL", 585, 130, 1, kVertical, 24},
    {kPeakLarge, "PEAK_LARGE", 585, 258, 1, kVertical, 24},
    {kButtonMode, "BUTTON_MODE", 17, 34, 2, kVertical, 24},
    {kTextBoxBlack, "TEXTBOX_BLK", 92, 19, 1, kVertical, 24},
    {kTextBoxL, "TEXTBOX_L", 92, 19, 1, kVertical, 24},
    {kTextBoxM, "TEXTBOX_M", 51, 19, 1, kVertical, 24},
    {kTextBoxS, "TEXTBOX_S", 33, 19, 1, kVertical, 24},
    {kWindowMaskDrop, "WNDMASK_DROP", 394, 543, 1, kVertical, 24},
    {kWindowMaskDropShrunk, "WNDMASK_DROP_SH", 250, 443, 1, kVertical, 24},
    {kWindowMaskLight, "WNDMASK_LIGHT", 394, 543, 1, kVertical, 24},
    {kWindowMaskLightShrunk, "WNDMASK_LIGHT_SH", 250, 443, 1, kVertical, 24},
    {kGreySmallUnit, "GREYSMALLUNIT", 250, 530, 1, kVertical, 24},
    {kTextBoxShrunkM, "TEXTBOX_SH_M", 57, 19, 1, kVertical, 24},
    {kTextBoxShrunkModel, "TEXTBOX_SH_M_MODEL", 58, 20, 1, kVertical, 24},
    {kTextBoxShrunkGainValue, "TEXTBOX_SH_M_GAINVAL", 57, 22, 1, kVertical, 24},
    {kTextBoxBlackEdit, "TEXTBOX_BLK_EDIT_BAK", 91, 17, 1, kVertical, 24},
    {kTextBoxMEdit, "TEXTBOX_M_EDITBK", 49, 17, 1, kVertical, 24},
    {kLoadingSpinner, "LOADING_SPINNER", 32, 384, 12, kVertical, 24},
    {kBgReserved, "BG_RESERVED", 396, 630, 1, kVertical, 24},
    {kBgDisconnected, "BG_DISCONNECTED", 396, 630, 1, kVertical, 24},
    {kTextBoxPinkChannelEdit, "TEXTBOX_PINK_CHAN_EDIT", 91, 17, 1, kVertical, 24},
    {kChannelBg4, "CHANBG4", 99, 543, 1, kVertical, 24},
    {kChannelBgShrunk4, "CHANBG_SH4", 63, 443, 1, kVertical, 24},
    {kTextBoxMEditShrunk, "TEXTBOX_M_EDITBK_SH", 56, 17, 1, kVertical, 24},
    {kTextBoxMEditGainShrunk, "TEXTBOX_M_EDIT_GAIN_BK_SH", 61, 17, 1, kVertical, 24},
    // Outside the skin set.
    {kTextFont, "FONT_TEXT", 180, 45, 1, kVertical, 4},
    {kLabelFont, "FONT_LABEL", 200, 27, 1, kVertical, 4},
    {kLoadingBackground, "LOADING", 188, 104, 1, kVertical, 24},
    {kSearchingNotice, "SEARCHING", 300, 112, 1, kVertical, 24},
    {kNameChangedNotice, "NAME_CHANGED", 320, 128, 1, kVertical, 24},
};

// This relies on the five non-skin pictures being the last entries. A picture added outside the
// skin set must go at the end and this 5 must change with it; otherwise skinSet would include or
// drop the wrong entries.
constexpr std::size_t kSkinSetSize = std::size(kImages) - 5;

}  // namespace

// Returns a view into the static table that stays valid for the whole run; entries come in table
// order, not sorted by number.
std::span<const ImageInfo> skinSet() { return std::span(kImages).first(kSkinSetSize); }

// Includes the fonts and the message window's pictures after the skin set.
std::span<const ImageInfo> allImages() { return kImages; }

// Searches every entry in order, and the first entry with the number wins; a number not in the
// table, such as 0, gives nullptr.
const ImageInfo* find(int number) {
    const auto it = std::find_if(std::begin(kImages), std::end(kImages),
                                 [number](const ImageInfo& i) { return i.number == number; });
    // The pointer points into the static table, so it stays valid for the whole run.
    return it == std::end(kImages) ? nullptr : it;
}

}  // namespace quadrel::surface::image
