// The skin's images by number: every picture the panels, the main window and
// the message window draw, with the size, frame count and stacking each must
// have. The numbers are the ones the program looks its pictures up by.
#pragma once

#include <span>

namespace quadrel::surface::image {

inline constexpr int kArrowLeft = 131;
inline constexpr int kArrowLeftMask = 132;
inline constexpr int kArrowRightMask = 135;
inline constexpr int kArrowRight = 136;
inline constexpr int kButtonBlack = 137;
inline constexpr int kButtonHighPass = 138;
inline constexpr int kButtonHiZ = 139;
inline constexpr int kButtonPhase = 140;
inline constexpr int kButtonRed = 141;
inline constexpr int kButtonSaver = 142;
inline constexpr int kChannelBg = 143;
inline constexpr int kChannelBgShrunk = 144;
inline constexpr int kEdited = 145;
inline constexpr int kFlangeLeft = 146;
inline constexpr int kFlangeLeftShrunk = 147;
inline constexpr int kFlangeRight = 148;
inline constexpr int kFlangeRightShrunk = 149;
inline constexpr int kKnobHarmonics = 154;
inline constexpr int kKnobLine = 155;
inline constexpr int kKnobMask = 157;
inline constexpr int kKnobMic = 158;
inline constexpr int kKnobScaleMaskStrip = 160;
inline constexpr int kKnobScaleStrip = 161;
inline constexpr int kLedClip = 162;
inline constexpr int kLedInput = 163;
inline constexpr int kLedLock = 164;
inline constexpr int kLedSampleRate = 165;
inline constexpr int kLedSessionSaver = 166;
inline constexpr int kMasterBg = 167;
inline constexpr int kMasterBgShrunk = 168;
inline constexpr int kMeterSmall = 169;
inline constexpr int kMeterLarge = 170;
inline constexpr int kPeakSmall = 171;
inline constexpr int kPeakLarge = 172;
inline constexpr int kButtonMode = 173;
inline constexpr int kTextBoxBlack = 174;
inline constexpr int kTextBoxL = 175;
inline constexpr int kTextBoxM = 176;
inline constexpr int kTextBoxS = 177;
inline constexpr int kWindowMaskDrop = 178;
inline constexpr int kWindowMaskDropShrunk = 179;
inline constexpr int kWindowMaskLight = 180;
inline constexpr int kWindowMaskLightShrunk = 181;
inline constexpr int kGreySmallUnit = 214;
inline constexpr int kTextBoxShrunkM = 216;
inline constexpr int kTextBoxShrunkModel = 217;
inline constexpr int kTextBoxShrunkGainValue = 219;
inline constexpr int kTextBoxBlackEdit = 220;
inline constexpr int kTextBoxMEdit = 223;
inline constexpr int kLoadingSpinner = 229;
inline constexpr int kBgReserved = 233;
inline constexpr int kBgDisconnected = 234;
inline constexpr int kTextBoxPinkChannelEdit = 235;
inline constexpr int kChannelBg4 = 240;
inline constexpr int kChannelBgShrunk4 = 242;
inline constexpr int kTextBoxMEditShrunk = 247;
inline constexpr int kTextBoxMEditGainShrunk = 248;

// Outside the skin set: the fonts and the message window's pictures.
inline constexpr int kTextFont = 187;
inline constexpr int kLabelFont = 188;
inline constexpr int kLoadingBackground = 222;
inline constexpr int kSearchingNotice = 231;
inline constexpr int kNameChangedNotice = 236;

// What a picture must be. `frames` 1 is a single picture; `vertical` says
// how a strip stacks its frames (false: side by side).
struct ImageInfo {
    int number;
    const char* name;  // without the IDB_ prefix, e.g. "LOADING_SPINNER"
    int width;
    int height;
    int frames;
    bool vertical;
    int bitsPerPixel;  // 24, or 4 for the fonts
};

// The skin set, loaded at start-up.
std::span<const ImageInfo> skinSet();
// Every picture the program carries: the skin set, the fonts and the
// message window's pictures.
std::span<const ImageInfo> allImages();
// nullptr for a number that is not a picture of the program.
const ImageInfo* find(int number);

}  // namespace quadrel::surface::image
