/*
 * Implements the group shared by all Tavo instances in a host process. At construction it opens
 * the pipe, says hello and makes one Port for every global channel. A Port turns a global channel
 * index into unit and channel and forwards each operation to the group. ClaimedChannel ties a
 * claim to an object's lifetime: making it claims, destroying it releases. createInstance reserves
 * a channel's claim slot atomically before an instance is built. The claims_ atomics and the
 * tables_ filled by the reader thread are the state that host threads and the reader share.
 */
#include "plugin/tavo/tavo_group.h"

#include <utility>

#include "plugin/framework/instance.h"
#include "plugin/tavo/tavo_editor_layout.h"

namespace quadrel::plugin {

namespace {

using bridge::kChannelsPerUnit;

// Checks that a unit and channel pair lies within the bridge's limits before it is used to index
// the per-channel arrays.
bool validAddress(int unit, int channel) {
    return unit >= 0 && unit < bridge::kMaxUnits && channel >= 0 && channel < kChannelsPerUnit;
}

}  // namespace

class CTavoGroup::Port final : public GroupPort {
public:
    Port(CTavoGroup& group, int globalChannel) : group_(group), index_(globalChannel) {}
    int globalChannel() const override { return index_; }
    // A global channel is unit * kChannelsPerUnit + channel, so the quotient gives the unit and
    // the remainder gives the channel.
    void claim() override { group_.claim(index_ / kChannelsPerUnit, index_ % kChannelsPerUnit); }
    void release() override { group_.release(index_ / kChannelsPerUnit, index_ % kChannelsPerUnit); }
    void sendAndStore(int parameter, int wireValue) override {
        group_.sendAndStore(index_, parameter, wireValue);
    }
    bridge::ChannelRecord state() const override { return group_.channelStateRecord(index_); }
    // As a nested class, Port reaches the group's private tables directly; no group method clears
    // a single received bit.
    void clearReceived(int parameter) override { group_.tables_.clearReceivedBit(index_, parameter); }
    UnitNamesText unitNames() const override { return group_.emulationList(index_ / kChannelsPerUnit); }
    platform::Clock& clock() const override { return group_.clock_; }

private:
    CTavoGroup& group_;
    int index_;
};

// What an instance holds of its channel, over the group's port: the claim
// is made when it is taken and released when it is dropped.
class ClaimedChannel final : public ChannelPort {
public:
    // The constructor claims through the port, which may block for up to two 5-second waits.
    // Copying is deleted so that each claim is released exactly once, by the destructor.
    ClaimedChannel(CTavoGroup& group, GroupPort& port) : group_(group), port_(port) { port_.claim(); }
    ~ClaimedChannel() override { port_.release(); }
    ClaimedChannel(const ClaimedChannel&) = delete;
    ClaimedChannel& operator=(const ClaimedChannel&) = delete;

