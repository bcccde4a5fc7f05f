#pragma once

// The benchmarks' cheap pseudo-random words: the same sequence on every run for a seed, so
// old and new builds see the same work.
#include <cstdint>

namespace bench {

struct Lcg {
    std::uint32_t state;
    std::uint32_t operator()() { return state = state * 1664525u + 1013904223u; }
};

}  // namespace bench
