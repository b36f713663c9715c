// main() of the benchmark programs: they put simulated units on the test
// network, so they refuse to run outside the private network.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tests/support/private_network.h"

int main(int argc, char** argv) {
    if (const std::string problem = quadrel::test::privateNetworkProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
