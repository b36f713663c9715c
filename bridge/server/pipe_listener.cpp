#include "bridge/server/pipe_listener.h"

#include <array>
#include <mutex>

#include "bridge/pipe_protocol.h"
#include "bridge/server/pipe_outbox.h"
#include "platform/micro_clock.h"
#include "platform/pipe_socket.h"

namespace quadrel::bridge {

struct PipeListener::State {
    std::unique_ptr<platform::PipeServer> server;  // the pipe thread's, until it is joined
    platform::WakeSignal wake;
    // Tells the pipe thread that messages have started to wait for the
    // client's socket (or the client was given up): it then waits for room.
    platform::WakeSignal nudge;
    OnMessage onMessage;
    std::thread thread;
    std::atomic<bool> connected{false};

    // The connection as the writing thread sends to it, and what waits for
    // it. The lock is held for sends that do not wait, never for a wait.
    std::mutex mutex;
    std::shared_ptr<platform::PipeConnection> connection;
    PipeOutbox outbox;

    void run();
    // Reads until the client leaves or is given up (false) or the thread is
    // asked to end (true).
    bool serve(platform::PipeConnection& connection);
};

namespace {
std::uint64_t nowMicros() { return platform::MicroClock::process().nowMicros(); }

PipeOutbox::TrySend sendTo(platform::PipeConnection& connection) {
    return [&connection](std::span<const std::uint8_t> m) { return connection.trySend(m); };
}
}  // namespace

void PipeListener::State::run() {
    for (;;) {
        if (server->waitForClient(wake) != platform::PipeWait::Ready) return;
        std::shared_ptr<platform::PipeConnection> client = server->accept();
        std::string error;
        if (client) {
            {
                std::lock_guard lock(mutex);
                connection = client;
                outbox.reset();
            }
            connected = true;
            const bool stopping = serve(*client);
            connected = false;
            {
                std::lock_guard lock(mutex);
                connection.reset();
                outbox.reset();
            }
            client->shutdown();  // the client sees the end at once
            if (stopping) return;
        }
        // A pipe that cannot be served again leaves the program without
        // plug-in support, silently.
        if (!server->listenAgain(error)) return;
    }
}

bool PipeListener::State::serve(platform::PipeConnection& client) {
    // A message longer than this read buffer ends the connection.
    std::array<std::uint8_t, 4> buffer{};
    const PipeOutbox::TrySend send = sendTo(client);
    for (;;) {
        // Whatever woke the thread (room in the socket, the first message
        // to wait, the end of the client's time), what waits goes out as far
        // as the client has made room. Trying before judging matters: the
        // socket says it is writable only once most of its buffer is free,
        // so a client that read only a little in its second has made room
        // without saying so, and is still reading.
        bool waiting = false;
        std::int64_t timeout = -1;
        {
            std::lock_guard lock(mutex);
            const std::uint64_t now = nowMicros();
            outbox.flush(now, send);
            if (outbox.givenUp(now)) return false;  // it stopped reading: let it go
            waiting = outbox.pending();
            if (waiting) timeout = static_cast<std::int64_t>(outbox.microsLeft(now));
        }
        const platform::PipeEvents events = client.wait(wake, nudge, waiting, timeout);
        if (events.woken) return true;
        if (events.failed) return false;
        if (!events.readable) continue;
        std::size_t length = 0;
        if (client.receive(buffer, length) != platform::PipeConnection::ReadStatus::Message)
            return false;
        if (length == kValueMessageSize)
            onMessage(packValueBytes({buffer[0], buffer[1], buffer[2]}));
    }
}

PipeListener::PipeListener() = default;

PipeListener::~PipeListener() { stop(); }

bool PipeListener::start(const std::string& path, OnMessage onMessage, std::string& error) {
    if (state_) {
        error = "the pipe is already served";
        return false;
    }
    if (path.empty()) {
        error = "no private runtime folder for the pipe ($XDG_RUNTIME_DIR is not set and "
                "/tmp/orvalink-UID is not the user's own folder with mode 0700)";
        return false;
    }
    auto state = std::make_unique<State>();
    if (!state->wake.valid() || !state->nudge.valid()) {
        error = "cannot make the pipe thread's wake-up signal";
        return false;
    }
    state->server = platform::PipeServer::open(path, error);
    if (!state->server) return false;
    state->onMessage = std::move(onMessage);
    State* s = state.get();
    state->thread = std::thread([s] { s->run(); });
    state_ = std::move(state);
    return true;
}

void PipeListener::stop() {
    if (!state_) return;
    state_->wake.signal();
    if (state_->thread.joinable()) state_->thread.join();
    state_->connection.reset();
    state_->server.reset();  // closes and removes the socket file
    state_.reset();
}

bool PipeListener::connected() const { return state_ && state_->connected; }

void PipeListener::write(std::span<const std::uint8_t> message) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (!state_->connection) return;
    const bool wasWaiting = state_->outbox.pending();
    const PipeOutbox::Written written =
        state_->outbox.write(message, nowMicros(), sendTo(*state_->connection));
    if ((written == PipeOutbox::Written::Queued && !wasWaiting) || written == PipeOutbox::Written::Dropped)
        state_->nudge.signal();
}

}  // namespace quadrel::bridge
