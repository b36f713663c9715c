/*
 * Maps the exact wait text to its picture; only the loading text gets the spinner, and any other
 * text gives the default picture 0, so the text itself is shown.
 */
#include "surface/app/wait_pictures.h"

#include "surface/app/app_texts.h"
#include "surface/skin/image_ids.h"
#include "units/roster_flows.h"
#include "units/unit_controller.h"

namespace quadrel::app {

WaitPicture waitPictureFor(std::string_view text) {
    if (text == text::kLoading) return {surface::image::kLoadingBackground, true};
    if (text == units::roster_text::kSearchingText) return {surface::image::kSearchingNotice, false};
    if (text == units::kRenameWaitText) return {surface::image::kNameChangedNotice, false};
    return {};
}

}  // namespace quadrel::app
