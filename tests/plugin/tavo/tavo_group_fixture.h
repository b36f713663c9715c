// A stand-in Orvalink on a pipe socket in a private temporary folder, a clock
// for the group's waits, and an instance that binds its channel as the
// plug-in's instances do (claim at initialisation, release when destroyed).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pipe_protocol.h"
#include "bridge/server/pipe_listener.h"
#include "plugin/framework/instance.h"
#include "plugin/tavo/tavo_group.h"
#include "tests/bridge/pipe_fixture.h"

namespace quadrel::plugin::testing {

// Sleeping moves the clock on at once, unless `hold` says to wait for
// something that comes from another thread: then the sleep passes a little
// real time and the clock stands still (for at most ten seconds of real
// time, so that a fault cannot hang the run).
class TestClock final : public platform::Clock {
public:
    std::uint64_t nowMicros() override { return now_.load(); }
    void sleepMicros(std::uint64_t micros) override {
        if (hold && hold() && std::chrono::steady_clock::now() - started_ < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return;
        }
        now_ += micros;
    }
    std::uint64_t elapsedSince(std::uint64_t start) const { return now_.load() - start; }
    void holdAlways() {
        hold = [] { return true; };
    }

    std::function<bool()> hold;  // set before the group waits

private:
    std::atomic<std::uint64_t> now_{1'000'000'000};
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Answers like Orvalink: hello with the echo and the unit count, the list
// request with a list message, the state request with the channel's values.
class FakeOrvalink {
public:
    struct Options {
        int units = 2;
        bool answerHello = true;
        bool answerList = true;
        bool answerState = true;
        std::vector<std::string> names{"FLAT", "Alpha", "Beta"};
        // The state request of this global channel is answered only by
        // answerHeldState() (-1: none held).
        int holdStateOf = -1;
    };

    explicit FakeOrvalink(const std::string& path, Options options) : options_(std::move(options)) {
        std::string error;
        started_ = listener_.start(path, [this](std::uint32_t packed) { onMessage(packed); }, error);
    }
    ~FakeOrvalink() { listener_.stop(); }
    FakeOrvalink(const FakeOrvalink&) = delete;
    FakeOrvalink& operator=(const FakeOrvalink&) = delete;
    bool started() const { return started_; }
    void stop() { listener_.stop(); }
    void write(const std::vector<std::uint8_t>& bytes) { listener_.write(bytes); }
    void write(int unit, int channel, int parameter, int value) {
        listener_.write(bridge::encodeValueMessage(unit, channel, parameter, value));
    }

    std::vector<bridge::ValueMessage> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    bool received(const bridge::ValueMessage& m) {
        for (const bridge::ValueMessage& got : messages())
            if (got == m) return true;
        return false;
    }
    bool eventuallyReceived(const bridge::ValueMessage& m) {
        return test::eventually([&] { return received(m); });
    }

    // Answers the held state request, once it came.
    void answerHeldState() {
        int unit = -1, channel = -1;
        {
            std::lock_guard lock(mutex_);
            if (!heldRequest_) {
                released_ = true;
                return;
            }
            unit = heldRequest_->unit;
            channel = heldRequest_->channel;
            heldRequest_.reset();
            released_ = true;
        }
        writeState(unit, channel);
    }

    // The state the server reports for every channel: parameter, wire value.
    static constexpr std::pair<int, int> kState[] = {
        {0, 0}, {1, 2}, {2, 80}, {3, 0}, {4, 7}, {5, 5}, {6, 65}, {10, 3}, {11, 2}, {14, 1}, {15, 1},
    };

private:
    void onMessage(std::uint32_t packed) {
        const auto m = bridge::decodeValueMessage(bridge::unpackValueBytes(packed));
        if (!m) return;
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(*m);
        }
        namespace p = bridge::param;
        if (m->parameter == p::kPresence && m->value >= 2 && m->value < 64 && options_.answerHello) {
            write(0, 0, p::kPresence, bridge::presence::kHello);
            write(0, 0, p::kPresence, bridge::presence::unitCountReply(options_.units));
        } else if (m->parameter == p::kRequest && m->value == bridge::request::kList && options_.answerList) {
            write(bridge::encodeListMessage(m->unit, m->channel, bridge::listPayload(options_.names)));
        } else if (m->parameter == p::kRequest && m->value == bridge::request::kState && options_.answerState) {
            if (m->unit * bridge::kChannelsPerUnit + m->channel == options_.holdStateOf) {
                std::lock_guard lock(mutex_);
                if (!released_) {
                    heldRequest_ = *m;
                    return;
                }
            }
            writeState(m->unit, m->channel);
        }
    }
    void writeState(int unit, int channel) {
        for (const auto& [parameter, value] : kState) write(unit, channel, parameter, value);
    }

    Options options_;
    std::mutex mutex_;
    std::vector<bridge::ValueMessage> messages_;
    std::optional<bridge::ValueMessage> heldRequest_;
    bool released_ = false;
    bool started_ = false;
    bridge::PipeListener listener_;  // last: its thread ends before the rest goes
};

// Binds its channel as the plug-in's instances do.
class BoundInstance final : public framework::Instance {
public:
    BoundInstance(const framework::PluginType& type, framework::Group& group)
        : Instance(type, group),
          port_(dynamic_cast<GroupPorts&>(group).groupPort(globalChannelOfType(type.id).value_or(0))) {}
    ~BoundInstance() override { port_.release(); }

protected:
    void initialise() override { port_.claim(); }

private:
    GroupPort& port_;
};

inline TavoInstanceFactories boundFactories() {
    auto make = [](const framework::PluginType& t, framework::Group& g) -> std::unique_ptr<framework::Instance> {
        return std::make_unique<BoundInstance>(t, g);
    };
    return {make, make};
}

}  // namespace quadrel::plugin::testing
