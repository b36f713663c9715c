// The page-table document: where the host's control surfaces put each of a
// Tavo instance's controls, and the shorter names they show. One constant
// text of kPageTableLength bytes (no terminating zero), handed out per type
// with the Plugin element's plugID filled in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "plugin/framework/four_char_code.h"

namespace quadrel::plugin {

inline constexpr std::size_t kPageTableLength = 8165;
// The plugID the document carries; only its first occurrence is replaced.
inline constexpr std::string_view kPageTablePlaceholder = "zqas";

// The document as kept, placeholder included.
std::string_view pageTableTemplate();
// The document for one plug-in type: the first "zqas" (the Plugin element's
// plugID) becomes the type's ID; the comment after that element keeps it.
std::string pageTableFor(framework::FourCharCode typeId);

}  // namespace quadrel::plugin
