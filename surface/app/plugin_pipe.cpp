/*
 * Drives the bridge. start connects the active units, builds the pipe server, then opens the
 * listener, whose thread posts each received value as msg::kPipeInput for pipeMessage to hand to
 * the server on the UI thread. The forwarding calls do nothing while no server exists.
 */
#include "surface/app/plugin_pipe.h"

#include <cstdio>
#include <utility>

#include "units/messages.h"

namespace quadrel::app {

PluginPipe::PluginPipe(std::string path) : path_(std::move(path)) {}

PluginPipe::~PluginPipe() { stop(); }

void PluginPipe::start(const PipeContext& context) {
    (void)context.host.applyActiveList();
    server_ = std::make_unique<bridge::PipeServer>(bridge::PipeServerContext{
        context.units, context.linking, context.queue, listener_, context.surface});
    units::MessageQueue& queue = context.queue;
    std::string error;
    // An empty path_ falls back to bridge::defaultPipePath() on each start.
    const std::string path = path_.empty() ? bridge::defaultPipePath() : path_;
    if (!listener_.start(
            path, [&queue](std::uint32_t packed) { queue.post(units::msg::kPipeInput, packed, 0); },
            error))
        std::fprintf(stderr, "orvalink: no plug-in pipe at %s: %s\n", path.c_str(), error.c_str());
    // Without a pipe nothing is ever connected, so nothing is sent.
    server_->markStarted();
}

void PluginPipe::stop() {
    // The listener is stopped before the server goes, because the server was built holding a
    // reference to listener_.
    listener_.stop();
    server_.reset();
}

void PluginPipe::channelChanged(std::int64_t code, std::int64_t globalChannel) {
    if (server_) server_->channelChanged(code, globalChannel);
}

void PluginPipe::pipeMessage(const units::Message& message) {
    if (server_) (void)server_->handle(message);
}

}  // namespace quadrel::app
