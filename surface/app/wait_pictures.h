// What the wait window shows for each thing it is asked to say: the
// "Loading" picture with the spinner turning on it at start-up, the
// searching notice while units are added at the first run, the notice that a
// unit's new name needs time to reach the network. Anything else is shown
// as text. Also the spinner's stepping.
#pragma once

#include <string_view>

namespace quadrel::app {

struct WaitPicture {
    int image = 0;         // picture number; 0: show the text instead
    bool spinner = false;  // the loading spinner turns on it
    bool operator==(const WaitPicture&) const = default;
};

WaitPicture waitPictureFor(std::string_view text);

// The loading spinner: 12 frames of 32 x 32 stacked vertically, drawn at
// (78, 35) of the picture, one step every 70 ms (a turn in 840 ms).
inline constexpr int kSpinnerX = 78;
inline constexpr int kSpinnerY = 35;
inline constexpr int kSpinnerFrames = 12;
inline constexpr int kSpinnerStepMs = 70;
constexpr int nextSpinnerFrame(int frame) { return frame <= 10 ? frame + 1 : 0; }

}  // namespace quadrel::app
