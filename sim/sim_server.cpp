/*
 * Runs the simulated units' network loop on one background thread. start() binds one UDP socket
 * per unit, one on the broadcast address and, when a control path is set, a Unix control listener;
 * run() then polls them all, passes each datagram to a unit's serve() under the mutex, and sends
 * the reply or queues it. Delayed replies wait in a multimap ordered by due time, which sendDue()
 * drains each turn, and the poll timeout shrinks to the earliest due time. Every flush interval
 * and on stop, flush() collects each unit's dirty state under the lock and writes it to the store
 * outside it. addUnit() must come before start(); stop() sets an atomic flag that the loop checks
 * between polls, then joins.
 */
#include "sim/sim_server.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/protocol.h"
#include "platform/micro_clock.h"
#include "platform/server_socket.h"
#include "sim/control.h"
#include "sim/sim_unit.h"
#include "sim/state_store.h"

namespace quadrel::sim {

using platform::Ipv4Address;
using platform::SocketAddress;

namespace {
// Checked once per loop turn, so a flush can come up to one poll wait later than this interval.
constexpr std::uint64_t kFlushIntervalMicros = 200'000;
// Bounds the wait so that stop() is noticed promptly.
constexpr std::uint64_t kMaxWaitMicros = 20'000;
// Datagrams taken from one socket per turn, so that no unit starves the others.
constexpr int kBurst = 64;
// A control client whose unfinished line grows past this many bytes is sent an error and dropped.
constexpr std::size_t kMaxControlLine = 4096;

// All due times in the delayed queue and lastFlush are in this clock's microseconds.
std::uint64_t nowMicros() { return platform::MicroClock::process().nowMicros(); }
}  // namespace

struct SimServer::Impl {
    // A reply held back by a fault: the index of the unit whose socket sends it, the requester's
    // address, and the reply bytes.
    struct Pending {
        std::size_t unit;
        SocketAddress to;
        Frame bytes;
    };
    // A connected control client, with any received bytes that do not yet end in a newline.
    struct ControlClient {
        std::unique_ptr<platform::UnixStream> stream;
        std::string buffer;
    };

    // Without a state folder no store exists, so flush() does nothing and addUnit() loads nothing.
    explicit Impl(SimOptions o) : options(std::move(o)) {
        if (!options.stateFolder.empty()) store.emplace(options.stateFolder);
    }

    SimOptions options;
    std::optional<StateStore> store;

    // Guards units and running; the socket, client and queue members are used only by the server
    // thread and are not locked.
    std::mutex mutex;
    std::vector<std::unique_ptr<SimUnit>> units;  // the set is fixed once started

    // Owned by the server thread while it runs.
    std::vector<std::unique_ptr<platform::UdpServerSocket>> unitSockets;
    std::unique_ptr<platform::UdpServerSocket> broadcastSocket;
    std::unique_ptr<platform::UnixStreamListener> controlListener;
    std::vector<ControlClient> clients;
    // Keyed by absolute due time; a multimap keeps every reply due at the same moment, in the
    // order they were queued.
    std::multimap<std::uint64_t, Pending> delayed;
    std::uint64_t lastFlush = 0;

    std::thread thread;
    // Atomic because stop() writes it from the caller's thread while run() reads it without the
    // lock.
    std::atomic<bool> stopping{false};
    bool running = false;

    // Takes the lock itself, so serviceControl() must call it without already holding the mutex.
    std::string command(std::string_view line) {
        std::lock_guard lock(mutex);
        return executeControl(units, line);
    }

