// Result codes the framework hands to the host: 0 is success, the rest are
// the host's own error codes (negative, or a 16-bit code where the host wants
// one).
#pragma once

#include <cstdint>

namespace quadrel::plugin::framework {

using ErrorCode = std::int32_t;

inline constexpr ErrorCode kOk = 0;
// The module was opened with a code other than kModuleOpenCode.
inline constexpr ErrorCode kWrongOpenCode = -1;
// The group could not be created (-7003 as a 16-bit code).
inline constexpr ErrorCode kGroupCreationFailed = 0xE4A5;
// A routine selector the module does not know (-9007 as a 16-bit code).
inline constexpr ErrorCode kUnknownSelector = 0xDCD1;
// The plug-in refused to create an instance (e.g. its channel is taken).
inline constexpr ErrorCode kInstanceRefused = -7025;
// No plug-in type has the requested ID.
inline constexpr ErrorCode kUnknownPluginType = -7026;
// The instance could not be built.
inline constexpr ErrorCode kInstanceCreationFailed = -7027;
// A settings chunk that is not ours or is malformed; nothing was changed.
inline constexpr ErrorCode kBadSettingsChunk = -7028;

}  // namespace quadrel::plugin::framework
