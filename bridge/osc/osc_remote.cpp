// Receiving, answering and feeding the subscribers.
#include "bridge/osc/osc_remote.h"

#include <algorithm>

namespace quadrel::osc {

namespace {

// The indicator meter is divided by this: a meter of 63.5 gives a level of 0.5.
constexpr double kMeterFullScale = 127.0;

// Fixed-width names are padded, so trailing spaces and NULs are dropped: "Drums   " becomes
// "Drums".
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

OscRemote::OscRemote(OscContext context) : context_(context) {}

// Returns false only when the packet cannot be decoded; otherwise each message is handled in
// order, each with its own refusal if it has one.
bool OscRemote::received(const platform::SocketAddress& from, std::span<const std::uint8_t> bytes) {
    const DecodeResult decoded = decodePacket(bytes);
    if (!decoded.ok) return false;
    for (const OscMessage& m : decoded.messages) handle(from, m);
    return true;
}

// A unit without a controller reports the default image and the status its record holds; its
// buses, meters and clips keep their defaults.
UnitSnapshot OscRemote::snapshot(int unit) {
    UnitSnapshot s;
    units::ActiveEntry& entry = context_.units.entry(static_cast<std::size_t>(unit));
    const units::UnitController* c = context_.units.controller(static_cast<std::size_t>(unit));
    s.name = trimmed(entry.record.nameText());
    if (c == nullptr) {
        s.image = units::ParameterImage::defaultImage();
        s.status = statusText(entry.record.status, false);
        return s;
    }
    s.image = c->current();
    s.status = statusText(c->status(), c->hasLink());
    for (int ch = 0; ch < kOscChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        s.bus[i] = context_.linking.busOf(unit * kOscChannels + ch);
        const units::ChannelIndicators& ind = c->indicators(ch);
        const double level = std::clamp(ind.meter / kMeterFullScale, 0.0, 1.0);
        // level == level is false only for NaN, which clamp does not remove; NaN is reported as 0.
        s.meter[i] = static_cast<float>(level == level ? level : 0.0);
        s.clip[i] = ind.clip;
    }
    return s;
}

void OscRemote::reply(const platform::SocketAddress& to, OscMessage message) {
    context_.outbox.send(to, encodeMessage(message));
}

// Every refusal is counted and answered on /quadrel/error with "path: reason".
void OscRemote::refuse(const platform::SocketAddress& to, const std::string& path, const std::string& why) {
    ++refusals_;
    reply(to, OscMessage{"/quadrel/error", {OscArg::text(path + ": " + why)}});
}

// Checks run in this order: address, subscribe, unit count, unit range, actions, queries,
// read-only, argument count, then apply.
void OscRemote::handle(const platform::SocketAddress& from, const OscMessage& m) {
    const ParsedAddress parsed = parseAddress(m.path);
    if (!parsed.target) return refuse(from, m.path, parsed.error);
    const Target& t = *parsed.target;
    if (t.setting == Setting::Subscribe) return subscribe(from, m);
    // Addresses stop at 32 units, so no more are reported even when more are known.
    const int count = static_cast<int>(std::min<std::size_t>(context_.units.count(), kMaxOscUnits));
    if (t.setting == Setting::Units) {
        if (!m.args.empty()) return refuse(from, m.path, "read-only");
        return reply(from, OscMessage{m.path, {OscArg::integer(count)}});
    }
    if (t.unit >= count)
        return refuse(from, m.path, "no unit " + std::to_string(t.unit + 1) + " (there are " +
                                        std::to_string(count) + ")");
    if (isAction(t.setting)) {
        // A button sends its press and its release: only a press acts.
        if (m.args.size() > 1) return refuse(from, m.path, "takes no arguments");
        if (!m.args.empty()) {
            const OscArg& a = m.args[0];
            if (a.tag != 'i' && a.tag != 'f' && a.tag != 'T' && a.tag != 'F')
                return refuse(from, m.path, "takes no arguments");
            // A release (false or zero) is ignored without an answer; no argument at all counts as
            // a press.
            if (a.tag == 'F' || (a.tag == 'i' && a.i == 0) || (a.tag == 'f' && a.f == 0.0f)) return;
        }
        if (const auto error = apply(t, OscArg{})) refuse(from, m.path, *error);
        return;
    }
    if (m.args.empty()) {  // a query
        // A query is answered on the same path with the current value.
        return reply(from, OscMessage{m.path, {valueOf(snapshot(t.unit), t.setting, t.channel)}});
    }
    if (isReadOnly(t.setting)) return refuse(from, m.path, "read-only");
    if (m.args.size() != 1) return refuse(from, m.path, "takes one value");
    if (const auto error = apply(t, m.args[0])) refuse(from, m.path, *error);
}

void OscRemote::subscribe(const platform::SocketAddress& from, const OscMessage& m) {
    // Without a port argument, updates go back to the port the request came from.
    platform::SocketAddress to = from;
    if (m.args.size() > 1) return refuse(from, m.path, "takes at most a port");
    if (m.args.size() == 1) {
        const OscArg& a = m.args[0];
        if (a.tag != 'i') return refuse(from, m.path, "the port is an int");
        if (a.i < 1 || a.i > 65535) return refuse(from, m.path, "the port is 1 to 65535");
        to.port = static_cast<std::uint16_t>(a.i);
    }
    // Those listening already hear what changed up to now first, so the
    // state the new subscriber is given is what everybody has heard.
    std::vector<OscMessage> changes;
    if (!subscribers_.empty()) collectChanges(changes);
    if (!changes.empty()) sendToSubscribers(changes);
    const std::uint64_t now = context_.clock.nowMicros();
    const Subscribers::Outcome outcome = subscribers_.subscribe(to, now);
    if (outcome == Subscribers::Outcome::Full)
        return refuse(from, m.path, "too many subscribers (at most " + std::to_string(kMaxSubscribers) + ")");
    // Renewing an existing subscription sends no state again.
    if (outcome == Subscribers::Outcome::Renewed) return;
    // With no earlier subscribers, this fills announced_ with the current state without producing
    // messages, because it is the first announcement.
    if (announced_.empty()) collectChanges(changes);  // nobody listened: the state now
    std::vector<OscMessage> state;
    // The state comes from announced_, not a fresh snapshot, so it matches what the other
    // subscribers have heard.
    const int count = static_cast<int>(announced_.size());
    state.push_back(OscMessage{"/quadrel/units", {OscArg::integer(count)}});
    for (int u = 0; u < count; ++u) {
        std::vector<OscMessage> unit = unitState(u, announced_[static_cast<std::size_t>(u)]);
        state.insert(state.end(), std::make_move_iterator(unit.begin()), std::make_move_iterator(unit.end()));
    }
    // The full state goes only to the new subscriber.
    for (std::vector<std::uint8_t>& packet : encodePackets(state)) context_.outbox.send(to, std::move(packet));
}

// Compares each unit's current snapshot with the last one announced, appends messages for the
// differences, then stores the snapshot. On the first call nothing is appended.
void OscRemote::collectChanges(std::vector<OscMessage>& out) {
    const std::size_t count = std::min<std::size_t>(context_.units.count(), kMaxOscUnits);
    // The first announcement is the state a new subscriber is given whole.
    const bool first = announced_.empty();
    if (count != announced_.size() && !first)
        out.push_back(OscMessage{"/quadrel/units", {OscArg::integer(static_cast<std::int32_t>(count))}});
    // For example, 3 units announced and 4 present gives known = 3, and unit 3 is sent whole. When
    // units leave, resize drops their snapshots.
    const std::size_t known = std::min(count, announced_.size());
    announced_.resize(count);
    for (std::size_t u = 0; u < count; ++u) {
        UnitSnapshot now = snapshot(static_cast<int>(u));
        if (u < known) {
            appendChanges(static_cast<int>(u), announced_[u], now, out);
        } else if (!first) {
            // A unit that was not there: all of it.
            std::vector<OscMessage> all = unitState(static_cast<int>(u), now);
            out.insert(out.end(), std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()));
        }
        announced_[u] = std::move(now);
    }
}

void OscRemote::sendToSubscribers(std::span<const OscMessage> messages) {
    if (messages.empty()) return;
    // Encoded once for everybody.
    const std::vector<std::vector<std::uint8_t>> packets = encodePackets(messages);
    for (const Subscriber& s : subscribers_.list())
        for (const std::vector<std::uint8_t>& packet : packets) context_.outbox.send(s.to, packet);
}

void OscRemote::pollTicked() {
    // Expiry comes first. When nobody is left, the announced state is forgotten so the next
    // subscriber is given a fresh state.
    subscribers_.expire(context_.clock.nowMicros());
    if (subscribers_.empty()) {
        announced_.clear();
        return;
    }
    std::vector<OscMessage> out;
    collectChanges(out);
    // appendMeters is given each snapshot that collectChanges has just stored.
    for (std::size_t u = 0; u < announced_.size(); ++u) appendMeters(static_cast<int>(u), announced_[u], out);
    sendToSubscribers(out);
}

}  // namespace quadrel::osc
