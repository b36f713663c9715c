// Merging a word that both the application and the unit changed. A channel
// word holds ten settings (gain codes, input, harmonics, the switches) and
// the unit word three (clock, sample rate, the rest): a front-panel +48 V
// and a gain edit of ours on the same channel are different settings, and
// both are kept. Each setting takes the value of the side that changed it;
// a setting both changed takes the preferred side's. The edit rules then
// hold for the result: a high-pass filter or harmonics the other side set
// give way to the side whose input (Digi, Line) forbids them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quadrel::units {

enum class Prefer { Ours, Theirs };

// Whether `word` is merged setting by setting (channel words, the unit word).
bool mergesBySetting(std::size_t word);

// `base`: what the unit held as we last knew it; `ours`: the application's
// word; `theirs`: what the unit holds now. For a word that does not merge by
// setting, the preferred side's whole word when both changed it.
std::uint32_t mergeBySetting(std::size_t word, std::uint32_t base, std::uint32_t ours,
                             std::uint32_t theirs, Prefer prefer);

// After a write of unknown outcome that tried `tried` over `before`, the
// unit holds `now`, which is neither: whether the write arrived (and the unit
// changed the word since). It did when any setting the write changed holds
// the value the write gave it; a word without settings, when it is `tried`.
bool writeArrived(std::size_t word, std::uint32_t before, std::uint32_t tried, std::uint32_t now);

}  // namespace quadrel::units
