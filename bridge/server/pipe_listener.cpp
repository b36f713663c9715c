#include "bridge/server/pipe_listener.h"

#include <array>
#include <mutex>

#include "bridge/pipe_protocol.h"
#include "platform/pipe_socket.h"

namespace quadrel::bridge {

struct PipeListener::State {
    std::unique_ptr<platform::PipeServer> server;  // the pipe thread's, until it is joined
    platform::WakeSignal wake;
    OnMessage onMessage;
    std::thread thread;
    std::atomic<bool> connected{false};

    // The connection as the main thread writes to it. Shared so that a write
    // in progress keeps the descriptor open while the pipe thread lets go.
    std::mutex mutex;
    std::shared_ptr<platform::PipeConnection> connection;

    void run();
    // Reads until the client leaves (false) or the thread is asked to end (true).
    bool serve(platform::PipeConnection& connection);
};

void PipeListener::State::run() {
    for (;;) {
        if (server->waitForClient(wake) != platform::PipeWait::Ready) return;
        std::shared_ptr<platform::PipeConnection> client = server->accept();
        std::string error;
        if (client) {
            {
                std::lock_guard lock(mutex);
                connection = client;
            }
            connected = true;
            const bool stopping = serve(*client);
            connected = false;
            {
                std::lock_guard lock(mutex);
                connection.reset();
            }
            client->shutdown();  // a write still under way fails now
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
    for (;;) {
        switch (client.waitReadable(wake)) {
        case platform::PipeWait::Woken: return true;
        case platform::PipeWait::Failed: return false;
        case platform::PipeWait::Ready: break;
        }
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
    if (!state->wake.valid()) {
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
    std::shared_ptr<platform::PipeConnection> client;
    {
        std::lock_guard lock(state_->mutex);
        client = state_->connection;
    }
    if (client) (void)client->send(message);
}

}  // namespace quadrel::bridge
