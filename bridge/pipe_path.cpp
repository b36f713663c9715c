/*
 * Joins the runtime folder from the process environment with the pipe name; empty when there is no
 * folder.
 */
#include "bridge/pipe_path.h"

#include "bridge/pipe_protocol.h"
#include "platform/instance_lock.h"
#include "platform/user_folders.h"

namespace quadrel::bridge {

std::string defaultPipePath() {
    const std::string folder = platform::runtimeFolder(platform::processEnvironment());
    return folder.empty() ? std::string() : folder + "/" + std::string(kPipeName);
}

}  // namespace quadrel::bridge
