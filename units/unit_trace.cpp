#include "units/unit_trace.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/micro_clock.h"

namespace quadrel::units {

namespace {

// The lines go to stderr from a thread of their own: a write to a log file
// can block for seconds while the machine flushes other writers' data to
// disk, and a poll worker or the UI thread must never wait for that. The
// caller only stamps and queues its line; if the writer falls that far
// behind, lines are dropped and counted rather than memory grown.
class TraceWriter {
public:
    static TraceWriter& instance() {
        // Never destroyed: a thread may still trace while statics go away.
        static TraceWriter* const writer = [] {
            auto* w = new TraceWriter;
            std::atexit([] { instance().stop(); });
            return w;
        }();
        return *writer;
    }

    void put(std::string line) {
        std::unique_lock lock(m_);
        if (stopped_) {
            lock.unlock();
            std::fputs(line.c_str(), stderr);
            return;
        }
        if (lines_.size() >= kMaxQueued) {
            ++dropped_;
            return;
        }
        lines_.push_back(std::move(line));
        if (lines_.size() == 1) wake_.notify_one();
    }

private:
    static constexpr std::size_t kMaxQueued = 200'000;

    TraceWriter() : thread_([this] { run(); }) {}

    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
            if (lines_.empty()) return;  // stopping, everything written
            std::deque<std::string> batch;
            batch.swap(lines_);
            const std::size_t dropped = std::exchange(dropped_, 0);
            lock.unlock();
            if (dropped != 0) std::fprintf(stderr, "(%zu unit trace lines dropped: the log fell behind)\n", dropped);
            for (const std::string& line : batch) std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
            lock.lock();
        }
    }

    // At exit: whatever is queued is written before the process ends.
    void stop() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        std::lock_guard lock(m_);
        stopped_ = true;
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::deque<std::string> lines_;
    std::size_t dropped_ = 0;
    bool stopping_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace

bool unitTraceOn() {
    static const bool on = std::getenv("QUADREL_TRACE_UNITS") != nullptr;
    return on;
}

void unitTrace(int unitIndex, const std::string& text) {
    if (!unitTraceOn()) return;
    const std::uint64_t micros = platform::MicroClock::process().nowMicros();
    char stamp[64];
    if (unitIndex == kSearchTrace)
        std::snprintf(stamp, sizeof stamp, "%llu.%03llu search: ", static_cast<unsigned long long>(micros / 1'000'000),
                      static_cast<unsigned long long>(micros / 1000 % 1000));
    else
        std::snprintf(stamp, sizeof stamp, "%llu.%03llu unit %d: ", static_cast<unsigned long long>(micros / 1'000'000),
                      static_cast<unsigned long long>(micros / 1000 % 1000), unitIndex);
    TraceWriter::instance().put(std::string(stamp) + text + '\n');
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
