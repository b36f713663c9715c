// Guard for tests that open sockets: they must run inside the private network
// namespace (scripts/run/isolated), where the only interfaces are loopback and the
// test network's veth pair. Anywhere else a broadcast would reach a real network.
#pragma once

#include <string>

namespace quadrel::test {

// Empty when this process sees only lo, q0 and q1; otherwise a message naming
// the interfaces found.
std::string privateNetworkProblem();

}  // namespace quadrel::test

// Stops the current test unless it runs in the private network.
#define QUADREL_REQUIRE_PRIVATE_NETWORK()                                             \
    do {                                                                              \
        const std::string problem_ = ::quadrel::test::privateNetworkProblem();        \
        if (!problem_.empty()) GTEST_FAIL() << problem_;                              \
    } while (0)