    void run();
    void receiveOnUnit(std::size_t index);
    void receiveBroadcast();
    void deliver(std::size_t unit, SocketAddress to, std::optional<SimUnit::Delivery> d,
                 std::uint64_t now);
    void sendDue(std::uint64_t now);
    void serviceControl(const platform::PollSet& poll, std::size_t listenerIndex,
                        std::size_t firstClient);
    void flush();
    void trace(std::size_t unit, SocketAddress from, std::span<const std::uint8_t> request,
               const std::optional<SimUnit::Delivery>& d) const;
};

SimServer::SimServer(SimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SimServer::~SimServer() { stop(); }

// The duplicate check, the store load and the push all happen under one lock, so two callers
// cannot add the same address.
bool SimServer::addUnit(Ipv4Address address, std::optional<std::string> name,
                        std::optional<std::uint32_t> identifier, std::string* error) {
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    std::lock_guard lock(impl_->mutex);
    if (impl_->running) return fail("units cannot be added while the server runs");
    for (const auto& u : impl_->units)
        if (u->address() == address) return fail("unit " + address.toString() + " is already there");
    // The default number is the unit's position: the third unit added without a name becomes
    // "QUADREL 3".
    const std::string unitName = name ? *name : "QUADREL " + std::to_string(impl_->units.size() + 1);
    if (unitName.size() > 15) return fail("unit name longer than 15 characters: " + unitName);
    auto unit = std::make_unique<SimUnit>(address, unitName,
                                          identifier ? *identifier : SimUnit::defaultIdentifier(address),
                                          impl_->options.seed);
    if (impl_->store) {
        for (const std::string& w : impl_->store->load(*unit))
            std::fprintf(stderr, "quadrel-sim: warning: %s\n", w.c_str());
        // A name given by the caller wins over the stored one.
        if (name) {
            // The name given by the caller is applied again over the loaded one. The power cycle
            // resets unitInfoChanged_ and the other session state but not unitInfoDirty_, so the
            // new name is written back on the next flush.
            unit->renameFromPanel(*name);
            unit->powerCycle();
        }
    }
    impl_->units.push_back(std::move(unit));
    return true;
}

// Every socket is bound into locals first; on any failure the locals are destroyed on return,
// leaving the members untouched and the server stopped.
bool SimServer::start(std::string& error) {
    Impl& s = *impl_;
    std::lock_guard lock(s.mutex);
    if (s.running) {
        error = "already running";
        return false;
    }
    if (s.units.empty()) {
        error = "no units to simulate";
        return false;
    }
    std::vector<std::unique_ptr<platform::UdpServerSocket>> sockets;
    for (const auto& u : s.units) {
        auto socket = platform::UdpServerSocket::bind(SocketAddress{u->address(), link::kUnitPort}, error);
        if (!socket) return false;
        sockets.push_back(std::move(socket));
    }
    auto broadcast =
        platform::UdpServerSocket::bind(SocketAddress{Ipv4Address::broadcast(), link::kUnitPort}, error);
    if (!broadcast) return false;
    std::unique_ptr<platform::UnixStreamListener> listener;
    if (!s.options.controlPath.empty()) {
        listener = platform::UnixStreamListener::listen(s.options.controlPath, error);
        if (!listener) return false;
    }
    s.unitSockets = std::move(sockets);
    s.broadcastSocket = std::move(broadcast);
    s.controlListener = std::move(listener);
    // Reset so that a server stopped earlier can be started again.
    s.stopping = false;
    s.lastFlush = nowMicros();
    s.running = true;
    // The thread holds a reference to the Impl; this is sound because stop(), also run by the
    // destructor, joins before impl_ is freed.
    s.thread = std::thread([&s] { s.run(); });
    return true;
}

void SimServer::stop() {
    Impl& s = *impl_;
    {
        std::lock_guard lock(s.mutex);
        // The lock is dropped before joining because the server thread takes the same mutex for
        // every request and flush; holding it here would deadlock the join.
        if (!s.running) return;
    }
    s.stopping = true;
    if (s.thread.joinable()) s.thread.join();
    std::lock_guard lock(s.mutex);
    s.running = false;
}

std::string SimServer::command(std::string_view line) { return impl_->command(line); }

// f runs with the mutex held, so a call from f to command() or withUnit() would lock it again on
// the same thread.
bool SimServer::withUnit(Ipv4Address address, const std::function<void(SimUnit&)>& f) {
    std::lock_guard lock(impl_->mutex);
    for (auto& u : impl_->units) {
        if (u->address() == address) {
            f(*u);
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ server thread

void SimServer::Impl::run() {
    // The poll set is rebuilt every turn because control clients come and go between turns.
    platform::PollSet poll;
    while (!stopping) {
        std::uint64_t now = nowMicros();
        sendDue(now);
        if (now - lastFlush >= kFlushIntervalMicros) {
            flush();
            lastFlush = now;
        }
        std::uint64_t wait = kMaxWaitMicros;
        if (!delayed.empty()) {
            const std::uint64_t due = delayed.begin()->first;
            // With the earliest reply due 5000 µs from now the wait is 5000; if it is already due
            // the wait is 0 and poll returns at once.
            wait = due <= now ? 0 : std::min(wait, due - now);
        }
        poll.clear();
        for (const auto& socket : unitSockets) poll.add(socket->handle());
        const std::size_t broadcastIndex = poll.add(broadcastSocket->handle());
        // SIZE_MAX marks the absence of a listener; serviceControl() checks controlListener before
        // reading this index.
        const std::size_t listenerIndex =
            controlListener ? poll.add(controlListener->handle()) : SIZE_MAX;
        // Client handles follow the broadcast socket and the listener: with 3 units the broadcast
        // index is 3, the listener 4 and the first client 5, or 4 when there is no listener.
        const std::size_t firstClient = broadcastIndex + (controlListener ? 2 : 1);
        for (const auto& c : clients) poll.add(c.stream->handle());
        // A failed poll leaves the loop the same way stop does, so state is still flushed and the
        // sockets closed.
        if (!poll.wait(wait)) {
            std::fprintf(stderr, "quadrel-sim: waiting for sockets failed\n");
            break;
        }
        for (std::size_t i = 0; i < unitSockets.size(); ++i)
            if (poll.readable(i)) receiveOnUnit(i);
        if (poll.readable(broadcastIndex)) receiveBroadcast();
        serviceControl(poll, listenerIndex, firstClient);
    }
    // Queued delayed replies are discarded, not sent, and clients are closed before the final
    // flush.
    delayed.clear();
    clients.clear();
    flush();
    controlListener.reset();
    broadcastSocket.reset();
    unitSockets.clear();
}

void SimServer::Impl::receiveOnUnit(std::size_t index) {
    std::array<std::uint8_t, 2048> buffer{};
    for (int n = 0; n < kBurst; ++n) {
        SocketAddress from;
        const auto length = unitSockets[index]->receive(buffer, from);
        if (!length) return;
        // The min keeps the span inside the buffer even if the reported length exceeds it.
        const auto request = std::span(buffer).first(std::min(*length, buffer.size()));
        const std::uint64_t now = nowMicros();
        std::optional<SimUnit::Delivery> d;
        {
            // The lock covers only serve(), so tracing and sending happen without holding it.
            std::lock_guard lock(mutex);
            d = units[index]->serve(request, from.address, now, false);
        }
        trace(index, from, request, d);
        deliver(index, from, std::move(d), now);
    }
}

void SimServer::Impl::receiveBroadcast() {
    std::array<std::uint8_t, 2048> buffer{};
    for (int n = 0; n < kBurst; ++n) {
        SocketAddress from;
        const auto length = broadcastSocket->receive(buffer, from);
        if (!length) return;
        const auto request = std::span(buffer).first(std::min(*length, buffer.size()));
        const std::uint64_t now = nowMicros();
        // Every unit on the network hears it and answers from its own address.
        for (std::size_t i = 0; i < unitSockets.size(); ++i) {
            std::optional<SimUnit::Delivery> d;
            {
                std::lock_guard lock(mutex);
                d = units[i]->serve(request, from.address, now, true);
            }
            trace(i, from, request, d);
            deliver(i, from, std::move(d), now);
        }
    }
}

void SimServer::Impl::deliver(std::size_t unit, SocketAddress to,
                              std::optional<SimUnit::Delivery> d, std::uint64_t now) {
    // A reply due now is sent at once with its send result ignored; otherwise it is queued at an
    // absolute time, e.g. now 1 000 000 plus delay 30 000 gives 1 030 000.
    if (!d) return;
    if (d->delayMicros == 0) {
        (void)unitSockets[unit]->sendTo(d->reply, to);
        return;
    }
    delayed.emplace(now + d->delayMicros, Pending{unit, to, std::move(d->reply)});
}

void SimServer::Impl::sendDue(std::uint64_t now) {
    // The map is ordered by due time, so the loop stops at the first entry still in the future.
    while (!delayed.empty() && delayed.begin()->first <= now) {
        const Pending& p = delayed.begin()->second;
        (void)unitSockets[p.unit]->sendTo(p.bytes, p.to);
        delayed.erase(delayed.begin());
    }
}

void SimServer::Impl::serviceControl(const platform::PollSet& poll, std::size_t listenerIndex,
                                     std::size_t firstClient) {
    // Clients first: their indices in the poll set refer to the list as it was.
    std::vector<bool> closed(clients.size(), false);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!poll.readable(firstClient + i)) continue;
        ControlClient& c = clients[i];
        std::array<char, 1024> chunk{};
        std::size_t count = 0;
        using RS = platform::UnixStream::ReadStatus;
        // Reads until the stream would block, appending everything already arrived; a close marks
        // the client for removal, yet lines already buffered are still answered below.
        for (RS rs; (rs = c.stream->receive(chunk, count)) != RS::WouldBlock;) {
            if (rs == RS::Closed) {
                closed[i] = true;
                break;
            }
            c.buffer.append(chunk.data(), count);
        }
        std::size_t eol;
        while ((eol = c.buffer.find('\n')) != std::string::npos) {
            // The newline is stripped before the command runs and added back to its reply; a
            // failed send marks the client closed.
            const std::string reply = command(std::string_view(c.buffer).substr(0, eol)) + "\n";
            c.buffer.erase(0, eol + 1);
            if (!c.stream->sendAll(reply)) closed[i] = true;
        }
        // Only an unfinished line can remain here, so this bounds how much one client can buffer.
        if (c.buffer.size() > kMaxControlLine) {
            (void)c.stream->sendAll(std::string_view("error: line too long\n"));
            closed[i] = true;
        }
    }
    // Erasing from the back keeps the lower indices in closed valid as clients are removed.
    for (std::size_t i = clients.size(); i-- > 0;)
        if (closed[i]) clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
    if (controlListener && poll.readable(listenerIndex)) {
        // New clients go at the end of the list and join the poll set on the next turn.
        while (auto stream = controlListener->accept())
            clients.push_back(ControlClient{std::move(stream), {}});
    }
}

void SimServer::Impl::flush() {
    if (!store) return;
    std::vector<std::pair<Ipv4Address, DirtyState>> changes;
    {
        std::lock_guard lock(mutex);
        for (auto& u : units) {
            // takeDirtyState() clears the unit's flags, so each change is collected once; store
            // warnings are printed, not raised.
            DirtyState d = u->takeDirtyState();
            if (!d.empty()) changes.emplace_back(u->address(), std::move(d));
        }
    }
    // Disk writes happen outside the lock, so control commands are not held up.
    for (const auto& [address, state] : changes)
        for (const std::string& w : store->save(address, state))
            std::fprintf(stderr, "quadrel-sim: warning: %s\n", w.c_str());
}

void SimServer::Impl::trace(std::size_t unit, SocketAddress from,
                            std::span<const std::uint8_t> request,
                            const std::optional<SimUnit::Delivery>& d) const {
    if (!options.verbose) return;
    // Units are numbered from 1 in the trace; the status shown is the reply's second byte, or 0
    // when the reply is shorter.
    const std::string who = std::to_string(unit + 1);
    if (!d) {
        std::fprintf(stderr, "unit %s <- %s:%u opcode %d (%zu bytes): no reply\n", who.c_str(),
                     from.address.toString().c_str(), from.port,
                     request.empty() ? -1 : request[0], request.size());
        return;
    }
    std::fprintf(stderr, "unit %s <- %s:%u opcode %d (%zu bytes): status %u, %zu bytes%s\n",
                 who.c_str(), from.address.toString().c_str(), from.port,
                 request.empty() ? -1 : request[0], request.size(),
                 d->reply.size() > 1 ? d->reply[1] : 0u, d->reply.size(),
                 d->delayMicros ? " (delayed)" : "");
}

}  // namespace quadrel::sim