    bool bound() const override { return group_.connected(); }
    bool pipeOpen() const override { return group_.pipeOpen(); }
    void sendAndStore(int parameter, int wire) override { port_.sendAndStore(parameter, wire); }
    bridge::ChannelRecord record() const override { return port_.state(); }
    // Each set bit p below kCount clears parameter p's received flag. For example, bits 0x5 clear
    // parameters 0 and 2; higher bits are ignored.
    void clearReceived(std::uint32_t bits) override {
        for (int p = 0; p < bridge::param::kCount; ++p)
            if (bits & (1u << p)) port_.clearReceived(p);
    }
    UnitNamesText emulationList() const override { return port_.unitNames(); }

private:
    CTavoGroup& group_;
    GroupPort& port_;
};

void CTavoGroup::registerViewClasses(framework::ViewFactory& factory) { registerTavoViewClasses(factory); }

CTavoGroup::CTavoGroup(framework::HostServices& host, const std::string& pipePath,
                       platform::Clock& clock, TavoInstanceFactories factories)
    : Group(host), clock_(clock), factories_(std::move(factories)) {
    framework::Identity& id = identity();
    id.manufacturerNames = "Brightholt, Inc.\nhbvn\n\n";
    id.manufacturerId = framework::fourCharCode("HbVn");
    id.productNames = "Quadrel Plug-In\nQuadrel\nQuadrel\n\n";
    id.productId = kTavoProductId;
    id.attributes = {25};
    // Every global channel gets its Port before anything else runs, so groupPort always has one to
    // return.
    for (int i = 0; i < bridge::kMaxChannels; ++i)
        ports_[static_cast<std::size_t>(i)] = std::make_unique<Port>(*this, i);

    // This is the only assignment, so a failed open leaves the group offline for its lifetime, and
    // send drops every message.
    connected_ = reader_.open(pipePath);
    // This starts the 5-second window in which registerTypes waits for the unit count that the
    // hello below asks for.
    startMicros_ = clock_.nowMicros();
    send(0, 0, bridge::param::kPresence, bridge::presence::kHello);
}

CTavoGroup::~CTavoGroup() {
    // The goodbye goes out before the pipe is closed; once it is closed nothing can be sent.
    send(0, 0, bridge::param::kPresence, bridge::presence::kGoodbye);
    reader_.close();
}

bool CTavoGroup::claimed(int globalChannel) const {
    if (globalChannel < 0 || globalChannel >= bridge::kMaxChannels) return false;
    return claims_[static_cast<std::size_t>(globalChannel)].load() != 0;
}

template <class Done>
bool CTavoGroup::waitFor(Done done) {
    // done is tested before any sleep, so a condition that is already true returns at once. A
    // condition that never comes true is polled about 50 times before the wait gives up.
    const std::uint64_t start = clock_.nowMicros();
    for (;;) {
        if (done()) return true;
        if (!reader_.isOpen() || clock_.nowMicros() - start >= kAnswerWaitMicros) return false;
        clock_.sleepMicros(kPollMicros);
    }
}

void CTavoGroup::claim(int unit, int channel) {
    // Offline nothing is stored, which is why no claims are recorded without Orvalink.
    if (!connected_ || !validAddress(unit, channel)) return;
    const int index = unit * kChannelsPerUnit + channel;
    // createInstance may already have set this slot with its exchange; setting it again does no
    // harm.
    claims_[static_cast<std::size_t>(index)].store(1);
    send(unit, channel, bridge::param::kClaim, bridge::claim::kClaim);

    // The old list and received bits are cleared before the requests, so an earlier answer cannot
    // satisfy the waits below.
    tables_.clearList(unit);
    tables_.clearReceivedMask(index);
    send(unit, channel, bridge::param::kRequest, bridge::request::kList);
    // Without a list within 5 s the state is never requested, but the claim stays recorded.
    if (!waitFor([&] { return tables_.hasList(unit); })) return;

    send(unit, channel, bridge::param::kRequest, bridge::request::kState);
    // The result is ignored: after 5 s the channel goes on with whatever state has arrived.
    waitFor([&] { return tables_.received(index, kFullStateMask); });
}

// Release does not check connected_. Offline, send drops the message, but the claim slot is
// cleared either way.
void CTavoGroup::release(int unit, int channel) {
    if (!validAddress(unit, channel)) return;
    send(unit, channel, bridge::param::kClaim, bridge::claim::kRelease);
    claims_[static_cast<std::size_t>(unit * kChannelsPerUnit + channel)].store(0);
}

void CTavoGroup::sendAndStore(int globalChannel, int parameter, int value) {
    if (globalChannel < 0 || globalChannel >= bridge::kMaxChannels) return;
    send(globalChannel / kChannelsPerUnit, globalChannel % kChannelsPerUnit, parameter, value);
    // The value is stored even when send dropped it, so the tables show what was last set, sent or
    // not.
    tables_.storeSent(globalChannel, parameter, value);
}

void CTavoGroup::send(int unit, int channel, int parameter, int value) {
    if (!connected_) return;
    const bridge::ValueBytes bytes = bridge::encodeValueMessage(unit, channel, parameter, value);
    reader_.send(bytes);
}

GroupPort& CTavoGroup::groupPort(int globalChannel) {
    // An out-of-range index falls back to port 0 rather than failing, since a reference must be
    // returned.
    const int index = globalChannel >= 0 && globalChannel < bridge::kMaxChannels ? globalChannel : 0;
    return *ports_[static_cast<std::size_t>(index)];
}

void CTavoGroup::registerTypes(framework::TypeRegistry& registry) {
    // Orvalink answers a hello at once; a short wait covers a busy server.
    while (tables_.channelCount() < 0 && reader_.isOpen() &&
           clock_.nowMicros() - startMicros_ < kAnswerWaitMicros)
        clock_.sleepMicros(kPollMicros);
    // Without a report, a single channel's types are offered.
    const int channels = tables_.channelCount() < 0 ? 1 : tables_.channelCount();
    registerTavoTypes(registry, channels, factories_);
}

std::unique_ptr<ChannelPort> CTavoGroup::claimChannel(int globalChannel) {
    if (globalChannel < 0 || globalChannel >= bridge::kMaxChannels) return nullptr;
    return std::make_unique<ClaimedChannel>(*this, groupPort(globalChannel));
}

framework::CreatedInstance CTavoGroup::createInstance(const framework::PluginType& type) {
    const std::optional<int> index = globalChannelOfType(type.id);
    // Only with Orvalink are claims kept; the channel is taken here already
    // so that two host threads inserting it at once cannot both have it.
    const bool reserved = index && connected_ && claims_[static_cast<std::size_t>(*index)].exchange(1) == 0;
    if (index && connected_ && !reserved) {
        host().showMessage("", kChannelTakenMessage);
        return {nullptr, framework::kInstanceRefused};
    }
    framework::CreatedInstance created = Group::createInstance(type);
    // If the base class made no instance, the reservation is undone so the channel can be taken
    // again.
    if (!created.instance && reserved) claims_[static_cast<std::size_t>(*index)].store(0);
    return created;
}

}  // namespace quadrel::plugin
