// CTavoGroup: the Tavo module's one group per host process. It is the pipe
// client towards Orvalink and keeps what the module's instances share: the
// channel claims, each channel's state as Orvalink reports it, and each
// unit's emulation names. It offers one plug-in type set per channel that
// Orvalink reported (waiting up to 5 seconds for the unit count) and refuses
// a second instance for a channel already claimed in this host session.
//
// Without Orvalink at construction the group works on alone: one channel
// (Unit 1 Chn 1) is offered, claims are not recorded, nothing is sent. It
// never reconnects; when Orvalink goes away later, sends are dropped.
//
// Threads: host threads construct, register, create instances, claim, send
// and read; the reader thread (pipe_reader.h) fills the shared tables. Every
// wait polls every 100 ms on the injected clock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "plugin/tavo/channel_ports.h"
#include "plugin/tavo/page_table.h"
#include "plugin/framework/group.h"
#include "plugin/tavo/pipe_reader.h"
#include "plugin/tavo/shared_tables.h"
#include "plugin/tavo/tavo_types.h"

namespace quadrel::plugin {

inline constexpr std::string_view kChannelTakenMessage =
    "Sorry, that Quadrel channel is already being controlled by a plug-in elsewhere in this session!";
// The received bits a claim waits for: parameters 0-6, 10, 11, 14 and 15.
inline constexpr std::uint32_t kFullStateMask = 0xCC7F;
inline constexpr std::uint64_t kPollMicros = 100'000;
inline constexpr std::uint64_t kAnswerWaitMicros = 5'000'000;

class CTavoGroup final : public framework::Group, public GroupPorts, public ChannelPorts {
public:
    // Connects to the pipe at `pipePath` and says hello. The factories build
    // the offline and real-time instances of the registered types.
    CTavoGroup(framework::HostServices& host, const std::string& pipePath, platform::Clock& clock,
               TavoInstanceFactories factories);
    // Says goodbye and closes the pipe (ending the reader).
    ~CTavoGroup() override;

    // Set once, when the pipe was opened at construction; never cleared.
    bool connected() const { return connected_; }
    // Connected, and Orvalink has not gone away since. Any thread.
    bool pipeOpen() const { return connected_ && reader_.isOpen(); }
    // -1 while Orvalink has not reported its units.
    int channelCount() const { return tables_.channelCount(); }
    bool claimed(int globalChannel) const;

    // ---- The instances' operations ----
    UnitNamesText emulationList(int unit) const { return tables_.unitNames(unit); }
    bridge::ChannelRecord channelStateRecord(int globalChannel) const {
        return tables_.state(globalChannel);
    }
    // Binds: claim, ask for the unit's list (wait up to 5 s), then for the
    // channel's full state (wait up to 5 s). Nothing at all without Orvalink.
    void claim(int unit, int channel);
    void release(int unit, int channel);
    void sendAndStore(int globalChannel, int parameter, int value);
    void send(int unit, int channel, int parameter, int value);

    GroupPort& groupPort(int globalChannel) override;
    // An instance's hold on its channel: claimed now, released when dropped.
    std::unique_ptr<ChannelPort> claimChannel(int globalChannel) override;
    platform::Clock& clock() const { return clock_; }

protected:
    void registerViewClasses(framework::ViewFactory& factory) override;
    void registerTypes(framework::TypeRegistry& registry) override;
    framework::CreatedInstance createInstance(const framework::PluginType& type) override;
    std::string pageTable(framework::FourCharCode typeId) const override { return pageTableFor(typeId); }
    std::size_t pageTableLength(framework::FourCharCode) const override { return kPageTableLength; }

private:
    class Port;
    // Polls `done` every 100 ms for at most 5 s from now; false when it did
    // not come true (or the pipe closed meanwhile).
    template <class Done>
    bool waitFor(Done done);

    platform::Clock& clock_;
    TavoInstanceFactories factories_;
    SharedTables tables_;
    PipeReader reader_{tables_};
    bool connected_ = false;
    std::uint64_t startMicros_ = 0;
    std::array<std::atomic<std::uint8_t>, bridge::kMaxChannels> claims_{};
    std::array<std::unique_ptr<Port>, bridge::kMaxChannels> ports_;
};

}  // namespace quadrel::plugin
