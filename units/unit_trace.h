// A trace of what the unit controllers exchange with their units (writes,
// reads and what the images took from them), for finding out afterwards why
// a unit ended up holding what it holds. Off unless the process starts with
// QUADREL_TRACE_UNITS set; then one line per event goes to stderr, stamped
// with the process clock (monotonic) in seconds. Any thread; the caller
// never waits for the write (a thread of its own writes the lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quadrel::units {

bool unitTraceOn();
// One line: "<seconds> unit <index>: <text>"; "<seconds> search: <text>"
// for a search of the network (`unitIndex` kSearchTrace).
inline constexpr int kSearchTrace = -1;
void unitTrace(int unitIndex, const std::string& text);
// "start..last [w]=value ..." for the words from `first` on.
std::string tracedWords(std::size_t first, std::span<const std::uint32_t> words);

}  // namespace quadrel::units
