#include "units/unit_trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/micro_clock.h"

namespace quadrel::units {

bool unitTraceOn() {
    static const bool on = std::getenv("QUADREL_TRACE_UNITS") != nullptr;
    return on;
}

void unitTrace(int unitIndex, const std::string& text) {
    if (!unitTraceOn()) return;
    const std::uint64_t micros = platform::MicroClock::process().nowMicros();
    static std::mutex m;
    std::lock_guard g(m);
    std::fprintf(stderr, "%llu.%03llu unit %d: %s\n", static_cast<unsigned long long>(micros / 1'000'000),
                 static_cast<unsigned long long>(micros / 1000 % 1000), unitIndex, text.c_str());
    std::fflush(stderr);
}

std::string tracedWords(std::size_t first, std::span<const std::uint32_t> words) {
    std::string out;
    char buf[32];
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s[%zu]=%#x", out.empty() ? "" : " ", first + i, words[i]);
        out += buf;
    }
    return out;
}

}  // namespace quadrel::units
