// Outcome: how a unit operation ended. Either a status of the link (which
// includes success) or one of the application's own codes for what only this
// side knows: a full read that came back short or had no link, a push held
// back. The codes keep their numbers, which traces and quadrelctl print.
#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/status.h"

namespace quadrel::units {

enum class AppCode : std::uint32_t {
    FullReadShort = 1'000'010,   // fewer than 64 words came back
    FullReadNoLink = 1'000'011,  // no link to read over
    ImageNotRead = 1'000'012,    // push held back: the unit's words were never read since set-up
    AwaitingPoll = 1'000'013,    // push held back until the next poll has read the change report
};

inline constexpr AppCode kFullReadShort = AppCode::FullReadShort;
inline constexpr AppCode kFullReadNoLink = AppCode::FullReadNoLink;
inline constexpr AppCode kImageNotRead = AppCode::ImageNotRead;
inline constexpr AppCode kAwaitingPoll = AppCode::AwaitingPoll;

class [[nodiscard]] Outcome {
public:
    constexpr Outcome() = default;
    constexpr Outcome(link::Status s) : value_(link::code(s)) {}  // NOLINT: either kind is an outcome
    constexpr Outcome(AppCode c) : value_(static_cast<std::uint32_t>(c)) {}  // NOLINT

    constexpr std::uint32_t code() const { return value_; }
    constexpr bool ok() const { return value_ == link::code(link::Status::Ok); }

    constexpr bool operator==(const Outcome&) const = default;

private:
    std::uint32_t value_ = 0;
};

constexpr std::uint32_t code(Outcome o) { return o.code(); }
constexpr bool ok(Outcome o) { return o.ok(); }
// The link's text of a link status; an application code has the text of an
// unexpected code.
inline std::string_view statusText(Outcome o) { return link::statusText(o.code()); }

}  // namespace quadrel::units
