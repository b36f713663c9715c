// PluginPipe: the bridge as the program runs it — the pipe server's logic
// and the pipe thread that feeds it. Starting connects the active units
// first, then opens the pipe; the pipe thread posts every received value
// message to the main window's queue (msg::kPipeInput), and the server handles it on
// the UI thread. A pipe that cannot be served is said on standard error in
// one line, and the program runs on without plug-ins.
// UI thread only (the pipe thread touches nothing here but the queue).
#pragma once

#include <memory>
#include <string>

#include "bridge/server/pipe_listener.h"
#include "bridge/pipe_path.h"
#include "bridge/server/pipe_server.h"
#include "surface/app/pipe_service.h"

namespace quadrel::app {

class PluginPipe final : public PipeService {
public:
    // `path`: where the pipe's socket goes; empty: the user's default place.
    explicit PluginPipe(std::string path = {});
    ~PluginPipe() override;
    PluginPipe(const PluginPipe&) = delete;
    PluginPipe& operator=(const PluginPipe&) = delete;

    void start(const PipeContext& context) override;
    // Ends the pipe thread; the server handles nothing more.
    void stop() override;
    void channelChanged(std::int64_t code, std::int64_t globalChannel) override;
    void pipeMessage(const units::Message& message) override;

private:
    std::string path_;
    bridge::PipeListener listener_;
    std::unique_ptr<bridge::PipeServer> server_;
};

}  // namespace quadrel::app
